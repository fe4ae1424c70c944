#!/usr/bin/env bash
# Installs what the builds and checks need on Debian 12: compilers, test libraries, the mingw
# cross toolchain, 32-bit Wine, X servers (Xvfb, and Xorg's dummy driver for several monitors) and
# their tools, Xlib and XScreenSaver for the hack,
# and the ja_JP.UTF-8 locale.
# Does nothing (quickly) when everything is there. Uses sudo when not run as root.
set -euo pipefail

PACKAGES=(
  g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev          # host build and tests
  zlib1g-dev libpng-dev                                              # the headless runner's PNGs
  clang libclang-rt-14-dev                                           # fuzzers
  g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686      # Windows build
  wine wine32:i386                                                   # running it
  libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386                 # its OpenGL renderer (3D)
  xvfb xauth xdotool imagemagick x11-utils                           # screen, input, screenshots
  locales                                                            # ja_JP.UTF-8 for CP932 texts
  icoutils libxml2-utils                                             # saver.scr's resources read back
  unzip                                                              # the Windows ZIP read back
  python3 gnuplot-nox valgrind                                       # tools/bench.sh: figures, plot, instruction counts
  libx11-dev libxext-dev libxrender-dev dpkg-dev                     # the hack: Xlib, MIT-SHM, RENDER, its Debian package
  xscreensaver                                                       # the daemon that runs it, in the checks
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils       # several monitors: Xorg's dummy driver, xrandr
  libxrandr2:i386 libxinerama1:i386 libxrender1:i386                 # and Wine's view of them (RandR)
)
LOCALE=ja_JP.UTF-8

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: not root and no sudo" >&2; exit 1; }
  SUDO=(sudo)
fi
as_root() { "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive "$@"; }

installed() { [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]; }
have_locale() { locale -a 2>/dev/null | grep -qixE 'ja_JP\.utf-?8'; }

missing=()
for p in "${PACKAGES[@]}"; do installed "$p" || missing+=("$p"); done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -q
  as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! have_locale; then
  echo "install-deps: generating $LOCALE"
  if grep -qE "^#? *$LOCALE UTF-8" /etc/locale.gen 2>/dev/null; then
    as_root sed -i -E "s/^# *($LOCALE UTF-8)/\1/" /etc/locale.gen
  else
    echo "$LOCALE UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  fi
  as_root locale-gen
  have_locale || { echo "install-deps: $LOCALE still missing" >&2; exit 1; }
fi
