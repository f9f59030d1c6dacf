#!/usr/bin/env bash
# Starts the windowed application on a private X server and waits for its main window to appear.
# Usage: window_smoke.sh <path to QuorvelApp>
set -euo pipefail
app=$1
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<'INNER'
#!/usr/bin/env bash
home=$(mktemp -d)
XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache "$1" >"$home/out" 2>"$home/err" &
pid=$!
status=1
# Waits for the window, or the application's end, up to a ceiling far above what a loaded machine takes.
deadline=$((SECONDS + ${WINDOW_CEILING:-600}))
while :; do
  if ! kill -0 "$pid" 2>/dev/null; then echo "the application ended before showing its window"; cat "$home/err"; break; fi
  if xwininfo -root -tree | grep -q '"تقارير كورفل"'; then status=0; echo "main window shown"; break; fi
  if ((SECONDS > deadline)); then echo "no main window after ${WINDOW_CEILING:-600} s"; cat "$home/err"; break; fi
  sleep 0.25
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
rm -rf "$home"
exit $status
INNER
chmod +x "$inner"
xvfb-run -a -s "-screen 0 1600x1000x24" "$inner" "$app"
