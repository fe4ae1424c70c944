#!/usr/bin/env bash
# Reads the import table of every built .scr back (objdump -p) and checks that it names only
# DLLs every Windows from XP to 11 ships. d3drm.dll is not one of them (Windows dropped
# Retained Mode with Vista): a program importing it does not start there, so the 3D build loads
# it at run time instead.
# Usage: tools/check-imports.sh [BUILD_DIR...]   (default build/windows build/windows-3d)
# Ends with "N passed, N failed"; exits with 1 when a check failed, 2 when it cannot run.
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build/windows" "$root/build/windows-3d"

ALLOWED=" ddraw.dll dsound.dll winmm.dll ole32.dll gdi32.dll user32.dll kernel32.dll msvcrt.dll "

objdump=$(command -v i686-w64-mingw32-objdump || command -v objdump) ||
  { echo "check-imports: no objdump (tools/install-deps.sh)" >&2; exit 2; }

passed=0
failed=0
for build in "$@"; do
  shopt -s nullglob
  programs=("$build"/*.scr)
  shopt -u nullglob
  if [ ${#programs[@]} -eq 0 ]; then
    echo "check-imports: no .scr in $build (build its preset)" >&2
    exit 2
  fi
  for scr in "${programs[@]}"; do
    name=${scr#"$root"/}
    dlls=$("$objdump" -p "$scr" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    if [ -z "$dlls" ]; then
      failed=$((failed + 1))
      echo "FAIL  $name: no import table read"
      continue
    fi
    other=""
    for dll in $dlls; do
      [[ $ALLOWED == *" $dll "* ]] || other+=" $dll"
    done
    if [ -z "$other" ]; then
      passed=$((passed + 1))
      echo "PASS  $name: $(paste -sd' ' <<<"$dlls")"
    else
      failed=$((failed + 1))
      echo "FAIL  $name imports$other (all: $(paste -sd' ' <<<"$dlls"))"
    fi
  done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
