# The preview, /p HWND: a child window inside the given window, for as long as that window lives.

PARENT_SIZE=(333 222) # an outer size no default could produce by chance

e2e_check preview.child check_preview
e2e_check preview.no_handle check_quiet_exit /p
# Window handles are even numbers, on Windows as under Wine.
e2e_check preview.not_a_window check_quiet_exit /p 12345

check_preview() {
  local l t r b
  start_parent parent "${PARENT_SIZE[@]}" || return
  IFS=, read -r l t r b <<<"$PARENT_RECT"
  check_note "parent $PARENT_HWND $((r - l))x$((b - t))"
  start_saver saver 60 /p "$PARENT_HWND"
  wait_window saver 'class="Class Korvane"' || return
  expect_eq "title" "Screen Saver Prview" "$(field "$WINDOW" title)"
  expect_eq "parent" "$PARENT_HWND" "$(field "$WINDOW" parent)"
  expect_bits "style" "$(field "$WINDOW" style)" $((WS_CHILD | WS_VISIBLE)) $((WS_POPUP | WS_FRAMES))
  expect_eq "size" "$((r - l))x$((b - t))" "$(window_size "$WINDOW")"
  sleep 1
  screenshot preview
  expect_running saver
  stop_parent parent
  wait_exit saver || return
  expect_eq "exit code after the parent went" 0 "$RUN_EXIT"
}
