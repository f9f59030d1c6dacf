#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz and runs each for a share of
# a bounded total time, starting from the committed seed corpora:
#   report_request_fuzz  a report request file's bytes (half of the time)
#   raster_image_fuzz    an image file's bytes (a quarter)
#   report_text_fuzz     one long text through the measuring of cells, card notes and card texts, up to 1 MiB (a quarter)
# Every target runs with a memory limit (1024 MiB; 2048 for the request target, whose renders of up to 12
# pages take more under the sanitizers), so an input that makes the code allocate past its bounds is a
# finding like a crash. New inputs go to build-fuzz/fuzz-corpus/<target>; a finding leaves its input as
# build-fuzz/fuzz-findings/<kind>-* and fails the script.
#
#   tests/fuzz/run_report_fuzz.sh [total seconds]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
total=${1:-60}
half=$((total / 2))
quarter=$(((total - half) / 2))
rest=$((total - half - quarter))

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUORVEL_FUZZ=ON -DQUORVEL_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j4 --target report_request_fuzz raster_image_fuzz report_text_fuzz

findings=build-fuzz/fuzz-findings
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# fuzz <target> <seconds> <seed folder> [more libFuzzer options]
fuzz() {
  local target=$1 seconds=$2 seeds=$3
  shift 3
  local work=build-fuzz/fuzz-corpus/$target
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$work" "$seeds"
}

fuzz report_request_fuzz "$half" tests/fuzz/corpus/report -rss_limit_mb=2048 -max_len=65536 -dict=tests/fuzz/report.dict
fuzz raster_image_fuzz "$quarter" tests/fuzz/corpus/image -rss_limit_mb=1024 -max_len=262144
fuzz report_text_fuzz "$rest" tests/fuzz/corpus/text -rss_limit_mb=1024 -max_len=1048576
