# Running Windows programs inside the current check's virtual desktop, and reading what they did:
# exit codes and windows (from e2e/launch.c), debugger output, X window titles, screenshots;
# sending input with xdotool. Every program of a check has an ID naming its files in CHECK_DIR:
#   ID.launch  the launcher's record (see e2e/launch.c)
#   ID.err     Wine's stderr: the debugger output (OutputDebugStringA) among it
# After wait_exit, RUN_EXIT holds the exit code.

# start_program ID SECONDS EXE [ARG...]: starts EXE with ARGs in the desktop (with CHECK_DESKTOP
# empty, on the X screen itself, without a virtual desktop); the launcher ends it when it runs
# longer than SECONDS.
start_program() {
  local id=$1 limit=$2 exe=$3
  shift 3
  local base="$CHECK_DIR/$id" desktop=(explorer "/desktop=$CHECK_DESKTOP,$E2E_SCREEN")
  [ -n "$CHECK_DESKTOP" ] || desktop=()
  rm -f "$base.launch" "$base.err"
  (cd "$CHECK_DIR" && exec "${WINE_ENV[@]}" DISPLAY="$CHECK_DISPLAY" WINEDEBUG="$E2E_WINEDEBUG" \
    wine "${desktop[@]}" \
    "$(winpath "$E2E_HELPERS/launch.exe")" "$(winpath "$base.launch")" $((limit * 1000)) \
    "$(winpath "$exe")" "$@") >"$base.out" 2>"$base.err" &
  CHECK_PIDS+=($!)
  session_track $!
  CHECK_RUNS+=("$id")
  CHECK_LIMITS[$id]=$limit
}

# start_saver ID SECONDS [ARG...]: the program under test.
start_saver() {
  local id=$1 limit=$2
  shift 2
  start_program "$id" "$limit" "$E2E_SAVER" "$@"
}

# exited ID: whether the program has ended.
exited() { grep -q '^exit code=' "$CHECK_DIR/$1.launch" 2>/dev/null; }

# wait_exit ID: waits for the program to end and sets RUN_EXIT; reports a failure and returns 1
# when it had to be ended.
wait_exit() {
  local id=$1 file="$CHECK_DIR/$1.launch"
  local deadline=$((SECONDS + ${CHECK_LIMITS[$1]} + 20))
  RUN_EXIT=
  until exited "$id"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "$id: the launcher did not report an exit"
      return 1
    fi
    sleep 0.05
  done
  RUN_EXIT=$(sed -n 's/^exit code=//p' "$file")
  if grep -q '^timeout' "$file"; then
    check_fail "$id: still running after ${CHECK_LIMITS[$id]} s, ended by the launcher"
    return 1
  fi
  return 0
}

# wait_window ID PATTERN [STATE]: waits until the program shows a window whose record line (see
# e2e/launch.c) contains PATTERN, and sets WINDOW to the first such line. STATE is
# "foreground=1 visible=1" to wait for the window to take the keyboard. Fails when the program
# ends first. (Not in $(...): the failure would not be recorded.)
wait_window() {
  local id=$1 pattern=$2 state=${3:-visible=1} file="$CHECK_DIR/$1.launch"
  local deadline=$((SECONDS + ${CHECK_LIMITS[$1]} + 20))
  WINDOW=
  while :; do
    WINDOW=$(grep -F -- "$pattern" "$file" 2>/dev/null | grep -m1 -- " $state\$")
    [ -n "$WINDOW" ] && return 0
    if exited "$id"; then
      check_fail "$id: ended ($(sed -n 's/^exit //p' "$file")) without a window with $pattern $state"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      check_fail "$id: no window with $pattern $state"
      return 1
    fi
    sleep 0.05
  done
}

# shown_windows ID: the record lines of every window the program showed.
shown_windows() { grep '^window .* visible=1$' "$CHECK_DIR/$1.launch" 2>/dev/null; }

# field LINE NAME: one field of a window record line (class, title and unicode keep their
# escapes).
field() {
  case $2 in
    class | title | unicode) sed -n "s/.* $2=\"\(\([^\"\\\\]\|\\\\.\)*\)\".*/\1/p" <<<"$1" ;;
    *) sed -n "s/.* $2=\([^ ]*\).*/\1/p" <<<"$1" ;;
  esac
}

# window_size LINE: "WIDTHxHEIGHT" of a record line's outer rectangle.
window_size() {
  local l t r b
  IFS=, read -r l t r b <<<"$(field "$1" rect)"
  printf '%dx%d' $((r - l)) $((b - t))
}

# debug_lines ID: the program's debugger output, one escaped line per OutputDebugStringA call.
debug_lines() {
  sed -n 's/^[0-9a-f]*:[a-z]*:debugstr:OutputDebugStringA "\(.*\)"$/\1/p' "$CHECK_DIR/$1.err"
}

# debug_text ID: the same, as UTF-8 text for people to read.
debug_text() {
  local line
  debug_lines "$1" | while IFS= read -r line; do
    printf '%b' "${line//\\\"/\"}" | iconv -f CP932 -t UTF-8 2>/dev/null || printf '%s\n' "$line"
  done
}

# x_windows EXE-NAME: "ID NAME" of each visible X window of a program (X class: its file name),
# Wine's 1x1 input-method windows left out. Names are UTF-8.
x_windows() {
  local w name
  for w in $(DISPLAY="$CHECK_DISPLAY" xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null); do
    name=$(DISPLAY="$CHECK_DISPLAY" xdotool getwindowname "$w" 2>/dev/null)
    [ "$name" = "Default IME" ] || printf '%s %s\n' "$w" "$name"
  done
}

# x_window_names EXE-NAME: the titles of those windows, one a line.
x_window_names() { x_windows "$1" | cut -d' ' -f2-; }

# wait_foreground ID PATTERN: as wait_window, until that window is the foreground window (the
# one keys go to).
wait_foreground() { wait_window "$1" "$2" "foreground=1 visible=1"; }

# send_keys EXE-NAME KEY...: types the keys (xdotool names) into the program's X window. X
# sends keys to the focus window only where the pointer is not over another of its windows, so
# the keys go to the program's window rather than to the desktop's.
send_keys() {
  local exe=$1 win
  shift
  win=$(x_windows "$exe" | head -n1 | cut -d' ' -f1)
  if [ -z "$win" ]; then
    check_fail "no X window of $exe to type into"
    return 1
  fi
  DISPLAY="$CHECK_DISPLAY" timeout 10 xdotool windowfocus --sync "$win" key --delay 50 "$@"
}

# screenshot NAME: the whole screen as CHECK_DIR/NAME.png.
screenshot() {
  local file="$CHECK_DIR/$1.png"
  if DISPLAY="$CHECK_DISPLAY" import -window root "$file" 2>>"$CHECK_DIR/screenshots.log"; then
    check_note "screenshot ${file#"$E2E_ROOT"/}"
  else
    check_fail "screenshot $1 failed"
  fi
}

# start_parent ID WIDTH HEIGHT: a top-level window (e2e/parent.c) to preview in; sets
# PARENT_HWND and PARENT_RECT. stop_parent ID destroys it.
start_parent() {
  local id=$1 file="$CHECK_DIR/$1.hwnd" line deadline
  rm -f "$file" "$CHECK_DIR/$id.stop"
  start_program "$id" 120 "$E2E_HELPERS/parent.exe" "$(winpath "$file")" "$2" "$3" 100 \
    "$(winpath "$CHECK_DIR/$id.stop")"
  on_cleanup stop_parent "$id"
  deadline=$((SECONDS + 30))
  until line=$(grep -m1 '^hwnd=.* rect=.*,.*,.*,' "$file" 2>/dev/null); do
    if [ "$SECONDS" -ge "$deadline" ] || exited "$id"; then
      check_fail "$id: the parent window did not appear"
      return 1
    fi
    sleep 0.05
  done
  PARENT_HWND=$(field " $line" hwnd)
  PARENT_RECT=$(field " $line" rect)
}
stop_parent() { : >"$CHECK_DIR/$1.stop"; }
