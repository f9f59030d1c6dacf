#!/usr/bin/env bash
# End-to-end scenarios of the windowed application in its real window on a private X server: the real
# executable and page, a scenario script added to the page by the test hook (its events come back as
# lines "QUORVEL_E2E {json}" on standard output), real input through xdotool and WM_DELETE_WINDOW
# through send_close. Every scenario has its own HOME and XDG folders, and a bundle copy where it changes
# resources. Prints "N passed, N failed"; a failed scenario leaves a screenshot and the logs under the
# results folder (E2E_RESULTS, default a fresh temporary folder). Each scenario runs in a subshell of its
# own, so one that breaks off fails alone and the next one starts. Waits are for events, each up to a
# ceiling far above what an idle machine needs (E2E_CEILING seconds, default 600): on a loaded machine the
# web process alone has taken 20 s to start, and a page over 30 s to be ready.
# Usage: run_e2e.sh <QuorvelApp executable> <send_close tool> [scenario name or @group ...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ -z "${QUORVEL_E2E_INNER:-}" ]]; then
  export QUORVEL_E2E_INNER=1
  # The X server picks a free display itself and writes its number (-displayfd): runs started at the same
  # moment never share a display, as they can when each looks for a free number first (xvfb-run -a).
  display_file=$(mktemp /tmp/quorvel-e2e-display.XXXXXX)
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb=$!
  for ((i = 0; i < 600; i++)); do [[ -s "$display_file" ]] && break; kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
  number=$(tr -dc 0-9 <"$display_file"); rm -f "$display_file"
  if [[ -z "$number" ]]; then echo "the X server did not start" >&2; kill "$xvfb" 2>/dev/null; exit 1; fi
  DISPLAY=":$number" "$0" "$@"; status=$?
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  exit "$status"
fi

# Bash counts characters, not bytes, in the texts typed.
export LC_ALL=C.UTF-8

app=$(readlink -f "$1"); closer=$(readlink -f "$2"); shift 2
bundle=$(cd "$(dirname "$app")/../.." && pwd)
results=${E2E_RESULTS:-$(mktemp -d /tmp/quorvel-e2e.XXXXXX)}
mkdir -p "$results"
title='تقارير كورفل'
long=${E2E_CEILING:-600}
passed=0; failed=0
app_pid=""

# --- helpers --------------------------------------------------------------------------------------
fail() { echo "    FAIL: $*"; scenario_ok=0; }
# After a control the page never showed (stuck=1), the scenario's later checks are reported, not waited for.
check() {
  local what=$1; shift
  if ((stuck)); then fail "$what (not reached)"; elif "$@"; then echo "    ok: $what"; else fail "$what"; fi
}

# Polls a command every 0.1 s until it succeeds or the time (seconds) is up. A wait that ran out the long
# ceiling met an application that will not get there: the scenario's later checks are reported, not waited
# for (stuck=1), so a broken run costs one ceiling, not one per check.
wait_until() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  ((stuck && seconds >= long)) && return 1
  while ((SECONDS <= deadline)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  ((seconds < long)) || stuck=1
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

# Starts the application (or a copy's executable) with the page script $run/scenario.js; app_env adds
# variables to its environment.
launch() {
  local attempt
  for attempt in 1 2; do
    env HOME="$run/home" XDG_DATA_HOME="$run/home/data" XDG_CACHE_HOME="$run/home/cache" \
      XDG_CONFIG_HOME="$run/home/config" QUORVEL_E2E_SCENARIO="$run/scenario.js" ${app_env[@]+"${app_env[@]}"} \
      "$1" >"$run/out" 2>"$run/err" &
    app_pid=$!
    # A busy X server now and then refuses a connection, and the application ends at once: start it again.
    # It is started once it shows a window of its own (or ends), however long a loaded machine takes.
    wait_until "$long" eval 'app_gone || [[ -n "$(xdotool search --pid "$app_pid" 2>/dev/null)" ]]'
    app_gone && grep -q "cannot open display" "$run/err" || return 0
    wait "$app_pid" 2>/dev/null
  done
}
# Starts it with common.js and then the given scripts of this folder ("js:<line>" is a line of script).
start_app() {
  local executable=$1 part; shift
  { cat "$here/common.js"
    for part in "$@"; do if [[ "$part" == js:* ]]; then echo "${part#js:}"; else cat "$here/$part"; fi; done
  } > "$run/scenario.js"
  launch "$executable"
}
stop_app() {
  if [[ -n "$app_pid" ]] && app_alive; then kill -KILL "$app_pid" 2>/dev/null; fi
  [[ -n "$app_pid" ]] && wait "$app_pid" 2>/dev/null
  app_pid=""
}
copy_bundle() { cp -a "$bundle" "$run/bundle.app"; echo "$run/bundle.app/Contents/MacOS/$(basename "$app")"; }
appdir() { echo "$run/home/data/QuorvelReportsGeneral"; }

# Sets X, Y, WIDTH and HEIGHT (declare them local first) to the window's place on screen; fails, saying
# so, when there is no such window.
geometry_of() {
  local shell
  if [[ -z "$1" ]] || ! shell=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null); then
    fail "no window to act on${2:+: $2}"; return 1
  fi
  eval "$shell"
}
# The n-th button (from 1, in reading order: right to left) of the dialog window, clicked with the mouse.
click_button() {
  local window=$1 n=$2 count=$3 X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  geometry_of "$window" "the dialog's button $n" || return 1
  local x=$((X + WIDTH - (2 * n - 1) * WIDTH / (2 * count))) y=$((Y + HEIGHT - 22))
  xdotool mousemove --sync "$x" "$y" click 1
}
press_return() { xdotool windowfocus --sync "$1" key Return; }
# Answers the page's confirmation with its button «نعم» (Return answers «لا»), once the dialog has drawn.
answer_yes() { sleep 0.5; click_button "$(windows_named "تأكيد")" 1 2; }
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
# What the database holds, read without writing to it. Its files' times are no measure: the first copy
# goes on reading and closing its storage for a while after its page is done.
first_save_stored() {
  local revision
  revision=$(sqlite3 "file:$(appdir)/work.sqlite?mode=ro" \
    "SELECT payload FROM state_sections WHERE section='__quorvel_revision'" 2>/dev/null)
  ((${revision:-0} >= 1))
}
storage_stamp() { sqlite3 "file:$(appdir)/work.sqlite?mode=ro" .dump 2>&1 | sha256sum; }
screenshot() { /usr/bin/import -window root "$1" 2>/dev/null; }
# The page has painted: the window shows more than its plain background (text brings many colours).
page_painted() {
  screenshot "$run/window.png" && (($(convert "$run/window.png" -format %k info: 2>/dev/null || echo 0) > 64))
}

# One scenario in a subshell: whatever breaks it off (a check that fails, a command that aborts the
# shell) ends it alone, with the screen as it was and the application stopped.
scenario_in_subshell() {
  trap 'status=$?; ((status == 0)) || screenshot "$run/failure.png"; stop_app; exit "$status"' EXIT
  "scenario_$1"
  ((scenario_ok))
}
run_scenario() {
  local name=$1
  run="$results/$name"; rm -rf "$run"; mkdir -p "$run/home"
  scenario_ok=1; stuck=0; app_env=()
  echo "== $name"
  if (scenario_in_subshell "$name"); then
    passed=$((passed + 1))
  else
    echo "    FAILED; logs and screenshot: $run"
    failed=$((failed + 1))
  fi
}

# --- real input at the page's controls ------------------------------------------------------------------
# The page scripts report "target" events (a control's middle in page coordinates) and "pointer" events
# (where a pointer move landed in the page); `calibrate` moves the pointer to a known screen point and takes
# the page's offset on screen from the answer.
event_data() { events | jq -c --arg k "$1" 'select(.kind == $k) | .data'; }
calibrate() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
  geometry_of "$(main_window)" "the main window" || { stuck=1; return 1; }
  local sx=$((X + WIDTH / 2)) sy=$((Y + HEIGHT - 40)) before
  before=$(event_data pointer | wc -l)
  xdotool mousemove --sync $((sx - 9)) $((sy - 7)) mousemove --sync "$sx" "$sy"
  if ! wait_until "$long" eval '(($(event_data pointer | wc -l) > before))'; then fail "the page saw no pointer move"; return 1; fi
  local point; point=$(event_data pointer | tail -n1)
  page_x=$((sx - $(jq .x <<<"$point"))); page_y=$((sy - $(jq .y <<<"$point")))
}
target_at() { event_data target | jq -r --arg n "$1" 'select(.name == $n) | "\(.x) \(.y)"' | tail -n1; }
# Clicks the control the page named (`count` clicks).
click_target() {
  local name=$1 count=${2:-1} point
  ((stuck)) && return 1
  if ! wait_until "$long" eval '[[ -n "$(target_at "$name")" ]]'; then
    fail "the page never showed the control $name"; stuck=1; return 1
  fi
  point=$(target_at "$name")
  xdotool mousemove --sync $((page_x + ${point% *})) $((page_y + ${point#* })) click --repeat "$count" --delay 150 1
}
# Types text into the focused field one character at a time, each once the page has seen the one before
# (its "typed" events), pressing the key again when the page did not see it. xdotool remaps a spare key for
# every Arabic letter and restores it right after the press; a busy application that reads the press after
# that gets no letter (or, typing ahead, the next letter's), as a worn key would drop it.
type_text() {
  local text=$1 i try seen
  for ((i = 0; i < ${#text}; i++)); do
    for try in 1 2 3 4 5 6; do
      seen=$(event_data typed | wc -l)
      xdotool type -- "${text:i:1}"
      wait_until 2 eval '(($(event_data typed | wc -l) > seen))' && continue 2
      # The page is busy (a save, a redraw): once it has settled, press again only if it never saw this press.
      wait_until "$long" quiet
      (($(event_data typed | wc -l) > seen)) && continue 2
    done
    fail "the page did not see ${text:i:1} typed"; return 1
  done
}
keys() { xdotool key --delay 80 "$@"; }
page_said() { event_data "$1" | tail -n1; }

# --- the school database, read as a peer would ------------------------------------------------------------
# A read that meets the application's write waits for it (busy timeout) instead of giving nothing.
db() { sqlite3 -batch -cmd '.timeout 30000' "$(appdir)/work.sqlite" "$1" 2>/dev/null; }
db_items() { db "SELECT payload FROM state_items WHERE kind = '$1' ORDER BY row_key" | jq -cs .; }
db_matches() { [[ "$(db_items "$1" | jq "$2")" == true ]]; }

# --- scenarios ------------------------------------------------------------------------------------
scenario_normal_start() {
  start_app "$app" normal_start.js
  check "one main window titled $title" wait_until "$long" has_window "$title"
  check "the page's script ran twice and finished" wait_until "$long" has_event done
  check "exactly one window with the title" test "$(windows_named "$title" | wc -l)" -eq 1
  local expected='receiveNativePagedHeader receiveNativeBackupStatus receiveApprovalAssets'
  check "replies after load and after reload: header, backup status, approval images" \
    test "$(first_replies_per_load)" == "$expected"$'\n'"$expected"
  check "both paged headers are initial" \
    test "$(events | grep -c '"name":"receiveNativePagedHeader","payload":{.*"initial":true')" -eq 2
  check "the build information reached the page" wait_until "$long" has_text '"kind":"done","data":{"buildInfo":true}'
  local folder mode ok=1
  for folder in "" Backups Reports Approvals; do
    mode=$(stat -c %a "$(appdir)/$folder" 2>/dev/null)
    [[ "$mode" == 700 ]] || { ok=0; echo "    $(appdir)/$folder has mode ${mode:-missing}"; }
  done
  check "application folders are 0700" test $ok -eq 1
  # Software rendering on a busy machine can take several seconds for the first paint.
  check "the page is painted in the window (window.png)" wait_until "$long" page_painted
  # Nothing unsaved once the page has settled: closing quits at once, without a question.
  wait_until 20 quiet
  screenshot "$run/settled.png"
  "$closer" "$(main_window)"
  check "closing the window with nothing unsaved quits at once" wait_until "$long" app_gone
  check "no connection was left open: no work.sqlite-wal or -shm" \
    eval '! ls "$(appdir)/work.sqlite-wal" "$(appdir)/work.sqlite-shm" 2>/dev/null'
  check "a clean quit removes the socket .running.sock" test ! -e "$(appdir)/.running.sock"
  check "and leaves the lock file .running.lock" test -f "$(appdir)/.running.lock"
}

# A second start on the same application folder while the first copy runs: the second ends at once with
# status 0, the first window is brought to the front, and the data is not touched.
scenario_second_start() {
  start_app "$app" blocked_start.js
  check "the first copy's window" wait_until "$long" has_window "$title"
  check "its page loaded" wait_until "$long" has_event done
  # A first start stores the page's default settings once, a moment after the page is done.
  check "the first copy stored its settings" wait_until "$long" first_save_stored
  wait_until 20 quiet
  local first_pid=$app_pid before after
  before=$(storage_stamp)
  env HOME="$run/home" XDG_DATA_HOME="$run/home/data" XDG_CACHE_HOME="$run/home/cache" \
    XDG_CONFIG_HOME="$run/home/config" "$app" >"$run/out2" 2>"$run/err2" &
  local second=$! status=
  check "the second copy ends" wait_until "$long" eval '! kill -0 $second 2>/dev/null'
  wait "$second"; status=$?
  check "with status 0" test "$status" -eq 0
  check "the first window is still shown" has_window "$title"
  check "still one window with the title, and no alert" \
    eval 'test "$(windows_named "$title" | wc -l)" -eq 1 && no_window "خطأ"'
  check "the first copy runs on" kill -0 "$first_pid"
  after=$(storage_stamp)
  check "the database holds what it held" test "$before" == "$after"
  check "the lock file is owner-only" test "$(stat -c %a "$(appdir)/.running.lock")" == 600
  check "the page is painted in the window (window.png)" wait_until "$long" page_painted
}

# A start that cannot take the lock (a folder where the lock file belongs) does not run on the data: an alert
# names the file, and the process ends once it is answered, having made nothing in the application folder.
scenario_lock_unavailable() {
  mkdir -p "$(appdir)/.running.lock"; chmod 700 "$(appdir)"
  start_app "$app" blocked_start.js
  check "the lock alert is shown" wait_until "$long" has_window "خطأ"
  check "no main window" no_window "$title"
  check "the process waits for the answer" app_alive
  sleep 0.5; screenshot "$run/lock-alert.png"  # after the dialog's first frame
  press_return "$(windows_named "خطأ" | head -n1)"
  check "the process ends after the alert is answered" wait_until "$long" app_gone
  check "no page was loaded" test -z "$(events)"
  check "the cause with the file is on standard error" grep -qF "$(appdir)/.running.lock" "$run/err"
  check "nothing was made in the application folder" test "$(ls -A "$(appdir)")" == ".running.lock"
}

# The temporary folder is every account's: what another one leaves there under a restore check's name (a
# pipe as its lock, a folder of another user's) never holds the start. The window and the page come, the
# entries stay as they were, and the diagnostics log names them.
scenario_planted_temporary() {
  local tmp="$run/tmp"
  mkdir -p "$tmp/Quorvel-Restore-Check-pipe" "$tmp/Quorvel-Restore-Check-theirs"
  mkfifo "$tmp/Quorvel-Restore-Check-pipe/owner.lock"
  : >"$tmp/Quorvel-Restore-Check-theirs/owner.lock"
  if [[ $(id -u) -eq 0 ]]; then chown -R 65534:65534 "$tmp/Quorvel-Restore-Check-theirs"; fi
  app_env=(TMPDIR="$tmp")
  start_app "$app" blocked_start.js
  check "the main window comes" wait_until "$long" has_window "$title"
  check "the page loads" wait_until "$long" has_event done
  check "the pipe stays, unopened" test -p "$tmp/Quorvel-Restore-Check-pipe/owner.lock"
  check "the log names it as left alone" grep -qF '"Quorvel-Restore-Check-pipe": its lock file is no regular file' \
    "$(appdir)/ExportDiagnostics.log"
  if [[ $(id -u) -eq 0 ]]; then
    check "another account's folder stays" test -f "$tmp/Quorvel-Restore-Check-theirs/owner.lock"
    check "the log names it too, on the same one line of this start" grep -qF \
      '2 entries named Quorvel-Restore-Check-*: "Quorvel-Restore-Check-pipe": its lock file is no regular file; "Quorvel-Restore-Check-theirs": a folder of user 65534' \
      "$(appdir)/ExportDiagnostics.log"
  fi
  check "the page is painted in the window" wait_until "$long" page_painted
  screenshot "$run/started.png"
}

scenario_corrupt_database() {
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  head -c 8192 /dev/urandom > "$(appdir)/work.sqlite"
  local before; before=$(sha256sum < "$(appdir)/work.sqlite")
  start_app "$app" blocked_start.js
  check "the storage alert comes first" wait_until "$long" has_window "خطأ"
  check "no main window while the alert is open" no_window "$title"
  press_return "$(windows_named "خطأ" | head -n1)"
  check "then the main window" wait_until "$long" has_window "$title"
  check "the page loaded" wait_until "$long" has_event done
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
  check "the font alert is shown" wait_until "$long" has_window "خطأ"
  check "no main window" no_window "$title"
  check "the process waits for the answer" app_alive
  press_return "$(windows_named "خطأ" | head -n1)"
  check "the process ends after the alert is answered" wait_until "$long" app_gone
  check "no main window was ever shown (no page loaded)" test -z "$(events)"
}

scenario_missing_logo() {
  local copy; copy=$(copy_bundle)
  rm "$run/bundle.app/Contents/Resources/web/assets/ministry-mark.png"
  start_app "$copy" blocked_start.js
  check "the main window opens" wait_until "$long" has_window "$title"
  check "the page loaded" wait_until "$long" has_event done
  check "the diagnostics log records the missing worker resources" \
    grep -q '^\[[0-9T:-]*Z\] PDF worker source capture unavailable; data entry remains available$' \
    "$(appdir)/ExportDiagnostics.log"
}

scenario_iframe_messages() {
  local copy; copy=$(copy_bundle)
  cp "$here"/fixtures/frames.html "$here"/fixtures/frame-child.html "$here"/fixtures/frame-child.js \
    "$run/bundle.app/Contents/Resources/web/"
  start_app "$copy" iframe.js
  check "the frame and the top frame have posted" wait_until "$long" has_event done
  check "a frame of the page has no bridge of its own" has_text '"childHadBridge":false'
  check "no message of the frame passed; the top frame's did" has_text '"frameReplies":0'
}

scenario_failed_load() {
  start_app "$app" failed_load.js
  check "the page reloaded after the failed and refused loads" wait_until "$long" has_event done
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
  check "a staged patch is open" wait_until "$long" has_event patch-open
  local stage; stage=$(ls "$(appdir)"/.patch-school-*.sqlite 2>/dev/null | head -n1)
  check "its stage file exists" test -n "$stage"
  $ask
  check "the unsaved-changes question is asked" wait_until "$long" has_window "تغييرات غير محفوظة"
  sleep 0.3  # the dialog's first frame
  click_button "$(windows_named "تغييرات غير محفوظة")" 1 2
  check "the first button closes the question" wait_until "$long" no_window "تغييرات غير محفوظة"
  check "the application and its window stay" wait_until 2 has_window "$title"
  check "the process runs on" app_alive
  check "the stage file stays" test -f "$stage"
  $ask
  check "asked again" wait_until "$long" has_window "تغييرات غير محفوظة"
  sleep 0.3
  screenshot "$run/question.png"
  click_button "$(windows_named "تغييرات غير محفوظة")" 2 2
  check "the second button quits" wait_until "$long" app_gone
  check "the stage file and its companions are removed" \
    test -z "$(ls "$(appdir)"/.patch-school-* 2>/dev/null)"
}
scenario_close_with_staged_patch() { staged_patch_quit 'eval "$closer" "$(main_window)"'; }
scenario_sigterm_with_staged_patch() { staged_patch_quit 'eval kill -TERM "$app_pid"'; }

# The app's web process (WebKitWebProcess, a child of the app or of its sandbox helper), killed with a
# staged patch open: the person is told, the page loads again and the dead page's patch is dropped.
web_process_of_app() {
  local pids=("$app_pid") pid child found=""
  while ((${#pids[@]})); do
    pid=${pids[0]}; pids=("${pids[@]:1}")
    for child in $(pgrep -P "$pid"); do
      [[ "$(cat "/proc/$child/comm" 2>/dev/null)" == WebKitWebProces* ]] && found=$child
      pids+=("$child")
    done
  done
  [[ -n "$found" ]] && echo "$found"
}
patches_opened() { (($(events | grep -c '"kind":"patch-open"') == $1)); }
# The diagnostics log holds one line on the ending of the web process: the engine's reason, and where what a
# crash leaves goes here: the application's standard error ($run/err) and the kernel's core pattern.
ending_logged() {
  local line
  line=$(grep -F "] The page's web process ended: $1; the page is loaded again. " "$(appdir)/ExportDiagnostics.log" 2>/dev/null)
  [[ -n "$line" && $(wc -l <<<"$line") -eq 1 &&
     "$line" == *"standard error: $(readlink -f "$run/err"). "*"Core dumps (kernel pattern '$(cat /proc/sys/kernel/core_pattern)', size limit "* ]]
}
scenario_web_process_killed() {
  start_app "$app" staged_patch.js
  check "a staged patch is open" wait_until "$long" has_event patch-open
  local stage; stage=$(ls "$(appdir)"/.patch-school-*.sqlite 2>/dev/null | head -n1)
  check "its stage file exists" test -n "$stage"
  local web; web=$(web_process_of_app)
  check "the app's web process is found" test -n "$web"
  [[ -n "$web" ]] && kill -KILL "$web"
  check "the person is told that the page stopped" wait_until "$long" has_window "توقفت الصفحة"
  check "the diagnostics log says why it stopped and where a crash leaves its traces" \
    ending_logged "it crashed or was killed (the engine tells no more)"
  check "the dead page's stage file and its companions are removed" test -z "$(ls "$stage"* 2>/dev/null)"
  # The reloaded page opens a patch of its own: the dead page's patch no longer holds the database.
  check "the page loaded again and its patch was accepted" wait_until "$long" patches_opened 2
  check "the new page runs in a new web process" test "$(web_process_of_app)" != "$web"
  sleep 0.5  # the dialog's first frame
  screenshot "$run/page-stopped.png"
  press_return "$(windows_named "توقفت الصفحة" | head -n1)"
  check "the notice closes" wait_until "$long" no_window "توقفت الصفحة"
  check "the application and its window stay" has_window "$title"
  wait_until "$long" page_painted
  screenshot "$run/reloaded.png"
}

# A change saved, then the page's web process killed: the page loaded again in the same window tells when the
# data was last saved, as the page before it did, not that nothing changed since the application opened.
scenario_saved_then_page_stopped() {
  local name='عَبْدُ الرَّحْمَٰنِ بْنُ سُلَيْمَانَ بْنِ عَبْدِ الْعَزِيزِ بْنِ خَالِدِ بْنِ سَعِيدٍ الْبُوسَعِيدِيُّ'
  start_app "$app" input.js saved_page_stopped.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-staff
  type_employee 1 "$name" 1234567890 'معلمة'
  check "the employee's save is told with its time" wait_until "$long" has_event saved
  local said; said=$(page_said saved | jq -r .)
  check "the employee is in the database, the name whole" db_matches employees "map(.name) == [\"$name\"]"
  local web; web=$(web_process_of_app)
  check "the app's web process is found" test -n "$web"
  [[ -n "$web" ]] && kill -KILL "$web"
  check "the person is told that the page stopped" wait_until "$long" has_window "توقفت الصفحة"
  press_return "$(windows_named "توقفت الصفحة" | head -n1)"
  check "the page is loaded again in the same window (its session storage counts the second load)" \
    wait_until "$long" has_event again
  check "the page loaded again tells the last save, as the page before it did" \
    eval '[[ "$(page_said again | jq -r .)" == "$said" && "$said" =~ ^آخر\ حفظ:\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}$ ]]'
  wait_until "$long" page_painted
  screenshot "$run/reloaded.png"
}

# Each confirmation of the page waits for its answer: Return and Escape answer no (a stray key never
# replaces or removes anything), the buttons «نعم» and «لا» (right to left) answer yes and no.
scenario_confirm() {
  start_app "$app" confirm.js
  local n answer how
  for n in 1 2 3 4; do
    case $n in
      1) how=Return answer=false ;;
      2) how=Escape answer=false ;;
      3) how='the second button, «لا»' answer=false ;;
      4) how='the first button, «نعم»' answer=true ;;
    esac
    check "confirmation $n is shown" wait_until "$long" has_window "تأكيد"
    sleep 0.3  # the dialog's first frame
    case $n in
      1) press_return "$(windows_named "تأكيد")" ;;
      2) xdotool windowfocus --sync "$(windows_named "تأكيد")" key Escape ;;
      3) click_button "$(windows_named "تأكيد")" 2 2 ;;
      4) click_button "$(windows_named "تأكيد")" 1 2 ;;
    esac
    check "confirmation $n is answered" wait_until "$long" eval '(($(event_data confirm | wc -l) >= n))'
    check "$how answers $answer" test "$(event_data confirm | jq -s ".[$((n - 1))].answer")" == "$answer"
  done
  check "the alert is shown" wait_until "$long" has_window "تنبيه"
  press_return "$(windows_named "تنبيه")"
  check "the page goes on once the alert is answered" wait_until "$long" has_event done
}

scenario_services() {
  start_app "$app" services.js
  check "the page's script finished" wait_until "$long" has_event done
  check "a month-purge token of 120 bytes gets no answer, one of 119 bytes does" \
    has_text '"kind":"purge","data":{"tokenLength":119,"ok":true}'
  check "only the 119-byte token was answered" \
    test "$(events | grep -c '"name":"receiveNativeMonthPurgeReady"')" -eq 1
  check "a second verification while one runs is answered busy; the first is answered" \
    has_text '"kind":"verify","data":{"secondBusy":true,"firstAnswered":true}'
  check "the website panel shows over the page" wait_until "$long" has_window "موقعي الإلكتروني | تقارير كورفل"
  sleep 3  # the panel's first frame
  screenshot "$run/website.png"
}

# Adds an employee in the open staff screen, as a person types it: the n-th, with its name, civil number and
# job (default "معلمة"), once the screen has settled after the save of the one before.
type_employee() {
  wait_until 10 quiet
  click_target "add-$1"; click_target "name-$1"
  type_text "$2"; keys Tab; type_text "$3"; keys Tab; type_text "${4:-معلمة}"; keys Return
}

# An office's day: staff and a day of attendance typed in the real window, kept across a restart; a training
# civil number refused in the form; backup, its check and the month purge where they are answered.
scenario_office() {
  local today month first='سعاد بنت خالد الهاشمية' second='منى بنت علي البلوشية' trainee='ريم بنت سالم'
  today=$(date +%F); month=${today:0:7}
  start_app "$app" "js:window.__e2ePhase = 'enter';" input.js office.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-staff
  type_employee 1 "$first" 1234567890 'معلمة'
  type_employee 2 "$second" 2345678901 'أخصائية'
  check "both employees are in the list" wait_until "$long" eval '[[ -n "$(page_said staff)" ]]'
  click_target nav-attendance
  # The status list: its entries are none, present, late, absent, permission, …
  click_target status-1; sleep 0.5; keys Down Down Return
  click_target arrival-1; type_text '07:50'; keys Tab
  click_target status-2; sleep 0.5; keys Down Down Down Down Return
  click_target intervals-2; type_text '09:00-10:30'; keys Tab
  check "the day is entered" wait_until "$long" has_event day
  check "the time boxes stay where they were when a row shows its permission's details" eval \
    '[[ "$(page_said columns | jq "(.before == .after)")" == true ]]'
  screenshot "$run/daily-entered.png"
  check "both employees reach the database with their names and civil numbers as typed" wait_until "$long" db_matches employees \
    "map([.name, .national, .job]) == [[\"$first\", \"1234567890\", \"معلمة\"], [\"$second\", \"2345678901\", \"أخصائية\"]] or
     map([.name, .national, .job]) == [[\"$second\", \"2345678901\", \"أخصائية\"], [\"$first\", \"1234567890\", \"معلمة\"]]"
  check "the late arrival and the permission reach the database" wait_until "$long" db_matches records \
    "length == 2 and all(.date == \"$today\") and
     any(.status == \"late\" and .arrival == \"07:50\" and .lateMinutes == 65) and
     any(.status == \"permission\" and .permission.intervals == [{\"from\": \"09:00\", \"to\": \"10:30\"}])"
  wait_until 20 quiet
  "$closer" "$(main_window)"
  check "closing with everything saved quits at once" wait_until "$long" app_gone
  stop_app; mv "$run/out" "$run/out-enter"

  start_app "$app" "js:window.__e2ePhase = 'reopen';" input.js office.js
  check "after a restart the page is ready" wait_until "$long" has_event ready
  check "the day is back on screen" test "$(page_said day | jq -c 'map([.name, .status, .arrival, .late, .permission, .intervals])')" == \
    "[[\"$first\",\"late\",\"07:50\",\"65\",\"\",\"\"],[\"$second\",\"permission\",\"\",\"\",\"personal\",\"09:00-10:30\"]]"
  wait_until "$long" page_painted; screenshot "$run/daily-reopened.png"
  calibrate || return
  click_target nav-staff; click_target add-3; click_target name-3
  type_text "$trainee"; keys Tab; type_text 0000000012; keys Tab; type_text 'معلمة'; keys Return
  check "the training civil number is refused with the reason" wait_until "$long" eval \
    '[[ "$(page_said form-error)" == *"يبدأ بثمانية أصفار، وهو نمط هويات التدريب"* ]]'
  screenshot "$run/training-refused.png"
  click_target cancel
  check "the list keeps the two employees" wait_until "$long" eval '[[ "$(page_said staff | jq length)" == 2 ]]'
  check "nothing of it reaches the database" db_matches employees 'length == 2 and all(.national != "0000000012")'

  click_target nav-backup
  local backups_before; backups_before=$(ls "$(appdir)/Backups" | wc -l)
  click_target backup-now
  check "backup now is confirmed" wait_until "$long" eval \
    '[[ "$(page_said backup | jq -r '"'"'.level + " " + .message'"'"')" == "success حُفظت نسخة احتياطية من البيانات" ]]'
  check "and adds a copy to the backups folder" test "$(ls "$(appdir)/Backups" | wc -l)" -gt "$backups_before"
  click_target verify
  check "the check of the newest copy shows its counts" wait_until "$long" eval \
    '[[ "$(page_said verified)" == *"النسخة سليمة: موظفان وسجلا حضور"* ]]'

  click_target nav-attendance
  click_target previous-day "$((10#$(date +%d)))"
  click_target mark-all
  check "the day of the month before is marked" wait_until "$long" eval '[[ -n "$(page_said earlier)" ]]'
  local earlier; earlier=$(page_said earlier | jq -r .)
  check "the records of both months are in the database" wait_until "$long" db_matches records \
    "(map(select(.date == \"$earlier\")) | length) == 2 and (map(select(.date == \"$today\")) | length) == 2"
  click_target nav-backup-again
  local snapshots; snapshots=$(ls "$(appdir)/Backups" | grep -c '^snapshot-')
  click_target purge
  sleep 0.5; screenshot "$run/purge.png"
  check "the purge asks first" wait_until "$long" has_window "تأكيد"
  answer_yes
  check "the purge removes exactly this month's records" wait_until "$long" db_matches records \
    "length == 2 and all(.date == \"$earlier\")"
  check "the backup panel tells the copy taken before the purge beside the figures read at opening" wait_until "$long" eval \
    '[[ "$(page_said purge-copy | jq -r "[(.count | contains(\"(عند فتح الصفحة)\")), (.last | contains(\"قبل حذف سجلات شهر\")),
        (.since | length == 2), (.since[1] | contains(\"قبل حذف سجلات شهر\"))] | all")" == true ]]'
  check "the purge leaves one copy in the backups folder" test "$(ls "$(appdir)/Backups" | grep -c '^snapshot-')" -eq $((snapshots + 1))
  check "the panel's figures agree with the folder: the count read at opening and the copies listed since" eval \
    '(( $(page_said purge-copy | jq -r .count | tr -dc 0-9) + $(page_said purge-copy | jq ".since | length") == $(ls "$(appdir)/Backups" | grep -c "^snapshot-") ))'
  sleep 1; screenshot "$run/purge-copy.png"
}

# A month purge while the page saves whole (a stored record of an employee whose id ends in the key separator,
# which no patch can name), with an absence of this month stored between the purge's copy and its removal
# (purge_whole.js holds the native side's answers to put them in that order): the removal, a whole save, asks
# for a copy of its own, so the newest copy holds what the purge deleted.
scenario_purge_under_whole_saves() {
  local today month earlier copies newest name='عَبْدُ الرَّحْمَٰنِ بْنُ سُلَيْمَانَ بْنِ عَبْدِ الْعَزِيزِ بْنِ خَالِدِ بْنِ سَعِيدٍ الْبُوسَعِيدِيُّ'
  today=$(date +%F); month=${today:0:7}; earlier=$(date -d "$month-01 -1 day" +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" --arg earlier "$earlier" --arg name "$name" '
    {settings: {school: "مدرسة"},
     employees: [{id: "e1", name: $name, national: "1234567890", job: "معلمة"},
                 {id: "قديم\u001f", name: "سعاد", national: "1234567891", job: "معلمة", active: false}],
     records: [{employeeId: "e1", date: $today, status: "present"},
               {employeeId: "قديم\u001f", date: $earlier, status: "present"}]}' > "$(appdir)/attendance.json"
  start_app "$app" input.js purge_whole.js
  check "the page is ready" wait_until "$long" has_event ready
  wait_until 30 quiet
  calibrate || return
  copies=$(ls "$(appdir)/Backups" | grep -c '^snapshot-')
  click_target nav-backup; click_target purge
  check "the purge asks first" wait_until "$long" has_window "تأكيد"
  answer_yes
  check "the purge's copy is taken" wait_until "$long" has_text '"kind":"held","data":"receiveNativeMonthPurgeReady"'
  click_target nav-attendance
  click_target status-1; sleep 0.5; keys Down Down Return
  check "the absence is stored after the purge's copy, by a whole save" wait_until "$long" eval \
    '[[ "$(page_said edit-saved | jq -r "[.ok, (.requestId | startswith(\"save-\"))] | all")" == true ]]'
  click_target nav-backup-again
  check "the purge is told done" wait_until "$long" eval \
    '[[ "$(page_said purged | jq -r ". | join(\" \")")" == *"بعد أخذ نسخة احتياطية."* ]]'
  check "the purge removes exactly this month's records" db_matches records \
    "length == 1 and .[0].date == \"$earlier\""
  check "the removal was a whole save" eval \
    '[[ "$(event_data reply | jq -rs "[.[] | select(.name == \"receiveNativeSaveStatus\") | .payload.requestId] | last")" == save-* ]]'
  check "two copies: the purge's and the one its removal asked for" \
    test "$(ls "$(appdir)/Backups" | grep -c '^snapshot-')" -eq $((copies + 2))
  check "the panel lists both, the second told as the removal's own" eval \
    '[[ "$(page_said panel | jq -r "[(.since | length == 2), (.since[1] | contains(\"نسخة ثانية\"))] | all")" == true ]]'
  check "the panel's figures agree with the folder: the count read at opening and the copies listed since" eval \
    '(( $(page_said panel | jq -r .count | tr -dc 0-9) + $(page_said panel | jq ".since | length") == $(ls "$(appdir)/Backups" | grep -c "^snapshot-") ))'
  newest=$(ls -t "$(appdir)"/Backups/snapshot-*.sqlite | grep -v -- '-daily\.sqlite$' | head -n1)
  check "the newest copy holds the absence the purge deleted" eval \
    '[[ "$(sqlite3 "file:$newest?mode=ro" "SELECT payload FROM state_items WHERE kind = '"'"'records'"'"'" | jq -s "any(.date == \"$today\" and .status == \"absent\")")" == true ]]'
  sleep 1; screenshot "$run/purged.png"
}

# Every screen opens at its top: forty employees given as the legacy state file, so that the daily grid and
# the staff list are longer than the window; each screen is scrolled down with the wheel and the next opened.
scenario_screens_at_top() {
  mkdir -p "$(appdir)"
  node --input-type=module -e "
    const employees = Array.from({ length: 40 }, (_, i) => ({ id: 'e' + (i + 1), name: 'معلمة ' + (i + 1), national: String(2000000001 + i), job: 'معلمة' }));
    process.stdout.write(JSON.stringify({ settings: { school: 'مدرسة الاختبار' }, dailySchedules: {}, employees, records: [], sourceArchives: [] }));" \
    > "$(appdir)/attendance.json"
  start_app "$app" input.js screens_top.js
  check "the page is ready with forty rows on the grid" wait_until "$long" has_event ready
  calibrate || return
  local key name
  for key in staff attendance reports; do
    scroll_down "scrolled-$key" || return
    click_target "nav-$key"
    wait_until "$long" has_event "opened-$key"
    name=$(page_said "opened-$key" | jq -r .title)
    check "$name opens at its top, its heading in view" eval \
      '[[ "$(page_said "opened-$key" | jq -c "[.scrollY, .titleTop > 0]")" == "[0,true]" ]]'
    wait_until "$long" page_painted; screenshot "$run/opened-$key.png"
  done
}
# Turns the mouse wheel over the middle of the window a notch at a time until the page says the event $1.
scroll_down() {
  local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW= notch
  geometry_of "$(main_window)" "the main window" || return 1
  wait_until "$long" has_event "scroll-${1#scrolled-}"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  for ((notch = 0; notch < 200; notch++)); do
    has_event "$1" && return 0
    xdotool click 5
    wait_until 1 has_event "$1" && return 0
  done
  fail "the page did not scroll down with the wheel"; return 1
}

# Entering data with the keyboard as a new officer does: Arabic-Indic digits in a civil number and a time,
# "save and add another", a time typed into a row without a record and Tab on to the departure, "mark all
# present" saying what it filled and left, a month and a day typed day first for the monthly report.
scenario_office_entry() {
  local today first='هدى بنت سالم الراشدية' second='أمل بنت حمد الكندية'
  today=$(date +%F)
  start_app "$app" input.js office_entry.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-staff
  click_target add-1; click_target name-1
  type_text "$first"; keys Tab; type_text '١٠١٢٣٤٥٦٠٠'; keys Tab; type_text 'معلمة'
  click_target again
  check "save and add another keeps an empty form open, the name focused, the one saved named" wait_until "$long" eval \
    '[[ "$(page_said again | jq -c "[.focus, .name, (.saved | contains(\"$first\")), .staff]")" == "[\"name\",\"\",true,[\"$first\"]]" ]]'
  wait_until "$long" page_painted; screenshot "$run/save-add-another.png"
  type_text "$second"; keys Tab; type_text '2345678901'; keys Tab; type_text 'أخصائية'; keys Return
  check "the second employee is typed straight into the new form" wait_until "$long" eval '[[ "$(page_said staff | jq length)" == 2 ]]'
  check "the civil number typed in Arabic-Indic digits is stored in ASCII digits" wait_until "$long" db_matches employees \
    "map(select(.name == \"$first\"))[0].national == \"1012345600\" and map(select(.name == \"$second\"))[0].national == \"2345678901\""

  click_target nav-attendance
  check "the time boxes of rows without a record take typing" wait_until "$long" eval \
    '[[ "$(page_said empty-rows | jq -c "map([.status, .arrivalDisabled])")" == "[[\"\",false],[\"\",false]]" ]]'
  click_target arrival-1; type_text '٠٧:٥٠'; keys Tab; type_text '13:30'; keys Tab
  check "an arrival typed into an empty row makes it late; Tab carries the typing on to the departure" wait_until "$long" eval \
    '[[ "$(page_said day | jq -c ".[0] | [.status, .arrival, .departure, .late]")" == "[\"late\",\"07:50\",\"13:30\",\"65\"]" ]]'
  check "the record reaches the database in ASCII digits" wait_until "$long" db_matches records \
    "length == 1 and .[0].date == \"$today\" and .[0].status == \"late\" and .[0].arrival == \"07:50\" and .[0].departure == \"13:30\" and .[0].lateMinutes == 65"
  click_target mark-all
  check "mark all present says it filled one row and left one as it was" wait_until "$long" eval \
    '[[ "$(page_said marked | jq -r .)" == "تحضير الجميع: سُجّل «حاضر» في الصفوف الفارغة: 1، وبقيت الصفوف المسجّلة من قبل كما هي: 1." ]]'
  wait_until "$long" page_painted; screenshot "$run/daily-entered.png"
  check "the late record stays as typed and the other row is present" wait_until "$long" db_matches records \
    'length == 2 and (map(.status) | sort) == ["late", "present"]'

  # A typo: arrival 14:00 in the first row, then departure 13:00 and a note. The row says why beneath it and
  # nothing of it is stored until the arrival is mended to 07:00.
  wait_until 10 quiet
  local stamp; stamp=$(stored_state)
  click_target arrival-typo; keys ctrl+a; type_text '14:00'; keys Tab; type_text '13:00'; keys Tab; type_text 'سهو'; keys Tab
  local lead='الانصراف 13:00 قبل الحضور 14:00 في هذا الصف، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين.'
  check "the row is held, its two times marked, no late minutes counted, the reason beneath it with what is stored and what is not" wait_until "$long" eval \
    '[[ "$(page_said held | jq -c "[.reason, .beneath, .marked, .row.arrival, .row.departure, .row.late, .note]")" == \
       "[\"$lead لم يُحفظ: الحضور 14:00، الانصراف 13:00، الملاحظة. المحفوظ: «متأخر»، الحضور 07:50، الانصراف 13:30، تأخير 65 دقيقة.\",true,true,\"14:00\",\"13:00\",\"\",\"سهو\"]" ]]'
  check "its notice says what the reason beneath says, brought up to date by each edit" eval \
    '[[ "$(page_said held | jq -c "[.notices == [.reason]]")" == "[true]" ]]'
  wait_until "$long" page_painted; screenshot "$run/departure-before-arrival.png"
  wait_until 10 quiet
  check "nothing of the row is stored: the database is as it was" test "$(stored_state)" == "$stamp"
  click_target arrival-mend; keys ctrl+a; type_text '07:00'; keys Tab
  check "mended, the reason goes and the row shows the late minutes of 07:00" wait_until "$long" eval \
    '[[ "$(page_said mended | jq -c "[.status, .arrival, .departure, .late, .notices]")" == "[\"late\",\"07:00\",\"13:00\",\"15\",[]]" ]]'
  check "the mended row is stored with its note" wait_until "$long" db_matches records \
    "map(select(.status == \"late\"))[0] | [.arrival, .departure, .lateMinutes, .note] == [\"07:00\", \"13:00\", 15, \"سهو\"]"

  # The second row, present without times: arrival 14:00 and Tab store it at once (late 14:00 − 06:45 = 435
  # minutes); departure 13:00 then holds the row, whose reason says so. Another day and back, another screen
  # and back: the row is still held, with the same reason, and the database holds the arrival alone.
  local second_held="[\"$lead لم يُحفظ: الانصراف 13:00. المحفوظ: «متأخر»، الحضور 14:00، تأخير 435 دقيقة.\",\"14:00\",\"13:00\",\"\"]"
  click_target arrival-2; keys ctrl+a; type_text '14:00'; keys Tab; type_text '13:00'; keys Tab
  check "the arrival is stored at once, the departure held, the reason names which" wait_until "$long" eval \
    '[[ "$(page_said held-2 | jq -c "[.reason, .row.arrival, .row.departure, .row.late]")" == "$second_held" ]]'
  wait_until "$long" page_painted; screenshot "$run/arrival-stored-departure-held.png"
  local arrival_alone="map(select(.arrival == \"14:00\")) | length == 1 and (.[0] | .departure == null and .lateMinutes == 435 and .status == \"late\")"
  check "the database holds the arrival and its 435 minutes, no departure" wait_until "$long" db_matches records "$arrival_alone"
  click_target day-after
  check "the next day shows no reason" wait_until "$long" eval '[[ "$(page_said next-day | jq -r .reason)" == "" ]]'
  click_target day-before
  check "back on the day, the row is still held with its reason" wait_until "$long" eval \
    '[[ "$(page_said day-again | jq -c "[.reason, .row.arrival, .row.departure, .row.late]")" == "$second_held" ]]'
  click_target staff-again
  click_target attendance-again
  check "back from another screen, the row is still held with its reason" wait_until "$long" eval \
    '[[ "$(page_said screen-again | jq -c "[.reason, .row.arrival, .row.departure, .row.late]")" == "$second_held" ]]'
  wait_until "$long" page_painted; screenshot "$run/held-after-another-screen.png"
  wait_until 10 quiet
  check "meanwhile the database still holds the arrival alone" db_matches records "$arrival_alone"
  click_target arrival-2-mend; keys ctrl+a; type_text '07:00'; keys Tab
  check "mended, the reason goes and the row shows its late minutes" wait_until "$long" eval \
    '[[ "$(page_said mended-2 | jq -c "[.reason, .row.arrival, .row.departure, .row.late]")" == "[\"\",\"07:00\",\"13:00\",\"15\"]" ]]'
  check "the departure typed before the other screen is stored with the mended arrival" wait_until "$long" db_matches records \
    "map(select(.departure == \"13:00\" and .note == null)) | length == 1 and (.[0] | .arrival == \"07:00\" and .lateMinutes == 15)"

  click_target nav-reports
  click_target kind-monthly
  click_target month-before
  local before; before=$(date -d "$(date +%Y-%m-01) -1 month" +%Y-%m)
  check "the month picker's arrow gives the whole month before, with its Arabic name" wait_until "$long" eval \
    '[[ "$(page_said month | jq -c "[.from, .to]")" == "[\"01/${before:5:2}/${before:0:4}\",\"$(date -d "$before-01 +1 month -1 day" +%d/%m/%Y)\"]" && -n "$(page_said month | jq -r .name | grep -v "[0-9A-Za-z]")" ]]'
  click_target from; keys ctrl+a; type_text '11122026'; keys Tab
  check "a day typed as 11122026 reads 11/12/2026, a Friday in December" wait_until "$long" eval \
    '[[ "$(page_said from | jq -c "[.value, .note, .month]")" == "[\"11/12/2026\",\"الجمعة 11 ديسمبر 2026\",\"ديسمبر\"]" ]]'
  wait_until "$long" page_painted; screenshot "$run/month-and-day.png"
}

# The save dialog and the file chooser, found by their titles.
save_title='حفظ الملف'
open_title='اختيار ملف'
# Types a file name of the person's own over the one the save dialog proposes (typed with a delay of $2 ms
# between keys), then saves it with Return.
name_in_save_dialog() {
  xdotool windowfocus --sync "$(windows_named "$save_title")" key ctrl+a
  xdotool type --delay "$2" -- "$1"
  sleep 0.5
  press_return "$(windows_named "$save_title")"
}
# Types an absolute path into the file chooser's location field and opens it.
# Chooses a file in the open chooser: its path typed into the location field, then Return. A busy chooser
# can take a Return for its completion list, or drop keys of the path: while it stays open, Return is pressed
# again, and then the path typed anew, until the chooser has closed (it is the page that then says whether
# the file came).
choose_file() {
  local window attempt press
  for attempt in 1 2 3; do
    window=$(windows_named "$open_title" | head -n1)
    [[ -n "$window" ]] || return 0
    xdotool windowfocus --sync "$window" key ctrl+l || continue
    sleep 0.3
    xdotool key ctrl+a
    xdotool type --delay 40 -- "$1"
    sleep 0.3
    xdotool key Return
    for press in 1 2; do
      wait_until 4 no_window "$open_title" && return 0
      xdotool windowfocus --sync "$window" key Return 2>/dev/null
    done
    wait_until 4 no_window "$open_title" && return 0
  done
}
# A JSON copy of all the data through the save dialog; the data changed; the copy restored from its file.
scenario_backup_restore() {
  local name='هدى بنت سالم' today; today=$(date +%F)
  start_app "$app" input.js backup_restore.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-staff
  type_employee 1 "$name" 3456789012
  click_target nav-attendance
  click_target mark-all
  check "the employee and the day reach the database" wait_until "$long" eval \
    'db_matches employees "length == 1" && db_matches records "length == 1 and .[0].status == \"present\""'
  click_target nav-backup
  click_target export-json
  check "the save dialog opens" wait_until "$long" has_window "$save_title"
  wait_until "$long" page_painted; sleep 1.5; screenshot "$run/save-dialog.png"
  press_return "$(windows_named "$save_title")"
  local copy="$(appdir)/Backups/نسخة-احتياطية-$today.json"
  check "the page is told the file was saved" wait_until "$long" has_event json-saved
  check "its notice names the file written, and stands alone" eval \
    '[[ "$(page_said json-saved | jq -c "[.notice, .notices]")" == "[\"حُفظ الملف في المكان الذي اخترته. الملف المحفوظ: $copy\",1]" ]]'
  check "the copy is in the backups folder, with the employee and the record" \
    eval '[[ "$(jq -c "[(.employees | map(.name)), (.records | length)]" "$copy" 2>/dev/null)" == "[[\"$name\"],1]" ]]'
  cp "$copy" "$run/home/restore.json"
  local backups_before; backups_before=$(ls "$(appdir)/Backups" | wc -l)

  click_target nav-staff-again
  click_target remove-1
  check "the removal asks first" wait_until "$long" has_window "تأكيد"
  answer_yes
  check "the removal reaches the database" wait_until "$long" eval \
    'db_matches employees "length == 0" && db_matches records "length == 0"'

  wait_until 10 quiet
  click_target nav-backup-again
  # Return and Escape at the question answer no: nothing is restored, and no copy is taken.
  local key stamp listing saves question
  stamp=$(stored_state); listing=$(ls -A "$(appdir)/Backups"); saves=$(whole_saves)
  for key in Return Escape; do
    click_target "restore-${key,,}"
    check "$key: the file chooser opens" wait_until "$long" has_window "$open_title"
    sleep 0.5
    choose_file "$run/home/restore.json"
    check "$key: the restore asks first" wait_until "$long" has_window "تأكيد"
    sleep 0.5  # the dialog's first frame
    [[ $key == Return ]] && screenshot "$run/restore-question.png"
    xdotool windowfocus --sync "$(windows_named "تأكيد")" key "$key"
    check "$key answers no" wait_until "$long" eval '[[ "$(page_said "declined-${key,,}")" == false ]]'
    check "$key: the question is gone" wait_until "$long" no_window "تأكيد"
    wait_until 10 quiet
    check "$key: nothing was restored: the database, the backups folder and the saves as they were" eval \
      '[[ "$(stored_state)" == "$stamp" && "$(ls -A "$(appdir)/Backups")" == "$listing" && "$(whole_saves)" == "$saves" ]]'
  done
  question=$(event_data question | jq -rs 'map(select(.text | startswith("ستحل")))[0].text')
  check "the question names what is stored now and what the copy holds" \
    test "${question%%$'\n'*}" == 'ستحل النسخة الاحتياطية محل جميع البيانات الحالية: 0 موظف و0 سجل حضور. وفي النسخة الاحتياطية موظف واحد وسجل حضور واحد.'
  # The folder on a line of its own, between the marks of a left-to-right isolate.
  local place="في مجلد النسخ الاحتياطية:"$'\n\u2066'"$(appdir)/Backups"$'\u2069\n'
  check "and the folder of the copy taken first, left to right" eval '[[ "$question" == *"$place"* ]]'
  # «نعم» restores.
  click_target restore
  check "the file chooser opens" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/restore.json"
  check "the restore asks first" wait_until "$long" has_window "تأكيد"
  answer_yes
  # The page's events wait while its alert is open.
  check "the page says the restore is complete" wait_until "$long" has_window "تنبيه"
  sleep 0.3; screenshot "$run/restore-complete.png"
  press_return "$(windows_named "تنبيه")"
  check "the whole save of the restore succeeds" wait_until "$long" eval \
    '[[ -n "$(event_data reply | jq -c '"'"'select(.name == "receiveNativeSaveStatus") | .payload | objects | select((.requestId | startswith("save-")) and .ok == true)'"'"')" ]]'
  click_target nav-staff-restored
  check "the employee and the record are back in the database" wait_until "$long" eval \
    "db_matches employees 'map(.name) == [\"$name\"]' && db_matches records 'length == 1 and .[0].date == \"$today\"'"
  check "a copy of the data before the restore was taken" test "$(ls "$(appdir)/Backups" | wc -l)" -gt "$backups_before"
  check "the page shows the employee again" wait_until "$long" eval '[[ "$(page_said staff | jq -c .)" == "[\"$name\"]" ]]'
  check "the save line says that the data was restored, and when" eval \
    '[[ "$(page_said save-line | jq -r .)" =~ ^استُعيدت\ البيانات\ من\ نسخة\ احتياطية:\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}$ ]]'
  click_target nav-backup-restored
  check "the backup panel says its figures were read after the restore and count the copy taken before it" wait_until "$long" eval \
    '[[ "$(page_said backup-restored | jq -r .)" == "فُتحت الصفحة بعد استعادة نسخة احتياطية ("*"، فالأرقام تشمل نسخة البيانات السابقة التي أخذها التطبيق قبل الاستعادة." ]]'
  sleep 1; screenshot "$run/restored-backup-panel.png"
}

# Saves (their replies) seen since the page's last load, and whole saves ("save-…" requests) since the start.
saves_since_load() {
  events | awk '/"kind":"page"/ { n = 0 } /"kind":"reply","data":\{"name":"receiveNativeSaveStatus"/ { n++ } END { print n + 0 }'
}
whole_saves() { event_data reply | jq -s '[.[] | select(.name == "receiveNativeSaveStatus") | .payload | objects | select(.requestId | startswith("save-"))] | length'; }
# The state as stored, to compare before and after: every section and item.
stored_state() { db "SELECT section, payload FROM state_sections ORDER BY 1; SELECT kind, row_key, payload FROM state_items ORDER BY 1, 2" | sha256sum; }
# At rest the save line gives the time of this page's last save or of the restore it was read again after, or
# says that nothing was changed here.
page_rests() {
  local said; said=$(page_said save-state | jq -r .)
  [[ "$said" == "آخر حفظ: "* || "$said" == "استُعيدت البيانات من نسخة احتياطية: "* || "$said" == "لا تغييرات منذ فتح التطبيق" ]]
}

# A legacy file whose employees have no id or one id twice, with a name, a job and a note of 100,000
# characters, a civil number stored as a number, two records of one employee and day and one of a date that
# is no day: migrated at the first start, saved once by the page as its load held it (ids given, texts cut
# to the page's bounds, the number as its text, the earlier record of the day and the one of no day left
# out), all of it said in one notice, then nothing more; the daily grid and the staff list keep every column
# in the window.
scenario_legacy_bad_data() {
  local today; today=$(date +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" '
    ("مح" * 50000) as $long |
    {settings: {school: "مدرسة"},
     employees: [{name: $long, national: "1234567890", job: $long},
                 {id: "e1", name: "سعاد", national: 1234567891, job: "معلمة"},
                 {id: "e1", name: "منى", national: "1234567892", job: "معلمة"},
                 {id: "", name: "ريم", national: "1234567893", job: "معلمة"}],
     records: [{employeeId: "e1", date: $today, status: "absent"},
               {employeeId: "e1", date: $today, status: "present", arrival: "06:40", note: ("ملاحظة " * 12500)},
               {employeeId: "e1", date: "2026-02-30", status: "absent"}]}' \
    > "$(appdir)/attendance.json"
  start_app "$app" "js:window.__e2ePhase = 'legacy';" input.js bad_data.js
  check "the page is ready" wait_until "$long" has_event ready
  check "the daily grid is drawn" wait_until "$long" has_event grid
  wait_until 30 quiet; sleep 3
  screenshot "$run/legacy-grid.png"
  check "one whole save stores the state as the load held it, and nothing follows it" eval \
    '[[ "$(saves_since_load)" == 1 && "$(whole_saves)" == 1 ]]'
  check "the save line is at rest" page_rests
  check "four employees, each with an id of its own, name and job cut to 60 characters, civil numbers as texts" db_matches employees \
    'length == 4 and (map(.id) | unique | length) == 4 and all(.id | type == "string" and length > 0) and any(.name | length == 60) and all(.job | length <= 60) and all(.national | type == "string")'
  check "one record: the later of the day, its note cut to 300 characters; none of the day that is none" db_matches records \
    "length == 1 and .[0].status == \"present\" and .[0].date == \"$today\" and (.[0].note | length == 300)"
  check "the load's notice says what it gave, cut, converted and left out" eval \
    '[[ "$(page_said notice | jq -r .)" == *"حُوّلت قيمة رقمية واحدة إلى نص"*"قُصّ 3 نصوص"*"أُعطي عنصران بلا معرّف"*"2026-02-30"*"لموظف ويوم لهما سجل آخر"* ]]'
  check "the grid's columns stay in the window, the long name cut in two lines, whole in its tooltip" eval \
    '[[ "$(page_said grid | jq "(.columnsInside and .pageWidth <= .windowWidth and .cut and .rowHeight < 120 and .title == 60 and .noteTitle == 300)")" == true ]]'
  calibrate || return
  click_target nav-staff
  check "the staff list is drawn" wait_until "$long" has_event staff-layout
  sleep 0.5; screenshot "$run/legacy-staff.png"
  check "the staff list's columns stay in the window, name and job whole in their tooltips" eval \
    '[[ "$(page_said staff-layout | jq "(.columnsInside and .pageWidth <= .windowWidth and .rowHeight < 120 and .title == 60 and .jobTitle == 60)")" == true ]]'
  check "still one save after all that" test "$(saves_since_load)" -eq 1
}

# A legacy state as an older page and a hand left it: a default schedule the settings screen refuses
# (assembly 07:15 after the start 07:00), an employee whose id and records are the number 7 with an arrival
# written "7.30", and a typed present day of today with an absence after it whose date is written day first.
# The load keeps the typed day (the absence is named as left out) and gives the record of 7 to its employee,
# both on the grid and in the database; the page's JSON copy of that state is then restored through the
# backup screen: asked, not refused, the load's notes in the question, and the same records stored after it.
scenario_legacy_own_copy() {
  local today written copy before
  today=$(date +%F); written=$(date +%d/%m/%Y)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" --arg written "$written" '
    {settings: {school: "مدرسة", schedule: {start: "07:00", assembly: "07:15", end: "13:30"}},
     employees: [{id: "e1", name: "أحمد", national: "1012345600", job: "معلم"},
                 {id: 7, name: "سالم", national: "1012345601", job: "معلم"}],
     records: [{employeeId: "e1", date: $today, status: "present", arrival: "06:40", note: "كتبتها المشرفة"},
               {employeeId: "e1", date: $written, status: "absent"},
               {employeeId: 7, date: $today, status: "late", arrival: "7.30"}]}' > "$(appdir)/attendance.json"
  start_app "$app" input.js own_copy.js
  check "the page is ready" wait_until "$long" has_event ready
  check "the daily grid is drawn" wait_until "$long" has_event grid
  wait_until 30 quiet; sleep 1
  screenshot "$run/legacy-grid.png"
  check "the grid shows the typed present day with its note, and the arrival of the employee stored as 7" eval \
    '[[ "$(page_said grid | jq -c .)" == "[[\"أحمد\",\"present\",\"06:40\",\"كتبتها المشرفة\"],[\"سالم\",\"late\",\"07:30\",\"\"]]" ]]'
  check "the database holds the typed day and the record under the id \"7\", and no absence" wait_until "$long" db_matches records \
    "map([.employeeId, .date, .status, .arrival]) == [[\"7\", \"$today\", \"late\", \"07:30\"], [\"e1\", \"$today\", \"present\", \"06:40\"]]"
  check "the notice names the absence left out for the typed day, and the schedule kept" eval \
    '[[ "$(page_said notice | jq -r .)" == *"حُذف «غياب» المكتوب بتاريخ"*"وبقي «حضور»"*"جدول الدوام الافتراضي لا توافقه قاعدة الدوام"* ]]'
  before=$(db_items records)
  calibrate || return
  click_target nav-backup
  click_target export-json
  check "the save dialog opens" wait_until "$long" has_window "$save_title"
  sleep 0.5
  press_return "$(windows_named "$save_title")"
  copy="$(appdir)/Backups/نسخة-احتياطية-$today.json"
  check "the JSON copy is written" wait_until "$long" has_event json-saved
  # The chooser is given a path of ASCII letters: xdotool types Arabic letters too slowly for its field.
  cp "$copy" "$run/home/own-copy.json"
  click_target restore
  check "the file chooser opens" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/own-copy.json"
  check "the restore asks, and does not refuse the copy" wait_until "$long" has_window "تأكيد"
  sleep 0.5; screenshot "$run/restore-question.png"
  answer_yes
  check "the page says the restore is complete" wait_until "$long" has_window "تنبيه"
  press_return "$(windows_named "تنبيه")"
  # The page's events wait while its dialogs are open: they are read once both are answered.
  check "no refusal came before the question, only the completion after it" wait_until "$long" eval \
    '[[ "$(events | jq -c "select(.kind == \"question\" or .kind == \"alert\") | .kind" | tr -d "\n")" == "\"question\"\"alert\"" ]]'
  check "the question says the load's notes before it asks" eval \
    '[[ "$(page_said question | jq -r .)" == "ستحل النسخة الاحتياطية"*"جدول الدوام الافتراضي لا توافقه قاعدة الدوام"*"هل تريد المتابعة؟" ]]'
  check "the page is read again" wait_until "$long" has_event reloaded
  click_target nav-attendance
  check "the grid shows the same rows after the restore" wait_until "$long" eval \
    '[[ "$(page_said grid-restored | jq -c .)" == "$(page_said grid | jq -c .)" ]]'
  check "the database holds the same records" test "$(db_items records)" == "$before"
  screenshot "$run/restored-grid.png"
}

# A legacy state with values no screen writes: a permission of today whose intervals are the text
# "09:00-10:00" with another person's row after it, a day's own schedule (assembly 07:30) under today's date
# written day first beside that person's record of the same writing (arrival 07:20, on time that day), and two
# records of one employee and day. The grid draws all three rows, the intervals left out and the 07:20 not
# late under the day's own schedule; the database holds the schedule and the record under the day; the load's
# notice says what it left out, rewrote and deleted, and is still shown half a minute later, and after five
# error notices (backups asked for while a file stands in the place of the backups folder) it is still the
# first of the three shown, beside the two newest errors, until the person closes it.
scenario_legacy_kept_values() {
  local today written
  today=$(date +%F); written=$(date +%d/%m/%Y)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" --arg written "$written" '
    {settings: {school: "مدرسة", schedule: {start: "07:00", assembly: "06:45", end: "13:30"}},
     dailySchedules: {($written): {assembly: "07:30", start: "07:45", end: "12:00"}},
     employees: [{id: "e1", name: "أحمد", national: "1012345600", job: "معلم"},
                 {id: "e2", name: "سالم", national: "1012345601", job: "معلم"},
                 {id: "e3", name: "منى", national: "1012345602", job: "معلمة"}],
     records: [{employeeId: "e1", date: $today, status: "permission", permission: {type: "personal", intervals: "09:00-10:00"}},
               {employeeId: "e2", date: $written, status: "present", arrival: "07:20"},
               {employeeId: "e3", date: $today, status: "absent"},
               {employeeId: "e3", date: $today, status: "present", arrival: "06:40"}]}' > "$(appdir)/attendance.json"
  start_app "$app" input.js kept_values.js
  check "the page is ready" wait_until "$long" has_event ready
  check "the daily grid is drawn" wait_until "$long" has_event grid
  sleep 1; screenshot "$run/kept-grid.png"
  check "every row is drawn: the permission without intervals, 07:20 not late, the day's later record" eval \
    '[[ "$(page_said grid | jq -c .)" == "[[\"أحمد\",\"permission\",\"\",\"\",\"\"],[\"سالم\",\"present\",null,\"07:20\",\"\"],[\"منى\",\"present\",null,\"06:40\",\"\"]]" ]]'
  check "the day shows its own schedule" eval '[[ "$(page_said schedule | jq -c .)" == "[\"جدول خاص بهذا اليوم\",\"07:30\"]" ]]'
  check "the day's counters count no lateness" eval '[[ "$(page_said summary | jq -r .)" == *"التأخير: 0"* ]]'
  check "no page error was told" eval '[[ "$(page_said page-errors | jq -c .)" == "[]" ]]'
  check "the notice names the intervals left out, the dates rewritten and the record deleted" eval \
    '[[ "$(page_said notice | jq -r .)" == *"حُذفت فترات استئذان ليست قائمة فترات"*"«أحمد»"*"جدول يوم"*"لموظف ويوم لهما سجل آخر"*"«منى»"* ]]'
  check "the database holds the day's schedule and the record under the day" wait_until "$long" eval \
    "[[ \"\$(db \"SELECT payload FROM state_sections WHERE section = 'dailySchedules'\" | jq -c 'keys')\" == '[\"$today\"]' ]] && db_matches records 'map([.employeeId, .date, .status]) == [[\"e1\", \"$today\", \"permission\"], [\"e2\", \"$today\", \"present\"], [\"e3\", \"$today\", \"present\"]] and .[0].permission.intervals == []'"
  check "half a minute later the load's notice is still shown" wait_until "$long" has_event notice-later
  check "and it is the same notice" eval '[[ "$(page_said notice-later)" == true ]]'
  screenshot "$run/kept-later.png"
  mv "$(appdir)/Backups" "$run/home/Backups-aside"; : >"$(appdir)/Backups"
  calibrate || return
  click_target nav-backup
  local n
  for n in 1 2 3 4 5; do click_target "backup-now-$n"; done
  check "five errors later the load's notice is the first of the three shown, beside the two newest errors" \
    wait_until "$long" eval '[[ "$(page_said after-errors | jq -c "[(.shown | length), (.shown[0].text == .load),
      (.shown[1:] | map(.level == \"error\" and (.text | contains(\"تعذّر إنشاء النسخة الاحتياطية\"))) | all)]")" == "[3,true,true]" ]]'
  sleep 1; screenshot "$run/kept-after-errors.png"
  click_target close-load
  check "closed, it goes, and the newest three errors are shown" wait_until "$long" eval \
    '[[ "$(page_said closed | jq -c "[(.shown | length), (.shown | map(.level == \"error\") | all), (.load as \$l | .shown | map(.text) | index(\$l))]")" == "[3,true,null]" ]]'
  sleep 1; screenshot "$run/kept-closed.png"
}

# A file in the place of the backups folder: «نسخ احتياطي الآن» is refused, and the panel and the diagnostics
# log name the file standing where a folder must be (not a missing folder). With a folder back, the person
# adds an employee; the save takes the day's copy, and the panel no longer tells the failure as what holds.
scenario_backup_in_the_way() {
  local today; today=$(date +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n '{settings: {school: "مدرسة"}, employees: [{id: "e1", name: "أحمد", national: "1012345600", job: "معلم"}], records: []}' \
    > "$(appdir)/attendance.json"
  start_app "$app" input.js backup_in_the_way.js
  check "the page is ready" wait_until "$long" has_event ready
  wait_until 20 quiet
  mv "$(appdir)/Backups" "$run/home/Backups-aside"; : >"$(appdir)/Backups"
  calibrate || return
  click_target nav-backup
  click_target backup-now
  check "the panel says that a file stands where a folder must be, as an error" wait_until "$long" eval \
    '[[ "$(page_said failed | jq -r "[.level, .role, .text] | join(\"|\")")" == "error|alert|تعذّر إنشاء النسخة الاحتياطية: يوجد ملف في مكان مجلد من المسار ("*")" ]]'
  check "the diagnostics log names the folder and the cause" \
    grep -q "backup failed: .*$(appdir)/Backups.*Not a directory" "$(appdir)/ExportDiagnostics.log"
  sleep 1; screenshot "$run/failed.png"
  rm "$(appdir)/Backups"; mkdir -m 700 "$(appdir)/Backups"
  click_target nav-staff
  type_employee 2 'هند بنت علي' 1012345601
  check "the save is answered" wait_until "$long" has_event saved
  check "and takes the day's copy in the folder put back" test -s "$(appdir)/Backups/snapshot-$today-daily.sqlite"
  click_target nav-backup-again
  check "the panel says the day's copy went through after the failure, not the failure" wait_until "$long" eval \
    '[[ "$(page_said after | jq -r "[.level, .role, .text] | join(\"|\")")" == "success|status|حُفظت البيانات ونسخة اليوم قائمة في مجلد النسخ ("*")، بعد أن تعذّر النسخ الاحتياطي الآن ("*")." ]]'
  sleep 1; screenshot "$run/after.png"
}

# The movement import beside a typed day, in the real window: a file that completes a typed arrival with its
# departure leaves the arrival the person's, so a second file's earlier arrival is a conflict and the typed
# 07:30 and its 45 minutes stay; a file's day whose departure comes before its arrival is named in the
# preview, its lines counted as not taken, and nothing of it stored, while the file's other day is. Then
# files as clocks and spreadsheets write them: a morning and an afternoon download of one day store its
# earliest arrival and latest departure, the afternoon's later arrival named among the conflicts; a first
# line whose date is written with slashes is counted and named, not skipped as a header; times a spreadsheet
# kept as numbers (7.3, 13.5, 15) are named as times that cannot be read, and nothing is guessed from them.
# Last, an arrival typed on the grid for a second employee holds back only itself: the day's file stores its
# departure beside it and names the typed arrival among the conflicts; and a file's Hijri dates (in ASCII
# and in Arabic-Indic digits) are named on their lines and never stored, while its sound line is.
scenario_import_roads() {
  local today name='نورة بنت سالم' second='هند بنت علي' files=() n
  today=$(date +%F)
  printf '1000000005,%s,13:30,out\n' "$today" >"$run/home/departure.csv"
  printf 'الهوية,التاريخ,الوقت,الحركة\n1000000005,%s,06:40,in\n' "$today" >"$run/home/earlier.csv"
  printf '1000000005,2026-12-09,14:00,in\n1000000005,2026-12-09,13:00,out\n1000000005,2026-12-10,06:40,in\n' >"$run/home/inverted.csv"
  printf '1000000005,2025-12-15,06:40,in\r\n1000000005,2025-12-15,09:00,out\r\n' >"$run/home/morning.csv"
  printf '1000000005,2025-12-15,10:00,in\r\n1000000005,2025-12-15,13:30,out\r\n' >"$run/home/afternoon.csv"
  printf '1000000005,2025/12/16,06:40,in\n1000000005,2025-12-16,06:50,in\n1000000005,2025-12-16,13:30,out\n' >"$run/home/headerless.csv"
  printf '1000000005,2025-12-17,7.3,in\n1000000005,2025-12-17,13.5,out\n1000000005,2025-12-18,15,in\n1000000005,2025-12-18,07:30,in\n' \
    >"$run/home/spreadsheet.csv"
  printf '1000000006,%s,06:50,in\n1000000006,%s,13:30,out\n' "$today" "$today" >"$run/home/typed-day.csv"
  printf '1000000005,1448-07-08,06:40,in\n1000000005,١٤٤٨-٠٧-٠٨,13:30,out\n1000000005,2025-12-19,06:40,in\n' >"$run/home/hijri.csv"
  files=(departure earlier inverted morning afternoon headerless spreadsheet typed-day hijri)
  start_app "$app" input.js import_roads.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-staff
  type_employee 1 "$name" 1000000005
  click_target nav-attendance
  click_target arrival; type_text '07:30'; keys Tab
  check "the typed arrival is stored, 45 minutes after the assembly" wait_until "$long" db_matches records \
    "length == 1 and .[0].date == \"$today\" and .[0].arrival == \"07:30\" and .[0].lateMinutes == 45 and .[0].status == \"late\""
  click_target nav-import
  for n in 1 2 3 4 5 6 7 8 9; do
    if ((n == 8)); then
      click_target nav-staff-2
      type_employee 2 "$second" 1000000006
      click_target nav-attendance-2
      click_target arrival-2; type_text '07:00'; keys Tab
      check "the second employee's typed arrival is stored" wait_until "$long" db_matches records \
        "map(select(.date == \"$today\" and .arrival == \"07:00\")) | length == 1 and (.[0] | has(\"departure\") | not)"
      click_target nav-import-2
    fi
    click_target "csv-file-$n"
    check "the file chooser opens for ${files[n - 1]}.csv" wait_until "$long" has_window "$open_title"
    sleep 0.5
    choose_file "$run/home/${files[n - 1]}.csv"
    wait_until "$long" has_event "preview-$n"
    if ((n == 6 || n == 7 || n == 9)); then click_target "unused-$n"; wait_until "$long" has_event "unused-open-$n"; fi
    wait_until "$long" page_painted; screenshot "$run/preview-$n.png"
    case $n in
      1)
        check "a departure for the typed day is an update" eval \
          '[[ "$(page_said preview-1 | jq -c "[.counts[0:2], .conflicts, .refused]")" == "[[\"أضيفت: 0\",\"حُدّثت: 1\"],[],[]]" ]]'
        click_target apply-1
        check "stored with the typed arrival kept the person's and the departure the file's" wait_until "$long" db_matches records \
          '.[0] | [.arrival, .departure, .lateMinutes, (.fileTimes // {} | keys)] == ["07:30", "13:30", 45, ["departure"]]' ;;
      2)
        check "an earlier arrival in a second file is a conflict with the typed one, named in the preview" eval \
          '[[ "$(page_said preview-2 | jq -r "[(.counts | index(\"متعارضة: 1\") != null), (.conflicts | length == 1), (.conflicts[0] | startswith(\"$name — \") and contains(\"$today: الحضور المسجّل 07:30 وفي الملف 06:40 (السطر 2)\"))] | all")" == true ]]'
        local stamp; stamp=$(db_items records)
        click_target apply-2
        wait_until "$long" has_event applied-2; wait_until 30 quiet
        check "the typed arrival and its 45 minutes stay" test "$(db_items records)" == "$stamp" ;;
      3)
        check "the day whose departure comes before its arrival is named with its lines, counted among the lines not taken" eval \
          '[[ "$(page_said preview-3 | jq -r "[(.counts | index(\"أضيفت: 1\") != null and index(\"غير صالحة: 2\") != null), (.refused | length == 1), (.refused[0] | startswith(\"$name — \") and endswith(\"2026-12-09: الانصراف 13:00 قبل الحضور 14:00 (الأسطر 1، 2)\")), (.unused | length == 2)] | all")" == true ]]'
        click_target apply-3
        check "nothing of that day is stored, the file's other day is" wait_until "$long" db_matches records \
          'length == 2 and (map(.date) | index("2026-12-09")) == null and (map(select(.date == "2026-12-10"))[0] | [.arrival, .status, .lateMinutes]) == ["06:40", "present", 0]' ;;
      4)
        click_target apply-4
        check "the morning download is stored" wait_until "$long" db_matches records \
          'map(select(.date == "2025-12-15"))[0] | [.arrival, .departure, .status, .lateMinutes] == ["06:40", "09:00", "present", 0]' ;;
      5)
        check "the afternoon download keeps the morning's arrival and names it with the file's own" eval \
          '[[ "$(page_said preview-5 | jq -r "[(.counts | index(\"حُدّثت: 1\") != null and index(\"متعارضة: 1\") != null), (.conflicts | length == 1), (.conflicts[0] | startswith(\"$name — \") and endswith(\"2025-12-15: الحضور المسجّل 06:40 وفي الملف 10:00 (السطر 1)\"))] | all")" == true ]]'
        click_target apply-5
        check "the day holds the morning's arrival and the afternoon's departure, without lateness" wait_until "$long" db_matches records \
          'map(select(.date == "2025-12-15"))[0] | [.arrival, .departure, .status, .lateMinutes, (.fileTimes | keys)] == ["06:40", "13:30", "present", 0, ["arrival", "departure"]]' ;;
      6)
        check "a first line with a date written with slashes is a movement line, counted and named" eval \
          '[[ "$(page_said preview-6 | jq -c "[(.lines | startswith(\"أسطر الحركات: 3\")), (.counts | index(\"غير صالحة: 1\") != null), .unused]")" == "[true,true,[\"السطر 1: تاريخ غير صالح: «2025/12/16»\"]]" ]]'
        click_target apply-6
        check "the file's other lines are stored" wait_until "$long" db_matches records \
          'map(select(.date == "2025-12-16"))[0] | [.arrival, .departure, .status, .lateMinutes] == ["06:50", "13:30", "late", 5]' ;;
      7)
        check "times a spreadsheet kept as numbers are named as times that cannot be read" eval \
          '[[ "$(page_said preview-7 | jq -c "[(.counts | index(\"غير صالحة: 3\") != null), .unused]")" == "[true,[\"السطر 1: وقت غير صالح: «7.3» (الدقائق فيه برقم واحد)\",\"السطر 2: وقت غير صالح: «13.5» (الدقائق فيه برقم واحد)\",\"السطر 3: وقت غير صالح: «15» (عدد بلا دقائق)\"]]" ]]'
        click_target apply-7
        check "no time is guessed: the 17th holds nothing, the 18th its readable arrival" wait_until "$long" db_matches records \
          '(map(.date) | index("2025-12-17")) == null and (map(select(.date == "2025-12-18"))[0] | [.arrival, .status, .lateMinutes]) == ["07:30", "late", 45]' ;;
      8)
        check "the day's file for a typed arrival updates the day and names the typed arrival with the file's" eval \
          '[[ "$(page_said preview-8 | jq -r "[(.counts | index(\"حُدّثت: 1\") != null and index(\"متعارضة: 1\") != null), (.conflicts | length == 1), (.conflicts[0] | startswith(\"$second — \") and endswith(\"$today: الحضور المسجّل 07:00 وفي الملف 06:50 (السطر 1)\"))] | all")" == true ]]'
        click_target apply-8
        check "stored: the typed arrival with its 15 minutes, the file's departure beside it" wait_until "$long" db_matches records \
          "map(select(.date == \"$today\") | [.arrival, .departure, .status, .lateMinutes, (.fileTimes // {} | keys)]) | sort ==
            [[\"07:00\", \"13:30\", \"late\", 15, [\"departure\"]], [\"07:30\", \"13:30\", \"late\", 45, [\"departure\"]]]" ;;
      9)
        local hijri='تاريخ غير صالح: «1448-07-08» (قد يكون تاريخًا هجريًا)'
        check "the Hijri dates are named on their lines, and the period is the sound line's" eval \
          '[[ "$(page_said preview-9 | jq -c "[(.lines | endswith(\"الفترة من 2025-12-19 إلى 2025-12-19\")), (.counts | index(\"أضيفت: 1\") != null and index(\"غير صالحة: 2\") != null), .unused]")" == "[true,true,[\"السطر 1: $hijri\",\"السطر 2: $hijri\"]]" ]]'
        check "the date named is shown as written, its year on the left" eval '[[ "$(page_said unused-open-9 | jq .asWritten)" == true ]]'
        click_target apply-9
        check "nothing is stored under a Hijri date, the sound line is" wait_until "$long" db_matches records \
          'all(.date >= "1900") and (map(select(.date == "2025-12-19"))[0] | [.arrival, .status, .lateMinutes]) == ["06:40", "present", 0]' ;;
    esac
  done
}

# A kept arrival of another kind beneath the day's file: a legacy record stored «متأخر» whose arrival is the
# number 1330 (kept as stored by the load, which says so) holds back only itself, as a typed one does: the
# preview names it with the file's 06:40 on that line alone, and the file's departure is stored beside it.
# A second late day without an arrival gets the file's departure alone. Both stay «متأخر» with their stored
# minutes, as the grid keeps a late day without a readable arrival, and the grid shows their minutes unknown.
scenario_kept_import() {
  local today; today=$(date +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" '
    {settings: {school: "مدرسة", schedule: {start: "07:00", assembly: "06:45", end: "13:30"}},
     employees: [{id: "e1", name: "أحمد", national: "1012345600", job: "معلم"},
                 {id: "e2", name: "سالم", national: "1012345601", job: "معلم"}],
     records: [{employeeId: "e1", date: $today, status: "late", arrival: 1330, lateMinutes: 20},
               {employeeId: "e2", date: $today, status: "late", lateMinutes: 20}]}' > "$(appdir)/attendance.json"
  printf '1012345600,%s,06:40,in\n1012345600,%s,13:30,out\n1012345601,%s,13:30,out\n' "$today" "$today" "$today" >"$run/home/day.csv"
  start_app "$app" input.js kept_import.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-import
  click_target csv-file
  check "the file chooser opens" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/day.csv"
  check "the preview is shown" wait_until "$long" has_event preview
  wait_until "$long" page_painted; screenshot "$run/preview.png"
  check "both days are updated, one conflicting, the kept 1330 named with the file's arrival on its own line" eval \
    '[[ "$(page_said preview | jq -r "[(.counts | index(\"حُدّثت: 2\") != null and index(\"متعارضة: 1\") != null), (.conflicts | length == 1), (.conflicts[0] | startswith(\"أحمد — \") and endswith(\"$today: الحضور المسجّل 1330 وفي الملف 06:40 (السطر 1)\"))] | all")" == true ]]'
  click_target apply
  check "the kept arrival stays as stored, the file's departures are stored, both days stay late with their minutes" wait_until "$long" db_matches records \
    'map([.employeeId, .arrival, .departure, .status, .lateMinutes, (.fileTimes // {} | keys)]) == [["e1", 1330, "13:30", "late", 20, ["departure"]], ["e2", null, "13:30", "late", 20, ["departure"]]]'
  click_target nav-attendance
  check "the grid shows both days late, their minutes unknown" wait_until "$long" has_event grid
  check "each row: «متأخر», the departure, the late cell «—»" eval \
    '[[ "$(page_said grid | jq -c .)" == "[[\"late\",\"1330\",\"13:30\",\"—\"],[\"late\",\"\",\"13:30\",\"—\"]]" ]]'
  wait_until "$long" page_painted; screenshot "$run/grid.png"
}

# A held row beneath an import: two employees' arrivals from a file (07:20, 35 minutes late), a departure 07:00
# typed into each row (held), a corrected file (هدى 06:40 and 13:30, أمل 07:10 and 13:30) imported, and each
# departure mended to 13:30 on the grid. The rows and the database keep the second file's arrivals: هدى's row
# is no longer held and shows the file's day, أمل's is held over the file's 07:10 until mended.
scenario_held_import() {
  local today first='هدى بنت سالم' second='أمل بنت حمد' n
  today=$(date +%F)
  printf 'الهوية,التاريخ,الوقت,الحركة\n1000000005,%s,07:20,in\n1000000006,%s,07:20,in\n' "$today" "$today" >"$run/home/first.csv"
  printf '1000000005,%s,06:40,in\n1000000005,%s,13:30,out\n1000000006,%s,07:10,in\n1000000006,%s,13:30,out\n' \
    "$today" "$today" "$today" "$today" >"$run/home/second.csv"
  start_app "$app" input.js held_import.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-staff
  type_employee 1 "$first" 1000000005
  type_employee 2 "$second" 1000000006
  import_file() {
    click_target "nav-import-$1"
    click_target "csv-file-$1"
    check "the file chooser opens for $2.csv" wait_until "$long" has_window "$open_title"
    sleep 0.5
    choose_file "$run/home/$2.csv"
    click_target "apply-$1"
    check "$2.csv is imported" wait_until "$long" has_event "applied-$1"
  }
  import_file 1 first
  click_target nav-attendance-1
  for n in 1 2; do click_target "departure-$n"; keys ctrl+a; type_text '07:00'; keys Tab; done
  local lead='الانصراف 07:00 قبل الحضور' kept='فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين. لم يُحفظ: الانصراف 07:00.'
  local held="[\"07:20\",\"07:00\",\"\",\"$lead 07:20 في هذا الصف، $kept المحفوظ: «متأخر»، الحضور 07:20، تأخير 35 دقيقة.\"]"
  wait_until "$long" has_event held
  check "both rows are held, the reason naming the departure typed and the file's arrival stored" eval \
    '[[ "$(page_said held | jq -c ".rows | map([.arrival, .departure, .late, .reason]) | unique")" == "[$held]" ]]'
  wait_until "$long" page_painted; screenshot "$run/held.png"
  check "the database holds the first file's arrivals alone" wait_until "$long" db_matches records \
    'length == 2 and all(.arrival == "07:20" and .departure == null and .lateMinutes == 35)'
  import_file 2 second
  click_target nav-attendance-2
  wait_until "$long" has_event after-import
  check "back on the grid, هدى's row shows the second file's day and is no longer held" eval \
    '[[ "$(page_said after-import | jq -c ".rows[0] | [.status, .arrival, .departure, .late, .reason]")" == "[\"present\",\"06:40\",\"13:30\",\"\",\"\"]" ]]'
  check "أمل's row is held over the second file's arrival, the reason naming only the departure typed" eval \
    '[[ "$(page_said after-import | jq -c ".rows[1] | [.arrival, .departure, .reason]")" == \
       "[\"07:10\",\"07:00\",\"$lead 07:10 في هذا الصف، $kept المحفوظ: «متأخر»، الحضور 07:10، الانصراف 13:30، تأخير 25 دقيقة.\"]" ]]'
  wait_until "$long" page_painted; screenshot "$run/after-second-file.png"
  # Its notice has left long since. The assembly 07:00 typed into the day's schedule, a departure 07:05 typed
  # again into أمل's row brings the notice up, and the schedule is applied while it is shown (late 10 minutes),
  # then the default one taken back (25): each time the notice still shown says what the reason now says.
  click_target assembly; keys ctrl+a; type_text '07:00'
  click_target renotice; keys ctrl+a; type_text '07:05'; keys Tab
  local again="الانصراف 07:05 قبل الحضور 07:10 في هذا الصف، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين. لم يُحفظ: الانصراف 07:05. المحفوظ: «متأخر»، الحضور 07:10، الانصراف 13:30، تأخير"
  local at_default="[\"$again 25 دقيقة.\",[\"$again 25 دقيقة.\"]]"
  wait_until "$long" has_event renoticed
  check "a departure typed again into the held row brings up its notice, which says what the reason says" eval \
    '[[ "$(page_said renoticed | jq -c "[.rows[1].reason, .notices]")" == "$at_default" ]]'
  click_target new-schedule
  wait_until "$long" has_event new-schedule
  check "a notice of a held row still shown says what its reason now says" eval \
    '[[ "$(page_said new-schedule | jq -c "[.rows[1].reason, .notices]")" == "[\"$again 10 دقائق.\",[\"$again 10 دقائق.\"]]" ]]'
  click_target default-schedule
  wait_until "$long" has_event default-schedule
  check "back on the default schedule, the notice still shown says the reason with its late minutes" eval \
    '[[ "$(page_said default-schedule | jq -c "[.rows[1].reason, .notices]")" == "$at_default" ]]'
  wait_until "$long" page_painted; screenshot "$run/notice-after-schedule.png"
  for n in 1 2; do click_target "mend-$n"; keys ctrl+a; type_text '13:30'; keys Tab; done
  wait_until "$long" has_event mended
  check "mended, the rows show the second file's arrivals with their late minutes" eval \
    '[[ "$(page_said mended | jq -c ".rows | map([.arrival, .departure, .late, .reason])")" == "[[\"06:40\",\"13:30\",\"\",\"\"],[\"07:10\",\"13:30\",\"25\",\"\"]]" ]]'
  wait_until "$long" page_painted; screenshot "$run/mended.png"
  # The second file's import entry and the records mended after it reach the database by the saves that follow.
  second_file_kept() {
    local id; id=$(db_items sourceArchives | jq -r 'map(select(.fileName == "second.csv"))[0].id')
    [[ "$id" == import-* ]] && db_matches records "sort_by(.arrival) | map([.arrival, .departure, .lateMinutes, .status, .fileTimes.arrival]) ==
      [[\"06:40\", \"13:30\", 0, \"present\", \"$id\"], [\"07:10\", \"13:30\", 25, \"late\", \"$id\"]]"
  }
  check "the database holds the second file's arrivals, marked as that file's, and the departures" wait_until "$long" second_file_kept
}

# What a row shows, its reason and the counter line agree, on a day a legacy state left under a default
# schedule the load kept (assembly 07:15 after the start 07:00): a record stored «متأخر» at 06:50 shows 0
# minutes and why it is no late day, one at 07:30 its 15 minutes, one whose stored arrival "7:5" is no time
# "—" saying that the arrival cannot be read, and the line counts the two late days. Into the empty first
# row a departure 13:00 is typed (stored «حاضر»), then an arrival 14:00: held, the row shows «متأخر», which
# its reason names among what is not stored, and the line still counts two late days.
scenario_row_shows() {
  local today; today=$(date +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" '
    {settings: {school: "مدرسة", schedule: {start: "07:00", assembly: "07:15", end: "13:30"}},
     employees: [{id: "e4", name: "ريم", national: "1012345603", job: "معلمة"},
                 {id: "e1", name: "هند", national: "1012345600", job: "معلمة"},
                 {id: "e2", name: "سالم", national: "1012345601", job: "معلم"},
                 {id: "e3", name: "منى", national: "1012345602", job: "معلمة"},
                 {id: "e5", name: "ليلى", national: "1012345604", job: "معلمة"},
                 {id: "e6", name: "نوال", national: "1012345605", job: "معلمة"}],
     records: [{employeeId: "e1", date: $today, status: "late", arrival: "06:50", lateMinutes: 5},
               {employeeId: "e2", date: $today, status: "late", arrival: "07:30", lateMinutes: 15},
               {employeeId: "e3", date: $today, status: "late", arrival: "7:5"},
               {employeeId: "e5", date: $today, arrival: "09:00"},
               {employeeId: "e6", date: $today, status: "late", arrival: "   "}]}' > "$(appdir)/attendance.json"
  start_app "$app" input.js row_shows.js
  check "the page is ready" wait_until "$long" has_event ready
  check "the daily grid is drawn" wait_until "$long" has_event grid
  local unreadable='سُجّل متأخرًا ووقت حضوره المحفوظ لا يُقرأ، فدقائق التأخير غير معروفة؛ صحّح وقت الحضور لتُحسب.'
  local unknown='سُجّل متأخرًا دون وقت حضور، فدقائق التأخير غير معروفة؛ اكتب وقت الحضور لتُحسب.'
  check "each late cell says what the line counts: 0 and why for «متأخر» at 06:50, 15 minutes, an arrival that cannot be read, none for a record without a status, and no arrival written for one of spaces" eval \
    '[[ "$(page_said grid | jq -c ".rows[1:]")" == "[[\"late\",\"06:50\",\"\",\"0\",\"سُجّل «متأخر» والحضور 06:50 لا يتأخر عن الطابور 07:15، فلا يُعدّ يوم تأخير.\",\"\"],[\"late\",\"07:30\",\"\",\"15\",\"\",\"\"],[\"late\",\"7:5\",\"\",\"—\",\"$unreadable\",\"\"],[\"\",\"09:00\",\"\",\"\",\"\",\"\"],[\"late\",\"   \",\"\",\"—\",\"$unknown\",\"\"]]" ]]'
  check "the line counts the three late days and the row without a record" eval \
    '[[ "$(page_said grid | jq -r .line)" == *"الحضور: 4 "*"التأخير: 3 "*"بلا تسجيل: 1" ]]'
  wait_until "$long" page_painted; sleep 1; screenshot "$run/late-cells.png"
  calibrate || return
  click_target departure; keys ctrl+a; type_text '13:00'; keys Tab
  click_target arrival; keys ctrl+a; type_text '14:00'; keys Tab
  wait_until "$long" has_event held
  check "held, the row shows «متأخر», which its reason names as not stored beside the stored «حاضر»" eval \
    '[[ "$(page_said held | jq -c ".rows[0]")" == "[\"late\",\"14:00\",\"13:00\",\"\",\"\",\"الانصراف 13:00 قبل الحضور 14:00 في هذا الصف، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين. لم يُحفظ: الحضور 14:00، الحالة «متأخر». المحفوظ: «حاضر»، الانصراف 13:00.\"]" ]]'
  check "the line counts the stored «حاضر» and still three late days" eval \
    '[[ "$(page_said held | jq -r .line)" == *"الحضور: 5 "*"التأخير: 3 "*"بلا تسجيل: 0" ]]'
  wait_until "$long" page_painted; screenshot "$run/held-late.png"
  check "the database holds the departure alone, «حاضر»" wait_until "$long" db_matches records \
    'map(select(.employeeId == "e4")) | length == 1 and (.[0] | .status == "present" and .departure == "13:00" and .arrival == null)'
  click_target departure-5; keys ctrl+a; type_text '08:00'; keys Tab
  wait_until "$long" has_event held-5
  check "a departure typed over a record without a status is held, its reason naming the stored record «بلا حالة»" eval \
    '[[ "$(page_said held-5 | jq -r ".rows[4][5]")" == "الانصراف 08:00 قبل الحضور 09:00 في هذا الصف، فلا يُحفظ ما كُتب فيه حتى يُصحَّح أحد الوقتين. لم يُحفظ: الانصراف 08:00. المحفوظ: بلا حالة، الحضور 09:00." ]]'
  wait_until "$long" page_painted; screenshot "$run/held-no-status.png"
}

# A stray Home on a focused status list of the daily grid sets it to «—»: the row of a late day with both
# times and a note is asked about first, the question naming them, and Return («لا», the default) keeps the
# record and the row, its list still focused; Home again, answered «نعم», removes it. A row of an absence
# alone is emptied at once. The lists are reached with the grid's own keys, as a person moves through it.
scenario_status_removal() {
  local today name='عَبْدُ الرَّحْمَنِ بْنُ مُحَمَّدِ بْنِ عَبْدِ اللَّهِ بْنِ سُلَيْمَانَ بْنِ إِبْرَاهِيمَ آلِ مُبَارَكٍ' question
  today=$(date +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" --arg name "$name" '
    {settings: {school: "مدرسة", schedule: {start: "07:00", assembly: "06:45", end: "13:30"}},
     employees: [{id: "e2", name: "سالم", national: "1012345601", job: "معلم"},
                 {id: "e1", name: $name, national: "1012345600", job: "معلم"}],
     records: [{employeeId: "e2", date: $today, status: "absent", lateMinutes: 0},
               {employeeId: "e1", date: $today, status: "late", arrival: "07:30", departure: "13:30", lateMinutes: 45, note: "راجع الإدارة"}]}' \
    > "$(appdir)/attendance.json"
  local weekdays=(الأحد الاثنين الثلاثاء الأربعاء الخميس الجمعة السبت)
  local lri=$'\u2066' pdi=$'\u2069'  # a time or a date in a left-to-right isolate
  question="حذف تسجيل «$name» ليوم ${weekdays[$(date -d "$today" +%w)]} ${lri}${today}${pdi} بما في صفه: الحضور ${lri}07:30${pdi}، الانصراف ${lri}13:30${pdi}، الملاحظة؟"
  start_app "$app" input.js status_removal.js
  check "the page is ready" wait_until "$long" has_event ready
  check "the daily grid is drawn" wait_until "$long" has_event grid
  calibrate || return
  click_target note-1
  check "the first row's note is focused" wait_until "$long" has_event focused
  keys Tab Home
  check "Home on the second row's status list asks first" wait_until "$long" has_window "تأكيد"
  sleep 0.5; screenshot "$run/question.png"
  press_return "$(windows_named "تأكيد")"
  check "the question is answered" wait_until "$long" has_event declined
  check "the question names the row's times and note, and Return answers «لا»" eval \
    '[[ "$(page_said asked | jq -c "[.question, .answer]")" == "$(jq -cn --arg q "$question" "[\$q, false]")" ]]'
  check "the row shows its record again, its status list focused" eval \
    '[[ "$(page_said declined | jq -c "[.grid[1], .focused]")" == "[[\"late\",\"07:30\",\"13:30\",\"راجع الإدارة\"],[\"status\",2]]" ]]'
  wait_until 20 quiet
  check "the database still holds the record with its times and note" db_matches records \
    'map(select(.employeeId == "e1")) | length == 1 and (.[0] | [.status, .arrival, .departure, .note] == ["late", "07:30", "13:30", "راجع الإدارة"])'
  keys Home
  check "Home again asks again" wait_until "$long" has_window "تأكيد"
  answer_yes
  check "answered «نعم», the row is emptied" wait_until "$long" has_event removed
  check "the database no longer holds the record" wait_until "$long" db_matches records 'map(.employeeId) == ["e2"]'
  wait_until 20 quiet
  keys shift+Return Home
  check "the row of an absence alone is emptied" wait_until "$long" has_event removed-1
  check "without a question" eval '[[ "$(page_said removed-1 | jq .asked)" == 2 ]] && no_window "تأكيد"'
  check "the database holds no record" wait_until "$long" db_matches records 'length == 0'
  wait_until "$long" page_painted; screenshot "$run/emptied.png"
}

# Crafted backups restored through the page's file input: two employees of one id are restored with an id
# given (said in the question), in a single save, and read back with nothing more to save; a file nested
# 100,000 levels deep is refused with its reason and the database stays as it was.
scenario_restore_crafted() {
  jq -n '{settings: {school: "مدرسة"}, employees: [
      {id: "e1", name: "سعاد", national: "1234567891", job: "معلمة"}, {id: "e1", name: "منى", national: "1234567892", job: "معلمة"}],
    records: [{employeeId: "e1", date: "2025-03-01", status: "present"}]}' > "$run/home/twins.json"
  { printf '{"settings":{},"employees":[],"records":[],"deep":'; head -c 100000 /dev/zero | tr '\0' '['
    head -c 100000 /dev/zero | tr '\0' ']'; printf '}'; } > "$run/home/deep.json"
  start_app "$app" "js:window.__e2ePhase = 'restore';" input.js bad_data.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  wait_until 20 quiet
  click_target nav-backup
  click_target restore
  check "the file chooser opens" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/twins.json"
  check "the restore asks first" wait_until "$long" has_window "تأكيد"
  sleep 0.3; screenshot "$run/twins-question.png"
  answer_yes
  check "the page says the restore is complete" wait_until "$long" has_window "تنبيه"
  sleep 0.3; screenshot "$run/twins-complete.png"
  press_return "$(windows_named "تنبيه")"
  check "the page is read again" wait_until "$long" has_event reloaded
  click_target nav-staff
  check "both employees are shown" wait_until "$long" eval '[[ "$(page_said staff | jq -c .)" == "[\"سعاد\",\"منى\"]" ]]'
  check "both are stored, the second with an id of its own, the record with the first" eval \
    'db_matches employees "map(.id) == [\"e1\", \"e1-2\"]" && db_matches records "map(.employeeId) == [\"e1\"]"'
  wait_until 20 quiet; sleep 2
  check "a single whole save, and none after the page was read again" eval '[[ "$(whole_saves)" == 1 && "$(saves_since_load)" == 0 ]]'
  check "the save state does not stay on saving" eval '[[ "$(page_said save-state | jq -r .)" != "جارٍ الحفظ…" ]]'
  screenshot "$run/twins-restored.png"

  local before; before=$(stored_state)
  click_target nav-backup-deep
  click_target restore-deep
  check "the file chooser opens again" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/deep.json"
  check "the deep file is refused with its reason" wait_until "$long" has_window "تنبيه"
  sleep 0.3; screenshot "$run/deep-refused.png"
  press_return "$(windows_named "تنبيه")"
  # The page's own word of the alert reaches the log once the alert is answered.
  check "the reason names the nesting" wait_until "$long" eval '[[ "$(page_said alert | jq -r .)" == "لا يمكن الاستعادة من هذا الملف. النسخة الاحتياطية متداخلة بأكثر من 512 مستوًى"* ]]'
  wait_until 10 quiet
  check "nothing was sent and the database is as it was" eval '[[ "$(saves_since_load)" == 0 && "$(stored_state)" == "$before" ]]'
  check "the page is still there, not on the restore" eval 'app_alive && page_rests'
}

# The page's answers to a person's clicks, where the person is looking, in the window's own size.
scenario_page_status() {
  # A report saved earlier under the name the application gives, an Arabic title with dates and times.
  local saved='تقرير الحضور اليومي_2026-12-17_2026-12-17-2026-12-17T06-16-56Z-893846.pdf'
  mkdir -p "$(appdir)/Reports"; chmod 700 "$(appdir)" "$(appdir)/Reports"
  printf '%%PDF-1.4\n' > "$(appdir)/Reports/$saved"
  start_app "$app" input.js page_status.js
  check "the page is ready" wait_until "$long" has_event ready
  wait_until 20 quiet; wait_until "$long" page_painted; screenshot "$run/start.png"
  check "with nothing changed the save line says so" \
    eval '[[ "$(page_said start | jq -r .save)" == "لا تغييرات منذ فتح التطبيق" ]]'
  check "the version line stands whole in the window" eval '[[ "$(page_said start | jq -c .footer.inView)" == true ]]'
  check "the web view knows the Arabic plural rules (0, 1, 2, 6, 11, 100)" \
    eval '[[ "$(page_said start | jq -c .plural)" == "[\"zero\",\"one\",\"two\",\"few\",\"many\",\"other\"]" ]]'
  calibrate || return
  click_target nav-reports; click_target kind-individual; click_target export-pdf
  check "a PDF asked for without an employee is answered in view" wait_until "$long" eval \
    '[[ "$(page_said pdf-answer | jq -c "[.text, .inView]")" == "[\"يُرجى اختيار الموظفـ/ـة.\",true]" ]]'
  sleep 1; screenshot "$run/pdf-answer.png"
  click_target kind-monthly
  check "the month picker is labelled" wait_until "$long" eval '[[ "$(page_said month-label | jq -r .)" == "الشهر" ]]'
  screenshot "$run/month-picker.png"
  local copies; copies=$(ls "$(appdir)/Backups" | grep -c '^snapshot-')
  click_target nav-backup; click_target backup-now
  check "backup now is told in the panel, in view, with the copy just made as the last one" wait_until "$long" eval \
    '[[ "$(page_said backup | jq -r "[.answer.inView, (.answer.text | startswith(\"حُفظت نسخة احتياطية من البيانات الآن\")), (.last | endswith(\"أُنشئت الآن من هذه الصفحة\"))] | all")" == true ]]'
  check "and the figures say when they were read" eval '[[ "$(page_said backup | jq -r .readAt)" == "قرأ التطبيق هذه الأرقام عند فتح الصفحة ("* ]]'
  check "a copy was added to the backups folder" test "$(ls "$(appdir)/Backups" | grep -c '^snapshot-')" -gt "$copies"
  sleep 1; screenshot "$run/backup.png"
  click_target diagnostics
  check "the diagnostics button says it asked, and where the log is" wait_until "$long" eval \
    '[[ "$(page_said diagnostics | jq -r "select(.inView) | .text")" == *"$(appdir)/ExportDiagnostics.log"* ]]'
  check "the log's path in the note reads left to right from its leading /, on one line" eval \
    '[[ "$(page_said diagnostics-path | jq -c "[.text, .ltr, .startsTheBox]")" == "[\"$(appdir)/ExportDiagnostics.log\",true,true]" ]]'
  sleep 2; screenshot "$run/diagnostics.png"
  click_target nav-exports
  check "a saved report's name reads as typed: the title, then its dates, times and extension" wait_until "$long" eval \
    '[[ "$(page_said saved-name | jq -c "[.text, .ltr, .first, .inOrder]")" == "[\"$saved\",true,\"تقرير الحضور اليومي\",true]" ]]'
  click_target reveal-saved
  check "and so does it in the note of «إظهار في المجلد»" wait_until "$long" eval \
    '[[ "$(page_said revealed-name | jq -c "[.text, .ltr, .first, .inOrder]")" == "[\"$saved\",true,\"تقرير الحضور اليومي\",true]" ]]'
  screenshot "$run/exported-files.png"
  convert -size 5000x1 xc:white "$run/home/wide.png"
  click_target nav-settings; click_target stamp-file
  check "the file chooser opens" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/wide.png"
  check "a picture 5000 pixels wide is refused for its width, beside it" wait_until "$long" eval \
    '[[ "$(page_said approval | jq -r "select(.inView) | .text")" == "wide.png: أبعاد الصورة 5000 × 1: عرضها 5000 بكسل، والحد 4096 بكسلًا لكل جانب."* ]]'
  check "nothing was sent to be stored" test ! -e "$(appdir)/Approvals/stamp.png"
  sleep 1; screenshot "$run/approval.png"
  printf 'الهوية,التاريخ,الوقت,الحركة\n1234567890,2026-03-01,06:50,in\n1234567890,2026-03-01,13:30,out\n' >"$run/home/movements.csv"
  click_target nav-import; click_target csv-file
  check "the file chooser opens for the movements" wait_until "$long" has_window "$open_title"
  sleep 0.5
  choose_file "$run/home/movements.csv"
  check "the preview names the employee, the day, the lines and the stored absence" wait_until "$long" eval \
    '[[ "$(page_said conflicts | jq -c .)" == "{\"items\":[\"سعاد بنت خالد — الأحد 2026-03-01: المسجّل لهذا اليوم غياب (الأسطر 2، 3)\"],\"inView\":true}" ]]'
  sleep 1; screenshot "$run/import-conflicts.png"
}

# Two employees and a day marked present, typed in the real window, then the reports screen.
reports_enter_day() {
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return 1
  click_target nav-staff
  local numbers=(3456789012 4567890123 5678901234 6789012345) n=0 name
  for name in "$@"; do type_employee $((n + 1)) "$name" "${numbers[n]}"; n=$((n + 1)); done
  click_target nav-attendance
  click_target mark-all
  check "the day is entered" wait_until "$long" has_event entered
  click_target nav-reports
  check "the screen offers the daily report first" wait_until "$long" eval '[[ "$(page_said report-kind)" == "\"daily\"" ]]'
}

# The daily report of a day entered through the page: as PDF saved from the preview, as XLSX saved in the
# reports folder through the save dialog, and both in the exported files.
scenario_reports() {
  local first='هدى بنت سالم' second='مريم بنت أحمد'
  start_app "$app" "js:window.__e2ePhase = 'files';" input.js reports.js
  reports_enter_day "$first" "$second" || return
  click_target export-pdf
  check "the preview opens" wait_until "$long" has_window "$preview_title"
  wait_until "$long" page_painted; sleep 0.5; screenshot "$run/preview.png"
  press_return "$(windows_named "$preview_title")"
  check "the screen shows the saved report's name" wait_until "$long" has_event pdf-saved
  check "the answer stands in view beside the buttons, neither they nor the screen moved, and the pages are said of the PDF" eval \
    '[[ "$(page_said pdf-saved | jq -c "[.unmoved, .inView, .answers]")" == "[true,true,[\"last-built\",\"pdf-status\"]]" ]]'
  local file pdf; file=$(page_said pdf-saved | jq -r .file); pdf="$(appdir)/Reports/$file"
  check "the PDF is in the reports folder" test -s "$pdf"
  local text; text=$(pdftotext "$pdf" - 2>/dev/null)
  local word missing=""
  for word in $first $second; do grep -qF -- "$word" <<<"$text" || missing+=" $word"; done
  check "its text holds both employees' names (missing:${missing:- none})" test -z "$missing"
  sleep 1; screenshot "$run/pdf-saved.png"

  click_target export-xlsx
  check "the save dialog opens in the reports folder" wait_until "$long" has_window "$save_title"
  sleep 1.5; screenshot "$run/xlsx-dialog.png"
  # The person types a name of their own over the one suggested.
  name_in_save_dialog 'workbook-for-the-principal.xlsx' 60
  check "the screen names the workbook as it was typed" wait_until "$long" eval \
    '[[ "$(page_said xlsx-saved | jq -r .)" == workbook-for-the-principal.xlsx ]]'
  local book; book="$(appdir)/Reports/workbook-for-the-principal.xlsx"
  check "the workbook is in the reports folder" test -s "$book"
  check "its answer replaces the PDF's in view, nothing moved, and no pages are said of a workbook" wait_until "$long" eval \
    '[[ "$(page_said xlsx-answer | jq -c "[.unmoved, .inView, .answers, .last]")" == "[true,true,[\"file-status\"],\"\"]" ]]'
  sleep 1; screenshot "$run/xlsx-saved.png"
  # Debian's own interpreter: python3-openpyxl is installed for it.
  check "it reads back with both names" eval "/usr/bin/python3 -c '
import sys, openpyxl
cells = {str(c.value) for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows() for c in row}
sys.exit(0 if {sys.argv[2], sys.argv[3]} <= cells else 1)' \"\$book\" \"\$first\" \"\$second\""
  click_target nav-exports
  check "the exported files list both" wait_until "$long" eval \
    '[[ "$(page_said exported-files | jq -c --arg a "$file" --arg b "$(basename "$book")" "sort == ([\$a, \$b] | sort)")" == true ]]'
  sleep 1; screenshot "$run/exported-files.png"
}

# Every report kind as an XLSX and a CSV file, each saved with Enter on the name the save dialog proposes
# (the dialog opens in the reports folder): each file is there under that name and reads back (the workbook
# in openpyxl, the CSV with its byte order mark and CRLF lines), the screen says so and names it, the dialog
# has gone, and the exported files list them all. A report of one person is offered under that person's
# name and its files open with the person's name; a second person's file gets a name of its own, saved
# with Enter without a question about replacing the first one's.
scenario_report_files() {
  start_app "$app" input.js report_files.js
  # Four staff, as an office enters them before its first reports, one of them with a name of 54 letters,
  # longer than any report's column line.
  local long_name='عبدالرحمن بن عبدالعزيز بن سليمان آل عبداللطيف القحطاني'
  reports_enter_day "$long_name" 'مريم بنت أحمد' 'سارة بنت محمد' 'نورة بنت خالد' || return
  check "the page names the report kinds" wait_until "$long" eval '[[ "$(page_said kinds | jq length)" -gt 10 ]]'
  local kind format said proposed file expected=() shot=0 started
  for kind in $(page_said kinds | jq -r '.[]'); do
    click_target "kind-$kind"
    click_target "pdf-$kind"
    check "$kind: the preview opens" wait_until "$long" has_window "$preview_title"
    press_return "$(windows_named "$preview_title")"
    check "$kind: the PDF is saved from the preview" wait_until "$long" has_event "pdf-$kind"
    expected+=("$(page_said "pdf-$kind" | jq -r .)")
    for format in xlsx csv; do
      ((stuck)) && return 1
      click_target "$format-$kind"
      check "$kind $format: the save dialog opens" wait_until "$long" has_window "$save_title"
      check "$kind $format: the page says what the dialog proposes" wait_until "$long" has_event "dialog-$kind-$format"
      proposed=$(page_said "dialog-$kind-$format" | jq -r .proposed)
      if ((shot++ == 4)); then sleep 1.5; screenshot "$run/dialog-$kind-$format.png"; fi
      started=$SECONDS
      press_return "$(windows_named "$save_title")"
      check "$kind $format: the save ends on the page" wait_until "$long" has_event "saved-$kind-$format"
      check "$kind $format: the dialog has gone" wait_until "$long" no_window "$save_title"
      echo "    ($kind $format: the dialog closed $((SECONDS - started)) s after Enter)"
      said=$(page_said "saved-$kind-$format")
      file="$(appdir)/Reports/$proposed"
      check "$kind $format: the screen says it was saved among the exported files" \
        test "$(jq -r '.level + " " + .message' <<<"$said")" == "success حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة."
      check "$kind $format: $proposed is in the reports folder and reads back" reads_back "$file" "$format"
      check "$kind $format: the screen names it as saved" test "$(jq -r .savedName <<<"$said")" == "$proposed"
      check "$kind $format: no cell holds a direction mark or isolate" file_cells "$file" no-bidi
      case $kind in
        daily | daily-summary | daily-combined | monthly | absence-matrix | rankings | analytics)
          check "$kind $format: the long name is a cell of its own, whole" file_cells "$file" cell "$long_name" ;;
      esac
      if [[ $kind == rankings ]]; then
        check "rankings $format: the panels' figures say they count people" file_cells "$file" cell 'عدد الموظفين'
      fi
      if [[ $kind == individual || $kind == employee-events ]]; then
        report_names_person "$kind $format" "$file" "$format" "$(page_said "person-$kind" | jq -r .)"
      fi
      expected+=("$proposed")
    done
  done
  screenshot "$run/last-saved.png"
  # The individual report of another person: offered under that person's name, beside the first one's file.
  local first_person; first_person=$(page_said person-individual | jq -r .)
  click_target kind-second
  click_target csv-second
  check "second: the save dialog opens" wait_until "$long" has_window "$save_title"
  check "second: the page says what the dialog proposes" wait_until "$long" has_event dialog-second
  proposed=$(page_said dialog-second | jq -r .proposed)
  check "second: offered a name of its own" test "$proposed" != "$(page_said dialog-individual-csv | jq -r .proposed)"
  sleep 1.5; screenshot "$run/dialog-second.png"
  press_return "$(windows_named "$save_title")"
  check "second: the save ends on the page, with no question about replacing a file" wait_until "$long" has_event saved-second
  check "second: the dialog has gone" wait_until "$long" no_window "$save_title"
  check "second: another person than the first" test "$(page_said person-second | jq -r .)" != "$first_person"
  report_names_person second "$(appdir)/Reports/$proposed" csv "$(page_said person-second | jq -r .)"
  expected+=("$proposed")
  # The daily workbook once more under its name, now taken: the dialog asks before replacing it, Enter there
  # replaces it, and the screen names the file written.
  click_target kind-again
  click_target xlsx-again
  check "again: the save dialog opens" wait_until "$long" has_window "$save_title"
  check "again: the page says what the dialog proposes" wait_until "$long" has_event dialog-again
  proposed=$(page_said dialog-again | jq -r .proposed)
  file="$(appdir)/Reports/$proposed"
  local old_time; old_time=$(stat -c %Y "$file")
  sleep 1.5
  press_return "$(windows_named "$save_title")"
  sleep 1.5; screenshot "$run/replace-question.png"
  check "again: the dialog waits for the answer to its question" has_window "$save_title"
  check "again: nothing is replaced before the answer" test "$(stat -c %Y "$file")" == "$old_time"
  xdotool key Return
  check "again: the save ends on the page" wait_until "$long" has_event saved-again
  check "again: the dialog has gone" wait_until "$long" no_window "$save_title"
  check "again: the screen names the file it replaced" test "$(jq -r .savedName <<<"$(page_said saved-again)")" == "$proposed"
  check "again: the file was written anew and reads back" eval '[[ "$(stat -c %Y "$file")" != "$old_time" ]] && reads_back "$file" xlsx'
  # A name typed without its extension: the file is written with the CSV's own, named so on the screen and
  # listed among the exported files.
  click_target csv-typed
  check "typed: the save dialog opens" wait_until "$long" has_window "$save_title"
  check "typed: the page says what the dialog proposes" wait_until "$long" has_event dialog-typed
  name_in_save_dialog 'late2' 60
  check "typed: the save ends on the page" wait_until "$long" has_event saved-typed
  said=$(page_said saved-typed)
  file="$(appdir)/Reports/late2.csv"
  check "typed: late2.csv is in the reports folder and reads back" reads_back "$file" csv
  check "typed: nothing without the extension was written" test ! -e "$(appdir)/Reports/late2"
  check "typed: the screen names the file as written" test "$(jq -r .written <<<"$said")" == "$file"
  check "typed: and as listed" test "$(jq -r .savedName <<<"$said")" == late2.csv
  sleep 1; screenshot "$run/typed-saved.png"
  expected+=(late2.csv)
  click_target nav-exports
  check "every file is saved under a name of its own" test "$(printf '%s\n' "${expected[@]}" | sort -u | wc -l)" -eq "${#expected[@]}"
  check "the exported files list every one" wait_until "$long" eval \
    '[[ "$(page_said exported-files | jq -c --args "(. | sort) == (\$ARGS.positional | sort)" "${expected[@]}")" == true ]]'
  sleep 1; screenshot "$run/exported-files.png"
}
# The file of a one-person report ($2, format $3) names the person ($4): its name holds "_<person>_", and it
# opens with the person's name (the CSV's first line, the workbook's first row: the label «الاسم» and the name).
report_names_person() {
  local what=$1 file=$2 format=$3 person=$4 first
  check "$what: the person is known" test -n "$person"
  check "$what: the name offered holds the person's name" eval '[[ "$(basename "$file")" == *"_${person}_"* ]]'
  if [[ $format == csv ]]; then
    first=$(head -n 1 "$file" | tr -d '\r' | sed 's/^\xef\xbb\xbf//')
  else
    first=$(/usr/bin/python3 -c 'import sys, openpyxl; print(",".join(str(c.value) for c in openpyxl.load_workbook(sys.argv[1]).worksheets[0][1] if c.value is not None))' "$file")
  fi
  check "$what: the file opens with the person's name" test "$first" == "الاسم,$person"
}

# The cells of a report's file ($1, XLSX or CSV) as a spreadsheet program reads them: "no-bidi" holds when
# none holds a bidirectional format character, "cell TEXT" when one cell is TEXT exactly.
file_cells() {
  /usr/bin/python3 - "$@" <<'EOF'
import csv, re, sys, openpyxl
name, test = sys.argv[1], sys.argv[2]
if name.endswith('.xlsx'):
    cells = [str(c.value) for ws in openpyxl.load_workbook(name).worksheets for row in ws.iter_rows() for c in row
             if c.value is not None]
else:
    with open(name, newline='', encoding='utf-8-sig') as f:
        cells = [cell for row in csv.reader(f) for cell in row]
if test == 'no-bidi':
    sys.exit(1 if any(re.search('[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]', c) for c in cells) else 0)
sys.exit(0 if sys.argv[3] in cells else 1)
EOF
}

# A workbook that openpyxl opens with at least one sheet of rows, or a CSV text with its byte order mark and
# CRLF line ends.
reads_back() {
  [[ -s "$1" ]] || return 1
  if [[ "$2" == xlsx ]]; then
    /usr/bin/python3 -c 'import sys, openpyxl; sys.exit(0 if openpyxl.load_workbook(sys.argv[1]).worksheets[0].max_row >= 1 else 1)' "$1"
  else
    [[ "$(head -c 3 "$1" | od -An -tx1 | tr -d ' ')" == efbbbf ]] && grep -q $'\r$' "$1"
  fi
}

# The individual report of an employee whose name is 60 vowelled letters, saved as CSV and XLSX through the
# save dialog with Enter: the names proposed take up to 255 bytes, and each file is written under its name.
# Then a name that takes 256 bytes once its extension is added: the screen says that it is too long, and
# nothing is written.
scenario_long_name_files() {
  local today format proposed
  local person='عَبْدُ الرَّحْمَنِ بْنُ مُحَمَّدِ بْنِ سُلَيْمَانَ بْنِ إِبْرَاهِيمَ الْهَاشِمِيِّ الْبَلُوشِيُّ ثَانِي'
  today=$(date +%F)
  mkdir -p "$(appdir)"; chmod 700 "$(appdir)"
  jq -n --arg today "$today" --arg person "$person" '{settings: {school: "مدرسة"},
    employees: [{id: "e1", name: $person, national: "1012345600", job: "معلم"}],
    records: [{employeeId: "e1", date: $today, status: "present", arrival: "06:40"}]}' > "$(appdir)/attendance.json"
  start_app "$app" input.js long_name_files.js
  check "the page is ready" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-reports
  click_target kind-individual
  check "the report is of the employee with the long name" wait_until "$long" eval '[[ "$(page_said person | jq -r .)" == "$person" ]]'
  for format in csv xlsx; do
    ((stuck)) && return 1
    click_target "$format-file"
    check "$format: the save dialog opens" wait_until "$long" has_window "$save_title"
    check "$format: the page says what the dialog proposes" wait_until "$long" has_event "dialog-$format"
    proposed=$(page_said "dialog-$format" | jq -r .proposed)
    check "$format: the name proposed takes 246 to 255 bytes ($(printf %s "$proposed" | wc -c))" \
      eval '(( $(printf %s "$proposed" | wc -c) >= 246 && $(printf %s "$proposed" | wc -c) <= 255 ))'
    sleep 1.5; screenshot "$run/dialog-$format.png"
    press_return "$(windows_named "$save_title")"
    check "$format: the save ends on the page" wait_until "$long" has_event "saved-$format"
    check "$format: the screen says it was saved among the exported files" test \
      "$(page_said "saved-$format" | jq -r '.level + " " + .message')" == "success حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة."
    check "$format: the file is in the reports folder under that name and reads back" reads_back "$(appdir)/Reports/$proposed" "$format"
    sleep 1; screenshot "$run/saved-$format.png"
  done
  # A name of 252 bytes typed without its extension: the dialog takes it (a longer one it refuses itself),
  # and with the CSV's own extension added it takes 256 bytes: refused as too long, and nothing is written.
  local typed listing
  typed=$(printf 'a%.0s' {1..252})
  listing=$(ls -A "$(appdir)/Reports")
  click_target typed-file
  check "typed: the save dialog opens" wait_until "$long" has_window "$save_title"
  check "typed: the page says what the dialog proposes" wait_until "$long" has_event dialog-typed
  name_in_save_dialog "$typed" 20
  check "typed: the save ends on the page" wait_until "$long" has_event saved-typed
  check "typed: the screen says the name is longer than the file system takes" test \
    "$(page_said saved-typed | jq -r '.level + " " + .message')" == "error تعذر حفظ الملف أو نسخته داخل مجلد التقارير: اسم الملف أو مساره أطول مما يقبله نظام الملفات"
  sleep 1; screenshot "$run/typed-too-long.png"
  check "no hidden file is left in the reports folder" test -z "$(ls -A "$(appdir)/Reports" | grep '^\.')"
  check "and nothing else was written there" test "$(ls -A "$(appdir)/Reports")" == "$listing"
}

# A report the renderer cannot fit: a bundle copy whose page underestimates text widths sends a name wider
# than its column; the screen names the place. The day's summary built as XLSX after it takes no retry of
# the roster; back on the roster, the retry prints the roster with fewer rows a page.
scenario_reports_layout() {
  local copy; copy=$(copy_bundle)
  sed -i 's/^  var SAFETY = 1\.2;$/  var SAFETY = 0.05;/' "$run/bundle.app/Contents/Resources/web/app.js"
  check "the page copy underestimates widths" grep -q '^  var SAFETY = 0.05;$' "$run/bundle.app/Contents/Resources/web/app.js"
  start_app "$copy" "js:window.__e2ePhase = 'layout';" input.js reports.js
  reports_enter_day 'منى بنت علي' 'AbdulrahmanMohammedAlHashmiAlBalushiAbdulrahmanMohammed' || return
  click_target export-pdf
  check "the export fails with the place it names" wait_until "$long" has_event layout-failed
  check "page, row and column are shown" eval '[[ "$(page_said layout-failed | jq -r .where)" =~ ^موضع\ المشكلة:\ الصفحة\ 1،\ الصف\ [12]،\ الخانة\ [0-9]+$ ]]'
  sleep 1; screenshot "$run/layout-failed.png"
  click_target kind-summary
  click_target export-xlsx
  check "the summary's save dialog opens" wait_until "$long" has_window "$save_title"
  xdotool windowfocus --sync "$(windows_named "$save_title")" key Escape
  check "the dialog has gone" wait_until "$long" no_window "$save_title"
  check "the summary was built last" wait_until "$long" has_event other-built
  check "no retry stands while the screen shows the summary, and no pages are said of its workbook" eval \
    '[[ "$(page_said other-built | jq -c "[.retry, .last]")" == "[false,\"\"]" ]]'
  click_target kind-daily
  check "back on the roster, its retry stands" wait_until "$long" has_event retry-offered
  sleep 1; screenshot "$run/layout-retry-offered.png"
  click_target retry
  check "the retry asks for one row a page: two pages" wait_until "$long" eval '[[ "$(page_said retried | jq -r .message)" == *"(2 صفحة)"* ]]'
  check "the retry is the roster that failed" eval '[[ "$(page_said retried | jq -r .last)" == "آخر تقرير أُعدّ: تقرير الحضور اليومي — "* ]]'
  check "no preview, nothing saved" eval 'no_window "$preview_title" && test -z "$(ls -A "$(appdir)/Reports")"'
}

# A day (today) whose permission has 120 intervals, given as the legacy state file: its roster row is taller
# than any PDF page, so the PDF is refused, naming the person and the day; the workbook and the CSV have no
# pages and are saved through the save dialog, the CSV with every interval.
scenario_reports_unfit_row() {
  mkdir -p "$(appdir)"
  node --input-type=module -e "
    const at = (m) => String(Math.floor(m / 60)).padStart(2, '0') + ':' + String(m % 60).padStart(2, '0');
    const intervals = Array.from({ length: 120 }, (_, i) => ({ from: at(360 + 5 * i), to: at(362 + 5 * i) }));
    const day = '$(date +%F)';
    process.stdout.write(JSON.stringify({
      settings: { school: 'مدرسة الاختبار', schedule: { assembly: '06:45', start: '07:00', end: '13:30' } },
      employees: [{ id: 'e1', name: 'هدى بنت سالم', national: '3456789012', job: 'معلمة' },
        { id: 'e2', name: 'مريم بنت أحمد', national: '4567890123', job: 'إدارية' }],
      records: [{ employeeId: 'e1', date: day, status: 'permission', permission: { type: 'personal', intervals }, lateMinutes: 0, source: 'manual' },
        { employeeId: 'e2', date: day, status: 'present', arrival: '06:40', departure: '13:30', lateMinutes: 0, source: 'manual' }],
      sourceArchives: [] }));" > "$(appdir)/attendance.json"
  start_app "$app" "js:window.__e2ePhase = 'unfit';" input.js reports.js
  check "the page is ready with the day's data" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-reports
  click_target export-pdf
  check "the PDF is refused, naming the person and the day of the row no page holds" wait_until "$long" eval \
    '[[ "$(page_said pdf-refused | jq -r .)" == "صف هدى بنت سالم ليوم $(date +%d/%m/%Y) لا تتسع له صفحة التقرير حتى وحده؛ يُرجى تقصير نصوصه." ]]'
  sleep 1; screenshot "$run/pdf-refused.png"
  local format file
  for format in xlsx csv; do
    click_target "export-$format"
    check "$format: the save dialog opens while the PDF's refusal shows" wait_until "$long" has_window "$save_title"
    press_return "$(windows_named "$save_title")"
    check "$format: the save ends on the page" wait_until "$long" has_event "saved-$format"
    file=$(page_said "saved-$format" | jq -r .written)
    check "$format: the file is saved and reads back" eval '[[ "$(page_said "saved-$format" | jq .saved)" == true ]] && reads_back "$file" "$format"'
  done
  sleep 1; screenshot "$run/files-saved.png"
  check "the CSV's row holds every one of the 120 intervals" test "$(grep -F 'هدى بنت سالم' "$file" | grep -o '–' | wc -l)" -eq 120
}

# The office's month of web/test/reports/office.js given as the legacy state file: the monthly and the late
# report saved from the preview, and their figures (office-figures.md) read back from the PDF text.
scenario_office_reports() {
  mkdir -p "$(appdir)"
  node --input-type=module -e "const m = await import('$here/../../web/test/reports/office.js');
    process.stdout.write(JSON.stringify(m.officeState()));" > "$(appdir)/attendance.json"
  start_app "$app" input.js office_reports.js
  check "the page is ready with the office's data" wait_until "$long" has_event ready
  calibrate || return
  click_target nav-reports
  local kind file
  for kind in monthly late individual; do
    click_target "kind-$kind"; click_target "export-$kind"
    check "the $kind preview opens" wait_until "$long" has_window "$preview_title"
    wait_until "$long" page_painted; sleep 0.5; screenshot "$run/preview-$kind.png"
    press_return "$(windows_named "$preview_title")"
    check "the $kind report is saved" wait_until "$long" has_event "saved-$kind"
    file="$(appdir)/Reports/$(page_said "saved-$kind" | jq -r .)"
    cp "$file" "$run/$kind.pdf" 2>/dev/null
    # pdftotext marks the direction of every run; the figures are read without those marks.
    pdftotext -layout "$file" - 2>/dev/null |
      LC_ALL=C sed -e 's/\xe2\x80[\x8e\x8f\xaa-\xae]//g' -e 's/\xe2\x81[\xa6-\xa9]//g' > "$run/$kind.txt"
  done
  # One line of the PDF text per row: a line with the name (or the day) that carries all the figures given.
  row_has() {
    local report=$1 key=$2 line figure; shift 2
    while IFS= read -r line; do
      for figure in "$@"; do [[ " $line " == *" $figure "* ]] || continue 2; done
      return 0
    done < <(grep -F -- "$key" "$run/$report.txt")
    return 1
  }
  check "monthly: the rows' actual attendance 9, 7, 10, 8 and remote 1, awaiting 1" eval \
    'row_has monthly "أمل سعيد الحربي" 9 && row_has monthly "بشرى ناصر العمري" 7 1 && row_has monthly "جود فهد القرني" 10 &&
     row_has monthly "دانة علي الشمري" 8 1'
  check "monthly: the cards say 10 workdays, 34 attended (the column's sum), 2 absences, 01:02 late" \
    row_has monthly 01:02 10 34 2
  check "late: every row carries its arrival, the assembly start printed and the minutes between" eval \
    'row_has late 01/03/2026 07:18 06:50 28 00:28 && row_has late 08/03/2026 06:52 06:50 2 00:02 &&
     row_has late 11/03/2026 07:25 07:20 5 00:05 && row_has late 11/03/2026 07:35 07:20 15 00:15 &&
     row_has late 12/03/2026 07:02 06:50 12 00:12'
  check "late: the day recorded late without an arrival is listed, its arrival and minutes unknown (—)" \
    row_has late 09/03/2026 — 06:50 — —
  check "late: six rows, none counted from the work start" eval \
    '[[ $(grep -cE " (06:50|07:20) " "$run/late.txt") -eq 6 ]] && ! grep -qE " 07:00 " "$run/late.txt"'
  check "individual: the report is for the employee the list shows at the click (بشرى), not the one before" eval \
    'grep -qF "بشرى ناصر العمري" "$run/individual.txt" && ! grep -qF "أمل سعيد الحربي" "$run/individual.txt"'
}

# --- export scenarios (tests/export-scenarios) --------------------------------------------------------------
preview_title='معاينة PDF قبل الحفظ'
start_export() {
  { echo "window.__e2eExportScenario = '$1';"
    cat "$here/export_adapter.js" "$here/../export-scenarios/export-scenarios.js"; } > "$run/scenario.js"
  launch "$app"
}
export_lines() { event_data export | jq -r .; }
said() { export_lines | grep -qxF -- "$1"; }
# The export notices of one request, one JSON per line.
notices() { export_lines | sed -n 's/^REPLY receiveNativePDFStatus //p' | jq -c --arg id "$1" 'select(.requestId == $id)'; }
has_notice() { [[ -n "$(notices "$1" | jq -c "select($2)")" ]]; }
log_last() { tail -n1 "$(appdir)/ExportDiagnostics.log" 2>/dev/null; }
# The last entry of the diagnostics log: its last line that starts with a time, and the lines after it.
log_entry() { awk '/^\[[0-9T:.-]*Z\] / { entry = "" } { entry = entry $0 "\n" } END { printf "%s", entry }' "$(appdir)/ExportDiagnostics.log" 2>/dev/null; }
no_staging() { [[ -z "$(ls -d "$(appdir)"/.pdf-preview-* 2>/dev/null)" ]]; }

scenario_export_save() {
  start_export preview
  check "the start notice: two pages, not done" wait_until "$long" has_notice e2e-1 \
    '.done == false and .level == "info" and .phase == "" and (.message | contains("(2 صفحة)"))'
  check "the preview notice" wait_until "$long" said PREVIEW_SHOWN
  check "it follows the start notice" test "$(notices e2e-1 | jq -r .phase | head -n2 | tr '\n' ' ')" == " preview "
  check "the preview window appears by its title" wait_until "$long" has_window "$preview_title"
  wait_until "$long" page_painted; sleep 0.5; screenshot "$run/preview.png"
  press_return "$(windows_named "$preview_title")"
  check "the export ends" wait_until "$long" said DONE
  check "the saved notice" has_notice e2e-1 '.done == true and .level == "success" and .filename != ""'
  local file; file=$(notices e2e-1 | jq -r 'select(.done) | .filename' | head -n1)
  local pdf="$(appdir)/Reports/$file"
  check "Reports/$file is saved, 0600" test "$(stat -c %a "$pdf" 2>/dev/null)" == 600
  check "two A4 pages" eval '[[ "$(pdfinfo -f 1 -l 9 "$pdf" | grep -c "^Page *[0-9]* size: *595.* x 841.* pts (A4)")" == 2 && "$(pdfinfo "$pdf" | grep "^Pages:")" == *" 2" ]]'
  check "every font is embedded" eval '[[ "$(pdffonts "$pdf" | awk "NR > 2 { print \$(NF - 4) }" | sort -u)" == yes ]]'
  check "its four rows read back as text" eval '[[ "$(pdftotext "$pdf" - | grep -c "موظف")" == 4 && "$(pdftotext "$pdf" - | grep -c "حاضر")" == 4 ]]'
  check "no staging folder is left" no_staging
  check "the log ends with the saved line" eval '[[ "$(log_last)" =~ ^\[[0-9T:.-]*Z\]\ OK\ preview\ saved\ pages=2\ kind=daily$ ]]'
  if export_lines | grep -q '^REPLY receiveExportedFiles '; then
    check "the exported files arrive before the saved notice" eval \
      '[[ "$(export_lines | grep -n "^REPLY receiveExportedFiles " | head -n1 | cut -d: -f1)" -lt "$(export_lines | grep -n "^REPLY receiveNativePDFStatus .*\"level\":\"success\"" | cut -d: -f1)" ]]'
  else
    echo "    skipped: receiveExportedFiles before the saved notice (the managed-report list is not sent in this build: not wired)"
  fi
}

# A second request while the preview is open is refused as busy; closing the main window then is refused
# and the preview comes forward; Escape discards.
scenario_export_busy_close_discard() {
  start_export busy
  check "the preview is shown" wait_until "$long" said PREVIEW_SHOWN
  check "the second request is refused as busy under its own id" has_notice e2e-2 \
    '.done == true and .level == "warn" and (.message | startswith("هناك تقرير يُجهّز حاليًا"))'
  check "the first request is not ended by it" test -z "$(notices e2e-1 | jq -c 'select(.done)')"
  check "the preview window appears" wait_until "$long" has_window "$preview_title"
  local preview main; preview=$(windows_named "$preview_title"); main=$(main_window)
  xdotool windowraise "$main"
  check "the main window is put above the preview" wait_until "$long" above "$main" "$preview"
  "$closer" "$main"
  check "closing the main window is refused with the alert" wait_until "$long" has_window "تقرير PDF قيد الإعداد أو المعاينة"
  sleep 0.3; screenshot "$run/close-refused.png"
  press_return "$(windows_named "تقرير PDF قيد الإعداد أو المعاينة")"
  check "the alert goes" wait_until "$long" no_window "تقرير PDF قيد الإعداد أو المعاينة"
  check "the preview comes forward" wait_until "$long" above "$preview" "$main"
  check "the main window and the process stay" eval 'has_window "$title" && app_alive'
  xdotool windowfocus --sync "$preview" key Escape
  check "Escape ends the export" wait_until "$long" said DONE
  check "with the discard notice" has_notice e2e-1 '.done == true and .level == "info" and .message == "أُلغيت المعاينة دون حفظ تقرير."'
  check "the preview window is gone" wait_until "$long" no_window "$preview_title"
  check "nothing is saved in Reports" test -z "$(ls -A "$(appdir)/Reports")"
  check "no staging folder is left" no_staging
}
# Whether window $1 is above window $2 among the root's children (xwininfo lists the top one first).
above() {
  local order; order=$(xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tr -d ' ')
  local a b; a=$(grep -nx "$(printf '0x%x' "$1")" <<<"$order" | cut -d: -f1); b=$(grep -nx "$(printf '0x%x' "$2")" <<<"$order" | cut -d: -f1)
  [[ -n "$a" && -n "$b" ]] && ((a < b))
}

scenario_export_layout() {
  start_export layout
  check "the export ends" wait_until "$long" said DONE
  check "with the layout failure notice" has_notice e2e-3 '.done == true and .level == "error" and .failureKind == "layout"'
  # The entry carries the worker's diagnostic lines after its first.
  local entry; entry=$(log_entry)
  check "the log's last entry is the failure" eval '[[ "$entry" =~ ^\[[0-9T:.-]*Z\]\ FAILED\ isolated\ PDF:\  ]]'
  check "it names the page, the row and the column" eval \
    '[[ "$entry" =~ PDF_TABLE_CELL_FAILED\ row=2\ column=2 && "$entry" =~ PDF_TABLE_PAGE_FAILED\ kind=daily\ page=2 ]]'
  check "no preview window" no_window "$preview_title"
  check "nothing is saved in Reports and no staging folder is left" eval 'test -z "$(ls -A "$(appdir)/Reports")" && no_staging'
}

# Readiness twice within a minute: both ready, one engine probe (its folder in the private TMPDIR).
scenario_export_readiness() {
  mkdir -p "$run/tmp"
  inotifywait -m -q -e create --format %f "$run/tmp" > "$run/created" 2>/dev/null &
  local watcher=$!
  sleep 0.3  # the watch is set up
  app_env=(TMPDIR="$run/tmp")
  start_export readiness
  check "both answers arrive" wait_until "$long" said DONE
  local id
  for id in ready-1 ready-2; do
    check "$id: one answer, ready" eval "[[ \$(export_lines | sed -n 's/^REPLY receivePDFReadiness //p' | jq -s 'map(select(.requestId == \"$id\")) | length == 1 and all(.ok == true and .message == \"محرك PDF جاهز\")') == true ]]"
  done
  check "the engine probe ran once" test "$(grep -c '^Quorvel-Engine-Probe-' "$run/created")" -eq 1
  kill "$watcher"; wait "$watcher" 2>/dev/null
}

# The harness itself: a dialog that never appears fails its scenario with a screenshot, and the run goes
# on to the next scenario (CTest: EndToEnd.harness, with failed_load after it).
scenario_harness_missing_dialog() {
  start_app "$app" failed_load.js
  check "the page loaded" wait_until "$long" has_event done
  click_button "$(windows_named "نافذة لا تظهر أبدًا")" 1 2
  check "never reached: the click failed the scenario" false
}

# The scenarios in four groups that CTest runs side by side ("@shell", "@office", "@data", "@reports"); no names: all.
shell=(normal_start corrupt_database changed_font missing_logo iframe_messages failed_load close_with_staged_patch
       sigterm_with_staged_patch web_process_killed saved_then_page_stopped confirm services)
office=(office office_entry backup_restore office_reports screens_at_top row_shows purge_under_whole_saves status_removal)
data=(second_start lock_unavailable planted_temporary legacy_bad_data legacy_own_copy legacy_kept_values kept_import restore_crafted page_status import_roads held_import
      backup_in_the_way)
reports=(reports reports_layout reports_unfit_row report_files export_save export_busy_close_discard export_layout export_readiness
         long_name_files)
selected=()
for name in "$@"; do
  case $name in
    @shell) selected+=("${shell[@]}") ;;
    @office) selected+=("${office[@]}") ;;
    @reports) selected+=("${reports[@]}") ;;
    @data) selected+=("${data[@]}") ;;
    *) selected+=("$name") ;;
  esac
done
((${#selected[@]})) || selected=("${shell[@]}" "${office[@]}" "${data[@]}" "${reports[@]}")
for name in "${selected[@]}"; do run_scenario "$name"; done
echo "$passed passed, $failed failed"
((failed == 0))
