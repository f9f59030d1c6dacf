#!/usr/bin/env bash
# Builds the report request fuzzer with clang (libFuzzer, ASan, UBSan) into build-fuzz and runs it for a
# bounded time, starting from the committed seed corpus. New inputs go to build-fuzz/fuzz-corpus/report;
# a crash leaves its input as build-fuzz/fuzz-findings/crash-* and fails the script.
#
#   tests/fuzz/run_report_fuzz.sh [seconds]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j4 --target report_request_fuzz

work=build-fuzz/fuzz-corpus/report
findings=build-fuzz/fuzz-findings
mkdir -p "$work" "$findings"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build-fuzz/tests/fuzz/report_request_fuzz \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -dict=tests/fuzz/report.dict -artifact_prefix="$findings/" -print_final_stats=1 \
    "$work" tests/fuzz/corpus/report
