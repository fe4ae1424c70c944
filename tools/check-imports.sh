#!/usr/bin/env bash
# Reads the import table of every built .scr back (objdump -p) and checks that it names only
# DLLs every Windows from XP to 11 ships. d3drm.dll is not one of them (Windows dropped
# Retained Mode with Vista): a program importing it does not start there, so the 3D build loads
# it at run time instead. Nor may kernel32.dll be asked for functions that XP's lacks and that
# the mingw-w64 runtimes are known to call (winpthreads' GetTickCount64, the slim locks and
# condition variables of libstdc++'s posix thread model): the XP loader refuses those too.
# Usage: tools/check-imports.sh [BUILD_DIR...]   (default build/windows build/windows-3d)
# Ends with "N passed, N failed"; exits with 1 when a check failed, 2 when it cannot run.
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build/windows" "$root/build/windows-3d"

ALLOWED=" ddraw.dll dsound.dll winmm.dll ole32.dll gdi32.dll user32.dll kernel32.dll msvcrt.dll "
NOT_ON_XP=" GetTickCount64 InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared
  ReleaseSRWLockExclusive ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize
  InitOnceComplete GetSystemTimePreciseAsFileTime CreateEventExA CreateEventExW "
NOT_ON_XP=" $(tr -s ' \n' '  ' <<<"$NOT_ON_XP") "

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
    # Function names as objdump lists them under each DLL: "<vma> <hint> <name>" rows.
    functions=$("$objdump" -p "$scr" | awk '/^[[:space:]]*DLL Name:/ { dll = tolower($3) }
      dll == "kernel32.dll" && NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print $3 }')
    for fn in $functions; do
      [[ $NOT_ON_XP == *" $fn "* ]] && other+=" kernel32.dll!$fn"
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
