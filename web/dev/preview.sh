#!/usr/bin/env bash
# Builds a preview of the page with the stand-in native side into a folder (default /tmp/page-preview) and,
# with --shot FILE, takes a screenshot with a headless chromium (installed separately; never in CI).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${PREVIEW_DIR:-/tmp/page-preview}
mkdir -p "$out/assets/fonts"
node "$here/scripts/bundle.js" "$out/app.js"
node "$here/scripts/bundle.js" "$out/harness-native.js" "$here/dev/harness-native.js"
cp "$here/dev/harness.html" "$out/index.html"
cp "$here/release-styles.css" "$out/"
font=${QUORVEL_CAIRO_FONT:-$here/../third_party/fonts/cairo/Cairo-Variable.ttf}
cp "$font" "$out/assets/fonts/Cairo-Variable.ttf"
[[ -f $here/../build/QuorvelApp.app/Contents/Resources/web/assets/ministry-mark.png ]] &&
  cp "$here/../build/QuorvelApp.app/Contents/Resources/web/assets/ministry-mark.png" "$out/assets/"
echo "$out/index.html"
