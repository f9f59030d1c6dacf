#!/usr/bin/env bash
# The format check on trees of its own: it passes a formatted source, fails an unformatted one, and fails
# with clang-format's own words when clang-format cannot run (a setting it does not know), rather than
# passing a tree it never looked at. In a git checkout a tracked source deleted in the work tree is passed
# over by the check and by --fix alike. Exits 77 (skipped) without clang-format 14.
set -uo pipefail
command -v clang-format-14 >/dev/null || { echo "clang-format 14 is missing: skipped"; exit 77; }
script="$(cd "$(dirname "$0")" && pwd)/check-format.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# A git checkout whose last listed source, zz.cpp, is deleted in the work tree (a.cpp stays).
deleted_last_source() {
  git init -q . && printf 'int   z ;\n' >zz.cpp && git add a.cpp zz.cpp && rm zz.cpp
}

# case: settings, source, expected exit status, a text the output must hold; optionally a step that prepares
# the tree and the commands run in it (else tools/check-format.sh)
run_case() {
  local name=$1 settings=$2 source=$3 expected=$4 said=$5 prepare=${6:-:} run=${7:-tools/check-format.sh}
  local tree="$work/$1" output status
  mkdir -p "$tree/tools"
  cp "$script" "$tree/tools/"
  printf '%s\n' "$settings" >"$tree/.clang-format"
  printf '%s' "$source" >"$tree/a.cpp"
  if ! (cd "$tree" && $prepare); then
    echo "FAIL $name: the tree could not be prepared"
    failed=1
    return
  fi
  output=$(cd "$tree" && bash -c "$run" 2>&1)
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
run_case deleted-source 'BasedOnStyle: Google' $'int a;\n' 0 "every C++ source is formatted" deleted_last_source
run_case deleted-source-fix 'BasedOnStyle: Google' $'int   a ;\n' 0 "every C++ source is formatted" \
  deleted_last_source 'tools/check-format.sh --fix && tools/check-format.sh'
exit $failed
