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
# The X server picks a free display itself and writes its number once it is ready (-displayfd): a server
# that another test starts at the same moment never takes the same display, as it can with xvfb-run -a.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$inner" "$display_file"' EXIT
while [[ ! -s $display_file ]] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.1; done
number=$(tr -dc 0-9 <"$display_file")
if [[ -z $number ]]; then echo "the X server did not start"; exit 1; fi
DISPLAY=":$number" "$inner" "$app"
