# Sound: with no sound device at all the start ends at DirectSound with its message box, and
# nothing is ever flipped; the run's other checks play into ALSA's null device. The box is a
# Unicode one: on a Japanese Windows its texts read as before, also to a program that asks for
# them in the ANSI code page (932); on an English one (1252, Wine's code page for the C locale)
# they read the same Japanese, where an ANSI box would show its bytes as Western characters.

e2e_check sound.no_device check_no_sound_device ja
e2e_check sound.no_device_english check_no_sound_device en

# Wine with every audio driver switched off, for one program: there is no device to make.
NO_SOUND_DLLS="mscoree,mshtml=;winemenubuilder.exe=d;winealsa.drv,winepulse.drv,wineoss.drv=d"

# check_no_sound_device ja|en: the box in a Japanese or an English locale.
check_no_sound_device() {
  local E2E_WINEDEBUG="$E2E_WINEDEBUG,+ddraw"
  local WINE_ENV=("${WINE_ENV[@]}" WINEDLLOVERRIDES="$NO_SOUND_DLLS")
  local caption="メッセージ" message="DirectSoundの構築に失敗しました。" codepage=932 box text
  if [ "$1" = en ]; then
    WINE_ENV+=(LC_ALL=C.UTF-8 LANG=C.UTF-8)
    codepage=1252
  fi
  start_saver saver 60 /s
  wait_window saver 'class="#32770"' || return
  expect_eq "ANSI code page" "$codepage" "$(sed -n 's/^codepage ansi=//p' "$CHECK_DIR/saver.launch")"
  box=$(field "$WINDOW" hwnd)
  # The box's text is its static control's.
  text=$(grep -F "parent=$box " "$CHECK_DIR/saver.launch" | grep -F 'class="Static"' |
    grep -vF 'unicode=""' | head -n1)
  if [ "$1" = ja ]; then
    expect_eq "box caption" "$(cp932_escaped "$caption")" "$(field "$WINDOW" title)"
    expect_eq "box text" "$(cp932_escaped "$message")" "$(field "$text" title)"
  fi
  expect_eq "box caption in Unicode" "$(utf8_escaped "$caption")" "$(field "$WINDOW" unicode)"
  expect_eq "box text in Unicode" "$(utf8_escaped "$message")" "$(field "$text" unicode)"
  sleep 1
  screenshot box
  expect_running saver
  # Found by its X window's title, which Wine sets from the Unicode caption.
  dismiss_box "$caption" || return
  wait_exit saver || return
  expect_eq "exit code after the box" 0 "$RUN_EXIT"
  expect_eq "flips" 0 "$(ddraw_calls saver ddraw_surface1_Flip | grep -c .)"
}

# dismiss_box CAPTION: presses Return in the message box with that caption (UTF-8).
dismiss_box() {
  local win name
  for win in $(DISPLAY="$CHECK_DISPLAY" xdotool search --onlyvisible --classname '^saver.scr$' 2>/dev/null); do
    name=$(DISPLAY="$CHECK_DISPLAY" xdotool getwindowname "$win" 2>/dev/null)
    if [ "$name" = "$1" ]; then
      DISPLAY="$CHECK_DISPLAY" timeout 10 xdotool windowfocus --sync "$win" key Return
      return
    fi
  done
  check_fail "no X window \"$1\" of saver.scr"
  return 1
}

e2e_check sound.capture_tone check_capture_tone
e2e_check sound.module_stream check_module_stream

# capture_home NAME: a HOME whose ALSA default device writes what is played to NAME.wav in the
# check's folder (through a null device: it takes the data at once, not in real time).
capture_home() {
  local home="$CHECK_DIR/home-$1"
  mkdir -p "$home"
  rm -f "$CHECK_DIR/$1.wav"
  cat >"$home/.asoundrc" <<ASOUND
pcm.!default { type file slave.pcm "null" file "$CHECK_DIR/$1.wav" format "wav" }
ctl.!default { type hw card 0 }
ASOUND
  printf '%s' "$home"
}

# run_modstream ID SECONDS ARG...: the stream test program; its log is CHECK_DIR/ID.log.
run_modstream() {
  local id=$1 limit=$2
  shift 2
  start_program "$id" "$limit" "$E2E_HELPERS/modstream.exe" "$@" "$(winpath "$CHECK_DIR/$id.log")"
  wait_exit "$id"
}

check_capture_tone() {
  local WINE_ENV=("${WINE_ENV[@]}" HOME="$(capture_home tone)")
  run_modstream tone 30 tone || return
  expect_eq "tone exit code" 0 "$RUN_EXIT"
  run_modstream analyse 30 analyse "$(winpath "$CHECK_DIR/tone.wav")"
  check_note "$(tail -n 3 "$CHECK_DIR/analyse.log" | paste -sd'|')"
  expect_eq "analysis exit code" 0 "$RUN_EXIT"
}

check_module_stream() {
  local WINE_ENV=("${WINE_ENV[@]}" HOME="$(capture_home stream)")
  run_modstream stream 60 stream || return
  check_note "$(grep -E '^(restart|position|done order)' "$CHECK_DIR/stream.log" | paste -sd'|')"
  expect_eq "stream exit code" 0 "$RUN_EXIT"
  run_modstream analyse 30 analyse "$(winpath "$CHECK_DIR/stream.wav")"
  check_note "$(tail -n 2 "$CHECK_DIR/analyse.log" | paste -sd'|')"
  expect_eq "analysis exit code" 0 "$RUN_EXIT"
}

e2e_check sound.mci_movie check_mci_movie

# A movie of the program's own making under the alias MOVIE: the end of its play command reaches
# OnMciNotify, Wine then says the movie is stopped, and CloseMovie closes it.
check_mci_movie() {
  start_program movie 40 "$E2E_HELPERS/mcimovie.exe" "$(winpath "$CHECK_DIR")" \
    "$(winpath "$CHECK_DIR/movie.log")"
  wait_exit movie || return
  check_note "$(grep -E '^(nothing open|MM_MCINOTIFY|status|after|notified)' "$CHECK_DIR/movie.log" | paste -sd'|')"
  expect_eq "movie exit code" 0 "$RUN_EXIT"
}
