#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer + ASan + UBSan), writes the seed corpus,
# replays the kept crash inputs, then fuzzes each target for a bounded time.
# Exits non-zero when any target crashes, leaks, times out or runs out of memory.
#
#   tools/fuzz/run.sh                   15 s per target
#   FUZZ_SECONDS=60 tools/fuzz/run.sh   longer runs
#   tools/fuzz/run.sh --long [MINUTES]  the long run on demand: MINUTES per target (default 5),
#                                       figures appended to build/fuzz/long-runs.txt
#   FUZZ_BUILD_DIR=...                  build and corpus directory (default build/fuzz)
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-15}
long=
if [ "${1:-}" = "--long" ]; then
    long=1
    seconds=$(( ${2:-5} * 60 ))
fi
targets="sbm bmp"

echo "== fuzz: building with $(clang++ --version | head -n 1) in $build"
mkdir -p "$build"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root/tools/fuzz" -B "$build" >"$build/configure.log" 2>&1 ||
        { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" -j8 >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }

rm -rf "$build/seeds"
"$build/fuzz_seeds" "$build/seeds" | sed 's/^/== fuzz: /'
mkdir -p "$build/artifacts"

status=0
for t in $targets; do
    bin="$build/${t}_fuzz"
    corpus="$build/corpus/$t"
    log="$build/$t.log"
    mkdir -p "$corpus"

    # Inputs that once crashed stay as regressions: each must now run clean.
    kept="$root/tools/fuzz/regressions/$t"
    if [ -d "$kept" ] && [ -n "$(ls -A "$kept")" ]; then
        if "$bin" -rss_limit_mb=2048 -malloc_limit_mb=512 "$kept"/* >"$build/$t.regressions.log" 2>&1; then
            echo "== fuzz: $t: $(ls "$kept" | wc -l) kept crash inputs replayed clean"
        else
            echo "== fuzz: $t: a kept crash input fails again:"
            tail -n 30 "$build/$t.regressions.log"
            status=1
            continue
        fi
    fi

    echo "== fuzz: $t: ${seconds} s from $(ls "$build/seeds/$t" | wc -l) seeds" \
         "and $(ls "$corpus" | wc -l) corpus files"
    if "$bin" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
            -malloc_limit_mb=512 -print_final_stats=1 \
            -artifact_prefix="$build/artifacts/$t-" "$corpus" "$build/seeds/$t" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
        ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1)
        line="$t: clean, $runs runs in $seconds s, $cov, $ft, corpus now $(ls "$corpus" | wc -l) files"
        echo "== fuzz: $line"
        [ -n "$long" ] && echo "$(date -u +%FT%TZ) $line" >>"$build/long-runs.txt"
    else
        echo "== fuzz: $t: FAILED; input kept under $build/artifacts/$t-*; log $log:"
        grep -E 'ERROR|SUMMARY|==[0-9]+==|Test unit written' "$log" | head -n 20
        status=1
    fi
done

if [ "$status" -eq 0 ]; then echo "== fuzz: all targets clean"; else echo "== fuzz: FAILED"; fi
exit "$status"
