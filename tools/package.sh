#!/usr/bin/env bash
# Makes the release packages in build/dist/, with CPack's generators:
#   NAME-VERSION-win32.zip      the Windows download (preset windows, `cpack -G ZIP`):
#                               saver.scr, README.txt (Japanese, CP932) and README-en.txt
#   NAME_VERSION_ARCH.deb       the XScreenSaver hack (preset linux, `cpack -G DEB`)
#   SHA256SUMS                  of both, by bare file name (`cd build/dist && sha256sum -c SHA256SUMS`)
# NAME and VERSION come from project() in CMakeLists.txt. Without a configure preset "linux"
# there is no hack to package: the Debian package is left out, saying so.
# Installs what is missing first (tools/install-deps.sh). tools/check-package.sh checks the result.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)} # JOBS=N builds with N jobs
dist=build/dist

tools/install-deps.sh

# has_preset NAME: CMakePresets.json has a configure and a build preset of that name.
has_preset() {
  cmake --list-presets=configure 2>/dev/null | grep -q "^ *\"$1\"" &&
    cmake --list-presets=build 2>/dev/null | grep -q "^ *\"$1\""
}

# cpack_in DIR GENERATOR: runs CPack in the build tree DIR; prints the path of the package.
cpack_in() {
  local log out
  log=$(cd "$1" && cpack -G "$2" 2>&1) || { echo "$log" >&2; return 1; }
  echo "$log" >&2
  out=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log")
  [ -n "$out" ] && [ -f "$out" ] || { echo "package: CPack named no $2 package" >&2; return 1; }
  echo "$out"
}

rm -rf "$dist"
mkdir -p "$dist"
made=()

cmake --preset windows
cmake --build --preset windows -j"$jobs"
zip=$(cpack_in build/windows ZIP)
cp "$zip" "$dist/"
made+=("${zip##*/}")

if has_preset linux; then
  cmake --preset linux
  cmake --build --preset linux -j"$jobs"
  deb=$(cpack_in build/linux DEB)
  cp "$deb" "$dist/"
  made+=("${deb##*/}")
else
  echo "package: no CMake preset \"linux\" (the native XScreenSaver hack) in this tree:" \
    "no Debian package made" >&2
fi

(cd "$dist" && sha256sum -- "${made[@]}" >SHA256SUMS)
echo "package: in $dist/:"
(cd "$dist" && ls -l -- "${made[@]}" SHA256SUMS)
