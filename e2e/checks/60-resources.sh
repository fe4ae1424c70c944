# The .scr as Windows reads it without running it (e2e/resources.c): the name the screen saver
# settings list (string 1, as CP932 through LoadStringA), the version information through the
# version API, and the manifest as an activation context: DPI-aware, run as the invoker.

e2e_check resources.read_back check_resources "跳ねる顔" "跳ねる顔 スクリーン セーバー"

# resource_value NAME: the helper's NAME= line, its bytes escaped as cp932_escaped's.
resource_value() {
  local bytes
  bytes=$(sed -n "s/^$1=//p" "$CHECK_DIR/resources.txt" | head -n1 | tr -d '\n' | od -An -v -tu1)
  # shellcheck disable=SC2086  # one word per byte
  escape_bytes $bytes
}

# expect_resource NAME TEXT: the helper saw NAME as the CP932 bytes of the UTF-8 TEXT.
expect_resource() { expect_eq "$1 (CP932)" "$(cp932_escaped "$2")" "$(resource_value "$1")"; }

check_resources() {
  local name=$1 description=$2 cmake_version version major minor patch tweak
  [ -f "$E2E_HELPERS/resources.exe" ] || { check_fail "no $E2E_HELPERS/resources.exe"; return 1; }
  cmake_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$E2E_BUILD/CMakeCache.txt" 2>/dev/null)
  [ -n "$cmake_version" ] || { check_fail "no project version in $E2E_BUILD/CMakeCache.txt"; return 1; }
  IFS=. read -r major minor patch tweak <<<"$cmake_version"
  version="$major.${minor:-0}.${patch:-0}.${tweak:-0}"

  start_program resources 30 "$E2E_HELPERS/resources.exe" "$(winpath "$CHECK_DIR/resources.txt")" \
    "$(winpath "$E2E_SAVER")"
  wait_exit resources || return
  expect_eq "exit code" 0 "$RUN_EXIT"
  expect_eq "errors" "" "$(grep '^error' "$CHECK_DIR/resources.txt" | paste -sd'|')"
  expect_eq "ANSI code page" 932 "$(resource_value acp)"
  expect_resource string1 "$name"
  expect_eq "file version (CMake's)" "$version" "$(resource_value fileversion)"
  expect_eq "product version (CMake's)" "$version" "$(resource_value productversion)"
  expect_eq "translation (Japanese, code page 932)" "0411 03a4" "$(resource_value translation)"
  expect_resource FileDescription "$description"
  expect_resource ProductName "$name"
  expect_resource OriginalFilename saver.scr
  expect_resource FileVersion "$cmake_version"
  expect_resource ProductVersion "$cmake_version"
  expect_eq "dpiAware" true "$(resource_value dpiAware)"
  expect_eq "requested execution level (1: as invoker)" "1 uiaccess=0" "$(resource_value runlevel)"
}
