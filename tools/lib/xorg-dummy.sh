# Xorg with its dummy video driver: an X server with several RandR outputs (monitors), which
# Xvfb cannot give. Sourced by the checks that need more than one monitor.
#
#   xdummy_start DIR WxH COUNT [DEPTH]
#     starts the server with COUNT outputs of WxH side by side, left to right, the first one
#     primary; its configuration and log go to DIR. Sets XDUMMY_DISPLAY (":N") and XDUMMY_PID.
#     Returns 1, saying why on standard error, when the server or the layout did not come up.
#   xdummy_stop
#     ends the server started last.
#
# The server runs as root (through sudo when the caller is not root): the dummy driver needs no
# device, but Xorg's wrapper gives plain users a server only on a console of their own. It reads
# no input device of the machine; xdotool's XTEST devices are all the input it has.

XDUMMY_DISPLAY=
XDUMMY_PID=
XDUMMY_SUDO=()
[ "$(id -u)" -eq 0 ] || XDUMMY_SUDO=(sudo -n)

xdummy_config() {
  local w=$1 h=$2 count=$3 depth=$4
  # Room for every output side by side, in the driver's own memory (kB, 32 bits a pixel).
  local vram=$(((w * count * h * 4) / 1024 + 16384))
  cat <<EOF
Section "ServerFlags"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam $vram
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth $depth
  SubSection "Display"
    Depth $depth
    Virtual $((w * count)) $h
  EndSubSection
EndSection
EOF
}

xdummy_start() {
  local dir=$1 size=$2 count=$3 depth=${4:-24}
  local w=${size%x*} h=${size#*x} fifo="$dir/xorg.displayfd" n i args mode
  mkdir -p "$dir"
  xdummy_config "$w" "$h" "$count" "$depth" >"$dir/xorg.conf"
  rm -f "$fifo"
  mkfifo "$fifo"
  # -displayfd picks a free display number; the log file is the server's own.
  "${XDUMMY_SUDO[@]}" Xorg -noreset -nolisten tcp -novtswitch -sharevts \
    -config "$dir/xorg.conf" -configdir "$dir" -logfile "$dir/xorg.log" \
    -displayfd 3 3>"$fifo" >"$dir/xorg.out" 2>&1 &
  XDUMMY_PID=$!
  if ! read -r -t 20 n <"$fifo"; then
    echo "xorg-dummy: Xorg did not start (see $dir/xorg.log and $dir/xorg.out)" >&2
    xdummy_stop
    return 1
  fi
  XDUMMY_DISPLAY=:$n
  # The driver has sixteen outputs, the first connected; a mode is added to the others, then
  # the layout is set and the screen sized to it.
  mode=${w}x${h}
  args=()
  for ((i = 0; i < count; i++)); do
    [ "$i" -gt 0 ] && DISPLAY=$XDUMMY_DISPLAY xrandr --addmode "DUMMY$i" "$mode" 2>>"$dir/xrandr.log"
    args+=(--output "DUMMY$i" --mode "$mode" --pos "$((i * w))x0")
    [ "$i" -eq 0 ] && args+=(--primary)
  done
  DISPLAY=$XDUMMY_DISPLAY xrandr --fb "$((w * count))x$h" "${args[@]}" 2>>"$dir/xrandr.log"
  # A plain query once more: clients that read the current resources without asking the
  # server to probe (Wine among them) see the layout only after one.
  DISPLAY=$XDUMMY_DISPLAY xrandr >"$dir/xrandr.txt" 2>>"$dir/xrandr.log"
  DISPLAY=$XDUMMY_DISPLAY xrandr --listmonitors >"$dir/monitors.txt" 2>>"$dir/xrandr.log"
  if ! grep -q "^Monitors: $count\$" "$dir/monitors.txt"; then
    echo "xorg-dummy: expected $count monitors, saw: $(head -n1 "$dir/monitors.txt")" >&2
    xdummy_stop
    return 1
  fi
}

xdummy_stop() {
  [ -n "$XDUMMY_PID" ] || return 0
  "${XDUMMY_SUDO[@]}" kill "$XDUMMY_PID" 2>/dev/null
  # sudo forwards the signal to the server and ends with it.
  local i
  for i in $(seq 100); do
    kill -0 "$XDUMMY_PID" 2>/dev/null || break
    sleep 0.05
  done
  wait "$XDUMMY_PID" 2>/dev/null
  XDUMMY_PID=
  XDUMMY_DISPLAY=
}
