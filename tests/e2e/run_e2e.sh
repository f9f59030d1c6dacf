#!/usr/bin/env bash
# End-to-end scenarios of the windowed application in its real window on a private X server: the real
# executable and page, a scenario script added to the page by the test hook (its events come back as
# lines "QUORVEL_E2E {json}" on standard output), real input through xdotool and WM_DELETE_WINDOW
# through send_close. Every scenario has its own HOME and XDG folders, and a bundle copy where it changes
# resources. Prints "N passed, N failed"; a failed scenario leaves a screenshot and the logs under the
# results folder (E2E_RESULTS, default a fresh temporary folder).
# Usage: run_e2e.sh <QuorvelApp executable> <send_close tool> [scenario name ...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ -z "${QUORVEL_E2E_INNER:-}" ]]; then
  export QUORVEL_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

app=$(readlink -f "$1"); closer=$(readlink -f "$2"); shift 2
bundle=$(cd "$(dirname "$app")/../.." && pwd)
results=${E2E_RESULTS:-$(mktemp -d /tmp/quorvel-e2e.XXXXXX)}
mkdir -p "$results"
title='تقارير كورفل'
passed=0; failed=0
app_pid=""

# --- helpers --------------------------------------------------------------------------------------
fail() { echo "    FAIL: $*"; scenario_ok=0; }
check() { local what=$1; shift; if "$@"; then echo "    ok: $what"; else fail "$what"; fi; }

# Polls a command every 0.1 s until it succeeds or the time (seconds) is up.
wait_until() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  while ((SECONDS <= deadline)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
events() { grep -a '^QUORVEL_E2E ' "$run/out" 2>/dev/null | sed 's/^QUORVEL_E2E //'; }
has_event() { events | grep -q "\"kind\":\"$1\""; }
has_text() { events | grep -qF -- "$1"; }
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
has_window() { [[ -n "$(windows_named "$1")" ]]; }
no_window() { [[ -z "$(windows_named "$1")" ]]; }
app_alive() { kill -0 "$app_pid" 2>/dev/null; }
app_gone() { ! app_alive; }
main_window() { windows_named "$title" | head -n1; }

# Starts the application (or a copy's executable) with this scenario's page script.
start_app() {
  local executable=$1 script=$2
  cat "$here/common.js" "$here/$script" > "$run/scenario.js"
  HOME=$run/home XDG_DATA_HOME=$run/home/data XDG_CACHE_HOME=$run/home/cache XDG_CONFIG_HOME=$run/home/config \
    QUORVEL_E2E_SCENARIO=$run/scenario.js "$executable" >"$run/out" 2>"$run/err" &
  app_pid=$!
}
stop_app() {
  if [[ -n "$app_pid" ]] && app_alive; then kill -KILL "$app_pid" 2>/dev/null; fi
  [[ -n "$app_pid" ]] && wait "$app_pid" 2>/dev/null
  app_pid=""
}
copy_bundle() { cp -a "$bundle" "$run/bundle.app"; echo "$run/bundle.app/Contents/MacOS/$(basename "$app")"; }
appdir() { echo "$run/home/data/QuorvelReportsGeneral"; }

# The n-th button (from 1, in reading order: right to left) of the dialog window, clicked with the mouse.
click_button() {
  local window=$1 n=$2 count=$3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local x=$((X + WIDTH - (2 * n - 1) * WIDTH / (2 * count))) y=$((Y + HEIGHT - 22))
  xdotool mousemove --sync "$x" "$y" click 1
}
press_return() { xdotool windowfocus --sync "$1" key Return; }
reply_names() { events | grep '"kind":"reply"' | sed 's/.*"name":"\([A-Za-z]*\)".*/\1/'; }
# One line per load of the page: the names of its first three replies. (The page itself asks for more
# afterwards: its pages, saves and the status sent again after a completed load.)
first_replies_per_load() {
  events | awk '/"kind":"page"/ { if (n) print line; n = 0; line = "" }
    /"kind":"reply"/ && n < 3 { match($0, /"name":"[A-Za-z]*"/); line = line (n ? " " : "") substr($0, RSTART + 8, RLENGTH - 9); n++ }
    END { if (n) print line }'
}
# True once no new event has arrived for a second (the page has settled after its own saves).
quiet() {
  local count; count=$(events | wc -l)
  if [[ "$count" != "${quiet_count:-}" ]]; then quiet_count=$count; quiet_since=$SECONDS; return 1; fi
  ((SECONDS - quiet_since >= 1))
}
screenshot() { /usr/bin/import -window root "$1" 2>/dev/null; }
# The page has painted: the window shows more than its plain background (text brings many colours).
page_painted() {
  screenshot "$run/window.png" && (($(convert "$run/window.png" -format %k info: 2>/dev/null || echo 0) > 64))
}

run_scenario() {
  local name=$1
  run="$results/$name"; rm -rf "$run"; mkdir -p "$run/home"
  scenario_ok=1
  echo "== $name"
  "scenario_$name"
  if ((scenario_ok)); then
    passed=$((passed + 1))
  else
    screenshot "$run/failure.png"
    echo "    logs and screenshot: $run"
    failed=$((failed + 1))
  fi
  stop_app
}

# --- scenarios ------------------------------------------------------------------------------------
scenario_normal_start() {
  start_app "$app" normal_start.js
  check "one main window titled $title" wait_until 20 has_window "$title"
  check "the page's script ran twice and finished" wait_until 20 has_event done
  check "exactly one window with the title" test "$(windows_named "$title" | wc -l)" -eq 1
  local expected='receiveNativePagedHeader receiveNativeBackupStatus receiveApprovalAssets'
  check "replies after load and after reload: header, backup status, approval images" \
    test "$(first_replies_per_load)" == "$expected"$'\n'"$expected"
  check "both paged headers are initial" \
    test "$(events | grep -c '"name":"receiveNativePagedHeader","payload":{.*"initial":true')" -eq 2
  check "the build information reached the page" has_text '"kind":"done","data":{"buildInfo":true}'
  local folder mode ok=1
  for folder in "" Backups Reports Approvals; do
    mode=$(stat -c %a "$(appdir)/$folder" 2>/dev/null)
    [[ "$mode" == 700 ]] || { ok=0; echo "    $(appdir)/$folder has mode ${mode:-missing}"; }
  done
  check "application folders are 0700" test $ok -eq 1
  # Software rendering on a busy machine can take several seconds for the first paint.
  check "the page is painted in the window (window.png)" wait_until 60 page_painted
  # Nothing unsaved once the page has settled: closing quits at once, without a question.
  wait_until 20 quiet
  screenshot "$run/settled.png"
  "$closer" "$(main_window)"
  check "closing the window with nothing unsaved quits at once" wait_until 10 app_gone
}

scenario_corrupt_database() {
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  head -c 8192 /dev/urandom > "$(appdir)/work.sqlite"
  local before; before=$(sha256sum < "$(appdir)/work.sqlite")
  start_app "$app" blocked_start.js
  check "the storage alert comes first" wait_until 20 has_window "خطأ"
  check "no main window while the alert is open" no_window "$title"
  press_return "$(windows_named "خطأ" | head -n1)"
  check "then the main window" wait_until 20 has_window "$title"
  check "the page loaded" wait_until 20 has_event done
  check "blocked notice instead of a paged header, then backup status and approval images" \
    test "$(first_replies_per_load)" == 'receiveNativePDFStatus receiveNativeBackupStatus receiveApprovalAssets'
  check "no paged load at all" test "$(reply_names | grep -c receiveNativePagedHeader)" -eq 0
  check "the notice is the blocked-dataset error" has_text '"kind":"reply","data":{"name":"receiveNativePDFStatus","payload":{"level":"error","message":"تعذر ترحيل أو قراءة قاعدة المدرسة؛ تم منع الكتابة فوق البيانات القديمة."}'
  check "the damaged database is left as it was" test "$(sha256sum < "$(appdir)/work.sqlite")" == "$before"
}

scenario_changed_font() {
  local copy; copy=$(copy_bundle)
  local font="$run/bundle.app/Contents/Resources/web/assets/fonts/Cairo-Variable.ttf"
  # One changed byte in the middle of the file.
  local offset=$(($(stat -c %s "$font") / 2))
  local byte; byte=$(od -An -tu1 -j "$offset" -N1 "$font" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" | dd of="$font" bs=1 seek="$offset" conv=notrunc status=none
  start_app "$copy" blocked_start.js
  check "the font alert is shown" wait_until 20 has_window "خطأ"
  check "no main window" no_window "$title"
  check "the process waits for the answer" app_alive
  press_return "$(windows_named "خطأ" | head -n1)"
  check "the process ends after the alert is answered" wait_until 10 app_gone
  check "no main window was ever shown (no page loaded)" test -z "$(events)"
}

scenario_missing_logo() {
  local copy; copy=$(copy_bundle)
  rm "$run/bundle.app/Contents/Resources/web/assets/ministry-mark.png"
  start_app "$copy" blocked_start.js
  check "the main window opens" wait_until 20 has_window "$title"
  check "the page loaded" wait_until 20 has_event done
  check "the diagnostics log records the missing worker resources" \
    grep -q '^\[[0-9T:-]*Z\] PDF worker source capture unavailable; data entry remains available$' \
    "$(appdir)/ExportDiagnostics.log"
}

scenario_iframe_messages() {
  local copy; copy=$(copy_bundle)
  cp "$here"/fixtures/frames.html "$here"/fixtures/frame-child.html "$here"/fixtures/frame-child.js \
    "$run/bundle.app/Contents/Resources/web/"
  start_app "$copy" iframe.js
  check "the frame and the top frame have posted" wait_until 20 has_event done
  check "a frame of the page has no bridge of its own" has_text '"childHadBridge":false'
  check "no message of the frame passed; the top frame's did" has_text '"frameReplies":0'
}

scenario_failed_load() {
  start_app "$app" failed_load.js
  check "the page reloaded after the failed and refused loads" wait_until 20 has_event done
  check "the page stayed through both" has_text '"kind":"still-here","data":true'
  check "only the two real loads ran the page-loaded hook" \
    test "$(reply_names | grep -c receiveNativePagedHeader)" -eq 2
  check "no engine error page was shown" test "$(events | grep -c '"kind":"page"')" -eq 2
}

# Opens a staged patch, then asks to quit twice with `ask`: the first button keeps everything, the second
# quits and removes the stage file.
staged_patch_quit() {
  local ask=$1
  start_app "$app" staged_patch.js
  check "a staged patch is open" wait_until 20 has_event patch-open
  local stage; stage=$(ls "$(appdir)"/.patch-school-*.sqlite 2>/dev/null | head -n1)
  check "its stage file exists" test -n "$stage"
  $ask
  check "the unsaved-changes question is asked" wait_until 10 has_window "تغييرات غير محفوظة"
  sleep 0.3  # the dialog's first frame
  click_button "$(windows_named "تغييرات غير محفوظة")" 1 2
  check "the first button closes the question" wait_until 10 no_window "تغييرات غير محفوظة"
  check "the application and its window stay" wait_until 2 has_window "$title"
  check "the process runs on" app_alive
  check "the stage file stays" test -f "$stage"
  $ask
  check "asked again" wait_until 10 has_window "تغييرات غير محفوظة"
  sleep 0.3
  screenshot "$run/question.png"
  click_button "$(windows_named "تغييرات غير محفوظة")" 2 2
  check "the second button quits" wait_until 10 app_gone
  check "the stage file and its companions are removed" \
    test -z "$(ls "$(appdir)"/.patch-school-* 2>/dev/null)"
}
scenario_close_with_staged_patch() { staged_patch_quit 'eval "$closer" "$(main_window)"'; }
scenario_sigterm_with_staged_patch() { staged_patch_quit 'eval kill -TERM "$app_pid"'; }

scenario_confirm() {
  start_app "$app" confirm.js
  check "the first confirmation is shown" wait_until 20 has_window "تأكيد"
  press_return "$(windows_named "تأكيد")"
  check "the first button answers true" wait_until 10 has_text '"kind":"confirm","data":{"answer":true}'
  check "the second confirmation is shown" wait_until 10 has_window "تأكيد"
  sleep 0.3
  click_button "$(windows_named "تأكيد")" 2 2
  check "the second button answers false" wait_until 10 has_text '"kind":"confirm","data":{"answer":false}'
  check "the alert is shown" wait_until 10 has_window "تنبيه"
  press_return "$(windows_named "تنبيه")"
  check "the page goes on once the alert is answered" wait_until 10 has_event done
}

scenario_services() {
  start_app "$app" services.js
  check "the page's script finished" wait_until 60 has_event done
  check "a month-purge token of 120 bytes gets no answer, one of 119 bytes does" \
    has_text '"kind":"purge","data":{"tokenLength":119,"ok":true}'
  check "only the 119-byte token was answered" \
    test "$(events | grep -c '"name":"receiveNativeMonthPurgeReady"')" -eq 1
  check "a second verification while one runs is answered busy; the first is answered" \
    has_text '"kind":"verify","data":{"secondBusy":true,"firstAnswered":true}'
  check "the website panel shows over the page" wait_until 20 has_window "موقعي الإلكتروني | تقارير كورفل"
  sleep 3  # the panel's first frame
  screenshot "$run/website.png"
}
all=(normal_start corrupt_database changed_font missing_logo iframe_messages failed_load close_with_staged_patch
     sigterm_with_staged_patch confirm services)
selected=("$@")
((${#selected[@]})) || selected=("${all[@]}")
for name in "${selected[@]}"; do run_scenario "$name"; done
echo "$passed passed, $failed failed"
((failed == 0))
