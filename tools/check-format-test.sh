#!/usr/bin/env bash
# The format check on trees of its own: it passes a formatted source, fails an unformatted one, and fails
# with clang-format's own words when clang-format cannot run (a setting it does not know), rather than
# passing a tree it never looked at. Exits 77 (skipped) without clang-format 14.
set -uo pipefail
command -v clang-format-14 >/dev/null || { echo "clang-format 14 is missing: skipped"; exit 77; }
script="$(cd "$(dirname "$0")" && pwd)/check-format.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# case: settings, source, expected exit status, a text the output must hold
run_case() {
  local name=$1 settings=$2 source=$3 expected=$4 said=$5 tree="$work/$1" output status
  mkdir -p "$tree/tools"
  cp "$script" "$tree/tools/"
  printf '%s\n' "$settings" >"$tree/.clang-format"
  printf '%s' "$source" >"$tree/a.cpp"
  output=$(cd "$tree" && tools/check-format.sh 2>&1)
  status=$?
  if [[ $status -ne $expected || $output != *"$said"* ]]; then
    echo "FAIL $name: exit status $status (expected $expected); output:"
    echo "$output"
    failed=1
  else
    echo "ok   $name"
  fi
}

run_case formatted 'BasedOnStyle: Google' $'int a;\n' 0 "every C++ source is formatted"
run_case unformatted 'BasedOnStyle: Google' $'int   a ;\n' 1 "need formatting"
run_case unknown-setting $'BasedOnStyle: Google\nNoSuchSetting: 3' $'int   a ;\n' 1 "unknown key 'NoSuchSetting'"
exit $failed
