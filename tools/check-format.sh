#!/usr/bin/env bash
# Checks the C++ lines changed since the branch left main (the merge base with main; on main itself, or on a
# branch with nothing of its own, the last commit), uncommitted changes included, against .clang-format with
# clang-format 14. Only changed lines are looked at, and a moved file only where it changed: the rest of the
# tree keeps its layout until someone edits it. Prints the formatting the changed lines need and fails when
# there is any; exits 77 (skipped) outside a git checkout or without clang-format 14. QUORVEL_FORMAT_BASE
# names another commit to compare with. To format the changed lines: tools/check-format.sh --fix.
set -euo pipefail
cd "$(dirname "$0")/.."
git rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: skipped"; exit 77; }
command -v clang-format-diff-14 >/dev/null && command -v clang-format-14 >/dev/null ||
  { echo "clang-format 14 is missing: skipped"; exit 77; }

base=${QUORVEL_FORMAT_BASE:-}
if [[ -z $base ]]; then
  base=HEAD
  if git rev-parse --verify -q main >/dev/null; then base=$(git merge-base HEAD main); fi
  if [[ $base == "$(git rev-parse HEAD)" ]] && git diff --quiet HEAD && git rev-parse --verify -q HEAD~1 >/dev/null; then
    base=HEAD~1
  fi
fi

changes() { git diff -U0 -M --no-color "$base" -- '*.cpp' '*.h' '*.c' ':!third_party' ':!web'; }
if [[ ${1:-} == --fix ]]; then
  changes | clang-format-diff-14 -p1 -i -binary clang-format-14
  exit 0
fi
out=$(changes | clang-format-diff-14 -p1 -binary clang-format-14)
if [[ -z $out ]]; then
  echo "changed lines since $(git rev-parse --short "$base") are formatted"
  exit 0
fi
echo "$out"
echo "the changed lines above need formatting: tools/check-format.sh --fix"
exit 1
