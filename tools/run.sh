#!/usr/bin/env bash
# Installs what the project needs, builds it and starts the application. Without a display it starts
# on a private X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh build
app=build/QuorvelApp.app/Contents/MacOS/QuorvelApp
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$app"
fi
echo "No display: starting on a private X server (xvfb-run)."
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app"
