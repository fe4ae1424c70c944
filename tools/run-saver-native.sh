#!/usr/bin/env bash
# tools/run-saver.sh --native: builds the hack (preset linux) and runs it in a window of its own,
# as `hanerukao` with no option does. With a display ($DISPLAY) it runs until it ends (Escape, a
# key or button released, the mouse moved, the close button); without one it runs in its own
# Xvfb for RUN_SECONDS seconds, writes a screenshot a second to build/run-saver-native/, then
# presses Escape.
set -u -o pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT" || exit 1
RUN_SECONDS=${RUN_SECONDS:-6}
out="$ROOT/build/run-saver-native"
mkdir -p build
{ cmake --preset linux && cmake --build --preset linux -j"$(nproc)"; } >build/run-saver-native-build.log 2>&1 ||
  { cat build/run-saver-native-build.log; exit 1; }
hack="$ROOT/build/linux/hack/hanerukao"

if [ -n "${DISPLAY:-}" ]; then
  echo "run-saver: running hanerukao in a window on $DISPLAY; Escape, a key or the mouse ends it"
  "$hack" -verbose
  rc=$?
  echo "run-saver: hanerukao exited with code $rc"
  exit "$rc"
fi

rm -rf "$out"
mkdir -p "$out"
fifo="$out/displayfd"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 10 n <"$fifo" || { echo "run-saver: Xvfb did not start (see $out/xvfb.log)" >&2; exit 1; }
export DISPLAY=:$n
echo "run-saver: no display; running hanerukao in Xvfb $DISPLAY for $RUN_SECONDS s"
"$hack" -verbose >"$out/hanerukao.out" 2>"$out/hanerukao.err" &
pid=$!
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name '^hanerukao$' 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "run-saver: hanerukao showed no window" >&2; kill "$pid"; exit 1; }
for i in $(seq "$RUN_SECONDS"); do
  sleep 1
  import -window "$win" "$out/shot-$i.png" 2>>"$out/screenshots.log"
done
# As a user ends it: the pointer into its window (a first position, no movement yet), Escape.
xdotool mousemove --window "$win" 100 100 key Escape
wait "$pid"
rc=$?
echo "run-saver: the program's output:"
sed 's/^/  /' "$out/hanerukao.err"
echo "run-saver: hanerukao exited with code $rc"
echo "run-saver: screenshots in ${out#"$ROOT"/}/: $(cd "$out" && ls shot-*.png | sort -V | tr '\n' ' ')"
[ "$rc" -eq 0 ]
