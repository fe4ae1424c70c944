# Switches that end the program at once, silently: configuration (/c, /c:HWND), password
# change (/a), no switch at all, and a switch without its '/' or '-'.

e2e_check quiet.config check_quiet_exit /c
e2e_check quiet.config_hwnd check_quiet_exit /c:1234
e2e_check quiet.password check_quiet_exit /a
e2e_check quiet.no_switch check_quiet_exit
e2e_check quiet.no_prefix check_quiet_exit s

# check_quiet_exit ARG...: the saver started with ARGs exits with 0 and shows nothing.
check_quiet_exit() {
  start_saver saver 10 "$@"
  wait_exit saver && expect_eq "exit code" 0 "$RUN_EXIT"
  expect_no_window saver
}
