#!/usr/bin/env bash
# Checks every C++ source of the project (outside third_party/ and web/), uncommitted changes included,
# against .clang-format with clang-format 14. Names the places whose layout differs and fails when there is
# any; exits 77 (skipped) without clang-format 14. To format them: tools/check-format.sh --fix.
# The commit that formatted the whole tree once is listed in .git-blame-ignore-revs, which
# `git config blame.ignoreRevsFile .git-blame-ignore-revs` makes git blame look past.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format-14 >/dev/null || { echo "clang-format 14 is missing: skipped"; exit 77; }

# The tracked sources and the new ones not ignored when this is a git checkout, else every source on disk.
# A tracked source deleted in the work tree is passed over, and never fails the list.
sources() {
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' ':!third_party' ':!web' |
      while IFS= read -r -d '' f; do
        if [[ -f $f ]]; then printf '%s\0' "$f"; fi
      done
  else
    find . \( -path ./third_party -o -path ./web -o -path './build*' \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0
  fi
}

if [[ ${1:-} == --fix ]]; then
  sources | xargs -0 -r -n 64 -P "$(nproc)" clang-format-14 -i
  exit 0
fi
# clang-format's own failure (a setting it does not know, a file it cannot read) fails the check with its
# words: a run that looked at nothing must never pass for a tree that is formatted.
status=0
output=$(sources | xargs -0 -r -n 64 -P "$(nproc)" clang-format-14 --dry-run 2>&1) || status=$?
if ((status != 0)); then
  grep -vE ':[0-9]+:[0-9]+: warning: code should be clang-formatted' <<<"$output" | sed -n '1,40p' || true
  echo "clang-format failed (exit status $status): the layout was not checked"
  exit 1
fi
findings=$(grep -E ':[0-9]+:[0-9]+: warning: code should be clang-formatted' <<<"$output" || true)
if [[ -z $findings ]]; then
  echo "every C++ source is formatted"
  exit 0
fi
head -n 60 <<<"$findings"
files=$(echo "$findings" | sed -E 's/:[0-9]+:[0-9]+: warning: .*//' | sort -u | wc -l)
echo "$files file(s) need formatting ($(echo "$findings" | wc -l) places): tools/check-format.sh --fix"
exit 1
