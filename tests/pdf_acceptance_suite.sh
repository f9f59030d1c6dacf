#!/usr/bin/env bash
# Runs the application's PDF acceptance suite on a committed suite file, as a release check does, and
# checks from outside what it left: the success lines, the result file, and that every PNG file named in
# the visual manifest has the digest the manifest records. Usage: pdf_acceptance_suite.sh EXECUTABLE SUITE
set -euo pipefail
executable=$1
suite=$2
# The sanitizer build's LeakSanitizer lists its suppressions on standard error, which must stay empty.
export LSAN_OPTIONS=${LSAN_OPTIONS:-print_suppressions=0}
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-acceptance-XXXXXX")
trap 'rm -rf "$work"' EXIT

status=0
"$executable" --pdf-acceptance-suite "$suite" "$work/runs" >"$work/out" 2>"$work/err" || status=$?
cat "$work/out"
cat "$work/err" >&2
if [[ $status -ne 0 ]]; then
  echo "acceptance suite exited with $status" >&2
  exit 1
fi
cases=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["cases"]))' "$suite")
if ! tail -n 1 "$work/out" | grep -Eqx "PDF_ACCEPTANCE_SUITE_OK cases=$cases pages=[0-9]+"; then
  echo "no success line for $cases cases" >&2
  exit 1
fi
if [[ -s "$work/err" ]]; then
  echo "unexpected output on standard error" >&2
  exit 1
fi

run=$(echo "$work"/runs/Run-*)
python3 - "$run" <<'PY'
import hashlib, json, os, sys
run = sys.argv[1]
result = json.load(open(os.path.join(run, "acceptance.json")))
manifest = json.load(open(os.path.join(run, "Visual", "visual-manifest.json")))
assert result["pages"] == len(manifest["pages"]), (result, len(manifest["pages"]))
for page in manifest["pages"]:
    data = open(os.path.join(run, "Visual", page["file"]), "rb").read()
    assert hashlib.sha256(data).hexdigest() == page["pngSHA256"], page["file"]
    assert data[:8] == b"\x89PNG\r\n\x1a\n", page["file"]
    width, height = int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    assert (width, height) == (page["width"], page["height"]), page["file"]
print("checked", len(manifest["pages"]), "visual candidates")
PY
