# The harness itself: a Japanese text must reach the debugger output and the window titles as
# the CP932 bytes it was given, or no later check can compare texts.

e2e_check harness.texts check_harness_texts "画面のテスト"

check_harness_texts() {
  local text=$1
  start_program say 30 "$E2E_HELPERS/say.exe" "$text"
  wait_window say 'class="E2E Say"' || return
  expect_eq "window title (CP932)" "$(cp932_escaped "$text")" "$(field "$WINDOW" title)"
  expect_eq "X window title" "$text" "$(x_window_names say.exe)"
  wait_foreground say 'class="E2E Say"' || return
  send_keys say.exe Escape
  wait_exit say || return
  expect_eq "exit code" 0 "$RUN_EXIT"
  expect_debug_output say "$text"$'\n'
}
