#!/usr/bin/env bash
# Builds the presets (windows, windows-3d, host, asan, tsan, linux) and runs every test: ctest
# on host, asan and tsan (ThreadSanitizer, for the module streaming thread), each host test
# executable once more as a whole in one process (so no test leans on running alone), the fault
# sweep and the long scenario, the fuzz targets for a bounded time, the resources and the import
# tables of the built .scr files read back, the release packages (tools/package.sh: the Windows
# ZIP and the hack's Debian package) and their checks (tools/check-package.sh), then the
# end-to-end checks of the Windows build under Wine (e2e/run.sh) beside the hack's own on Xvfb
# (e2e/native/run.sh: frames, conventions, sanitizers, the xscreensaver daemon, its restarts
# of the hack).
# Installs what is missing first (tools/install-deps.sh). Every stage runs even when an earlier one failed, unless
# it needs that one's build; the last line sums up all tests, and the exit code is 1 when
# anything failed.
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1
jobs=$(nproc)
logs="$root/build/test-all"
mkdir -p "$logs"

summary=()
passed=0
failed=0
declare -A built=()

# stage NAME COMMAND...: runs one stage, its output shown and kept in build/test-all/NAME.log.
stage() {
  local name=$1 started=$SECONDS rc
  shift
  echo "== $name"
  "$@" 2>&1 | tee "$logs/$name.log"
  rc=${PIPESTATUS[0]}
  echo "== $name: $([ "$rc" -eq 0 ] && echo ok || echo "FAILED ($rc)") in $((SECONDS - started)) s"
  return "$rc"
}

# count NAME RC: adds a test stage's counts, from ctest's or the harness's closing line.
count() {
  local name=$1 rc=$2 log="$logs/$1.log" line p f
  if line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1) &&
    [ -n "$line" ]; then
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    p=$(($(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line") - f))
  elif line=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -n1) && [ -n "$line" ]; then
    p=${line%% passed*}
    f=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
  else
    p=0
    f=1 # no closing line: the stage broke before reporting
  fi
  [ "$rc" -ne 0 ] && [ "$f" -eq 0 ] && f=1
  passed=$((passed + p))
  failed=$((failed + f))
  summary+=("$name: $p passed, $f failed")
}

# broken NAME: a stage that could not run or did not build.
broken() {
  failed=$((failed + 1))
  summary+=("$1: FAILED")
}

build() { cmake --preset "$1" && cmake --build --preset "$1" -j"$jobs"; }

# Left out under ThreadSanitizer: the presenter's two big single-threaded pixel tables. No thread
# runs in them, and they took 90 s of its run; host and asan run them.
tsan_left_out=(FrameScaler.DrawingWhatChangedLeavesTheWindowAsDrawingTheWholeFrame
  FrameUpdates.TheWindowAlwaysShowsTheWholeFrameAndWholePutsComeWhenTheyMust)
left_out() { if [ "$1" = tsan ]; then printf '%s\n' "${tsan_left_out[@]}"; fi; }

# whole PRESET: runs each test executable of the preset once, all its tests in one process (the
# executables side by side, as ctest runs their tests); ends with "N passed, N failed" over the
# tests of all of them.
whole() {
  local exe out rc p f total_p=0 total_f=0 filter dir i=0 exes=()
  filter=$(left_out "$1" | paste -sd:)
  dir=$(mktemp -d)
  for exe in "build/$1"/tests/saver_tests*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    exes+=("$exe")
    { "$exe" ${filter:+--gtest_filter=-$filter} >"$dir/$i.out" 2>&1; echo $? >"$dir/$i.rc"; } &
    i=$((i + 1))
  done
  wait
  for ((i = 0; i < ${#exes[@]}; i++)); do
    exe=${exes[i]}
    out=$(cat "$dir/$i.out")
    rc=$(cat "$dir/$i.rc")
    p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\.$/\1/p' <<<"$out")
    f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below:$/\1/p' <<<"$out")
    p=${p:-0} f=${f:-0}
    if [ -z "$(grep -m1 '^\[==========\] .* ran\.' <<<"$out")" ] || { [ "$rc" -ne 0 ] && [ "$f" -eq 0 ]; }; then
      f=$((f + 1)) # it broke before its summary, or failed after it
    fi
    echo "${exe##*/}: $p passed, $f failed"
    [ "$f" -eq 0 ] || grep -E '^\[  FAILED  \]|Failure|Fatal' <<<"$out" | head -n 40
    total_p=$((total_p + p))
    total_f=$((total_f + f))
  done
  rm -rf "$dir"
  echo "$total_p passed, $total_f failed"
  [ "$total_f" -eq 0 ]
}

stage install-deps tools/install-deps.sh || { echo "test-all: cannot install what the builds need" >&2; exit 1; }

for preset in windows windows-3d host asan tsan linux; do
  if stage "build-$preset" build "$preset"; then
    built[$preset]=1
    summary+=("build-$preset: ok")
  else
    broken "build-$preset"
  fi
done

for preset in host asan tsan; do
  if [ -n "${built[$preset]:-}" ]; then
    exclude=$(left_out "$preset" | sed 's/\./\\./' | paste -sd'|')
    stage "test-$preset" ctest --preset "$preset" -j"$jobs" -LE reliability ${exclude:+-E "^($exclude)\$"}
    count "test-$preset" $?
    stage "whole-$preset" whole "$preset"
    count "whole-$preset" $?
  else
    broken "test-$preset"
    broken "whole-$preset"
  fi
done

# ---- reliability: the fault sweep and the long scenario (ctest label "reliability"), on host
# and asan, as stages of their own so their figures stand apart in the logs.
for preset in host asan; do
  if [ -n "${built[$preset]:-}" ]; then
    stage "reliability-$preset" ctest --preset "$preset" -L reliability -j4 -V
    count "reliability-$preset" $?
  else
    broken "reliability-$preset"
  fi
done
# ---- end of reliability

# The decoders under libFuzzer for a few seconds each; any crash fails the run.
if stage fuzz tools/fuzz/run.sh; then
  passed=$((passed + 1))
  summary+=("fuzz: ok")
else
  broken fuzz
fi

# The resources of the built saver.scr read back and compared with their sources and CMake's
# version (tools/check-resources.sh).
if [ -n "${built[windows]:-}" ]; then
  stage resources tools/check-resources.sh build/windows
  count resources $?
else
  broken resources
fi

# The import table of every built .scr (the shipped one and every variant, of both Windows
# presets) names only DLLs that every Windows from XP to 11 ships (tools/check-imports.sh).
if [ -n "${built[windows]:-}" ] && [ -n "${built[windows-3d]:-}" ]; then
  stage imports tools/check-imports.sh build/windows build/windows-3d
  count imports $?
else
  broken imports
fi

# The release packages in build/dist/ and their checks, the ZIP's saver.scr run under Wine;
# the Debian package is also left in build/linux for the hack's daemon check.
if [ -n "${built[windows]:-}" ] && [ -n "${built[linux]:-}" ] && stage package tools/package.sh; then
  summary+=("package: ok")
  stage package-check tools/check-package.sh
  count package-check $?
else
  broken package
fi

# The hack's checks on real X servers, beside the Windows build's checks under Wine: both
# spend most of their time waiting for what the programs show. The hack's lines
# are shown when the Wine checks are done.
native_pid=""
if [ -n "${built[host]:-}" ]; then
  stage e2e-native e2e/native/run.sh >"$logs/e2e-native.out" 2>&1 &
  native_pid=$!
fi
if [ -n "${built[windows]:-}" ]; then
  stage e2e e2e/run.sh
  count e2e $?
else
  broken e2e
fi
if [ -n "$native_pid" ]; then
  wait "$native_pid"
  rc=$?
  cat "$logs/e2e-native.out"
  count e2e-native $rc
else
  broken e2e-native
fi

echo "== summary"
printf '   %s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
