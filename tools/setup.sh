#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build g++ clang pkg-config
  libsqlite3-dev sqlite3
  libgtk-4-dev libglib2.0-dev libgdk-pixbuf-2.0-dev libwebkitgtk-6.0-dev libsoup-3.0-dev
  dbus shared-mime-info
  libcairo2-dev libharfbuzz-dev libfribidi-dev libfreetype-dev
  libpoppler-cpp-dev libpoppler-glib-dev poppler-utils
  libicu-dev nlohmann-json3-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libclang-rt-14-dev clang-format-14
  xvfb xauth x11-utils xdotool imagemagick libx11-dev jq inotify-tools
  python3 python3-openpyxl time util-linux
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# node and npm build and test the page (web/). A node from another source that already brings npm is kept.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages present"
else
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's pinned build tools and libraries (esbuild, ESLint, fflate for the report writers), exactly as
# the committed package-lock.json records them; installed again when missing or out of step with it.
web_dir="$(cd "$(dirname "$0")/../web" && pwd)"
if [[ ! -d "$web_dir/node_modules" ]] || ! (cd "$web_dir" && npm ls --depth=0 >/dev/null 2>&1); then
  (cd "$web_dir" && npm ci --no-audit --no-fund)
fi
