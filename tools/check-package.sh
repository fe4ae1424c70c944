#!/usr/bin/env bash
# Checks the release packages that tools/package.sh wrote:
# - the Windows ZIP holds exactly saver.scr, README.txt and README-en.txt; its saver.scr is the
#   build's, byte for byte; README.txt is CP932 and README-en.txt UTF-8 (with a byte-order
#   mark), both with CRLF on every line, both the committed package/*.in with the version filled
#   in, both quoting the saver's two messages as the code has them;
# - SHA256SUMS names exactly the packages and verifies with sha256sum -c;
# - the Debian package has the project's name, version and the machine's architecture,
#   `dpkg -i` puts the hack and its .xml where XScreenSaver looks, `dpkg -r` takes them away
#   (a hack that was installed before is installed again from this package afterwards);
# - the saver.scr taken out of the ZIP runs /s under Wine (the e2e check main.slash_s).
# Without a CMake preset "linux" (the native hack) there is no Debian package; its checks are
# skipped, saying so.
# Usage: tools/check-package.sh [DIST_DIR]   (default build/dist; the windows build in
# build/windows). Ends with "N passed, N failed"; exits with 1 when a check failed, 2 when it
# cannot run. Uses sudo for dpkg when not run as root.
set -u -o pipefail
export LC_ALL=C
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dist=$(realpath -m "${1:-$root/build/dist}")
build=$root/build/windows

cannot() { echo "check-package: $*" >&2; exit 2; }
for tool in unzip iconv sha256sum cmp xmllint dpkg dpkg-deb dpkg-query; do
  command -v "$tool" >/dev/null || cannot "$tool missing (tools/install-deps.sh)"
done
name=$(sed -n 's/^CMAKE_PROJECT_NAME:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)
[ -n "$name" ] && [ -n "$version" ] || cannot "no project name and version in $build/CMakeCache.txt"
zip=$dist/$name-$version-win32.zip
[ -f "$zip" ] || cannot "no $zip (run tools/package.sh)"

SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)
as_root() { "${SUDO[@]}" "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/check-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=tools/lib/expect.sh
source "$root/tools/lib/expect.sh"
same() { cmp -s "$1" "$2" && echo same || echo differs; }

# has_preset NAME: CMakePresets.json has a configure and a build preset of that name.
has_preset() {
  (cd "$root" && cmake --list-presets=configure 2>/dev/null | grep -q "^ *\"$1\"" &&
    cmake --list-presets=build 2>/dev/null | grep -q "^ *\"$1\"")
}

# line_ends FILE: "N lines, all CRLF" when every line ends in CR LF (the last one too) and no
# CR stands elsewhere; otherwise the counts that say what is wrong.
line_ends() {
  local lf cr crlf last
  lf=$(tr -cd '\n' <"$1" | wc -c)
  cr=$(tr -cd '\r' <"$1" | wc -c)
  crlf=$(grep -ac $'\r$' "$1")
  last=$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')
  if [ "$lf" -gt 0 ] && [ "$cr" -eq "$lf" ] && [ "$crlf" -eq "$lf" ] && [ "$last" = 0d0a ]; then
    echo "$lf lines, all CRLF"
  else
    echo "$lf LF, $cr CR, $crlf lines ending in CR, ending in $last"
  fi
}

# ---- the ZIP
echo "check-package: ${zip#"$root"/}"
expect_eq "ZIP entries" "README-en.txt README.txt saver.scr" "$(unzip -Z1 "$zip" | sort | tr '\n' ' ' | sed 's/ $//')"
unzip -q "$zip" -d "$work/zip" || cannot "cannot unpack $zip"
expect_eq "saver.scr as build/windows/saver.scr" same "$(same "$work/zip/saver.scr" "$build/saver.scr")"

# The read-mes' text as it should read: the committed source with the version in it.
sed "s/@PROJECT_VERSION@/$version/g" "$root/package/README.txt.in" >"$work/ja.want"
sed "s/@PROJECT_VERSION@/$version/g" "$root/package/README-en.txt.in" >"$work/en.want"

ja=$work/zip/README.txt
expect_eq "README.txt decodes as CP932" ok "$(iconv -f CP932 -t UTF-8 "$ja" >"$work/ja.utf8" && echo ok)"
expect_eq "README.txt line ends" "$(wc -l <"$work/ja.want") lines, all CRLF" "$(line_ends "$ja")"
expect_eq "README.txt as package/README.txt.in" same "$(tr -d '\r' <"$work/ja.utf8" | same - "$work/ja.want")"
expect_eq "README.txt names version $version" 1 "$(grep -cF "バージョン $version" "$work/ja.utf8")"

en=$work/zip/README-en.txt
expect_eq "README-en.txt byte-order mark" efbbbf "$(head -c 3 "$en" | od -An -tx1 | tr -d ' ')"
tail -c +4 "$en" >"$work/en.body"
expect_eq "README-en.txt decodes as UTF-8" ok "$(iconv -f UTF-8 -t UTF-8 "$work/en.body" >/dev/null && echo ok)"
expect_eq "README-en.txt line ends" "$(wc -l <"$work/en.want") lines, all CRLF" "$(line_ends "$en")"
expect_eq "README-en.txt as package/README-en.txt.in" same "$(tr -d '\r' <"$work/en.body" | same - "$work/en.want")"
expect_eq "README-en.txt names version $version" 1 "$(grep -cF "version $version" "$work/en.body")"

# The two messages the read-mes explain, quoted as the code shows them.
for message in "sound/cdsound.cpp DirectSoundの構築" "display/cddraw.cpp ディスプレイモードが"; do
  source=${message%% *}
  text=$(grep -o "ShowMessage(\"${message#* }[^\"]*\")" "$root/$source" | head -n1 | sed 's/^ShowMessage("//; s/")$//')
  expect_eq "message of $source in README.txt" "「$text」" \
    "$(grep -oF "「$text」" "$work/ja.utf8" | head -n1 || true)"
  expect_eq "message of $source in README-en.txt" "\"$text\"" \
    "$(grep -oF "\"$text\"" "$work/en.body" | head -n1 || true)"
done

# ---- SHA256SUMS
sums=$dist/SHA256SUMS
packages=$(cd "$dist" && ls -1 -- *.zip *.deb 2>/dev/null | sort | tr '\n' ' ')
expect_eq "SHA256SUMS names the packages" "$packages" \
  "$(awk '{ print $2 }' "$sums" 2>/dev/null | sort | tr '\n' ' ')"
expect_eq "sha256sum -c SHA256SUMS" ok "$(cd "$dist" && sha256sum --strict -c SHA256SUMS >&2 && echo ok)"

# ---- the Debian package
hack_dir=/usr/libexec/xscreensaver
config_dir=/usr/share/xscreensaver/config
debs=("$dist"/*.deb)
if [ ! -f "${debs[0]}" ]; then
  if has_preset linux; then
    expect_eq "Debian package in ${dist#"$root"/}" "one .deb" "none"
  else
    echo "SKIP  the Debian package: no CMake preset \"linux\" (the native hack) in this tree, so" \
      "tools/package.sh made none"
  fi
else
  deb=${debs[0]}
  hack=$hack_dir/$name
  config=$config_dir/$name.xml
  expect_eq "Debian packages" 1 "${#debs[@]}"
  expect_eq "Debian package file" "${name}_${version}_$(dpkg --print-architecture).deb" "${deb##*/}"
  expect_eq "Package" "$name" "$(dpkg-deb -f "$deb" Package)"
  expect_eq "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
  for f in "$hack" "$config"; do
    expect_eq "in the package" ".$f" "$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -xF ".$f")"
  done

  before=$(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null)
  [ "$before" = "ii " ] && echo "NOTE  $name is installed already: the check installs over it and reinstalls it at the end"
  expect_eq "dpkg -i" ok "$(as_root dpkg -i "$deb" >&2 && echo ok)"
  expect_eq "status after dpkg -i" "ii " "$(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null)"
  expect_eq "the hack, executable" "$hack" "$([ -x "$hack" ] && [ -f "$hack" ] && echo "$hack")"
  expect_eq "every library of the hack found" "" "$(ldd "$hack" 2>&1 | grep 'not found')"
  expect_eq "its configuration, well formed" ok "$(xmllint --noout "$config" && echo ok)"
  expect_eq "the configuration's screensaver name" "$name" \
    "$(xmllint --xpath 'string(/screensaver/@name)' "$config" 2>&1)"
  # Where XScreenSaver's own hacks and their settings sit, when it is installed here.
  xss=()
  for p in xscreensaver xscreensaver-data; do
    [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" = "ii " ] && xss+=("$p")
  done
  if [ ${#xss[@]} -gt 0 ]; then
    files=$(dpkg -L "${xss[@]}")
    expect_eq "${xss[*]}: hacks in $hack_dir" yes "$(grep -q "^$hack_dir/." <<<"$files" && echo yes)"
    expect_eq "${xss[*]}: settings in $config_dir" yes \
      "$(grep -q "^$config_dir/.*\.xml$" <<<"$files" && echo yes)"
  fi
  expect_eq "dpkg -r" ok "$(as_root dpkg -r "$name" >&2 && echo ok)"
  expect_eq "status after dpkg -r" "not installed" \
    "$(dpkg-query -W -f='${db:Status-Abbrev}' "$name" 2>/dev/null | grep -q '^ii' && echo installed || echo "not installed")"
  for f in "$hack" "$config"; do
    expect_eq "after dpkg -r" "no $f" "$([ -e "$f" ] && echo "still $f" || echo "no $f")"
  done
  if [ "$before" = "ii " ]; then
    as_root dpkg -i "$deb" >/dev/null && echo "NOTE  $name installed again from ${deb##*/}"
  fi
fi

# ---- the packaged saver.scr under Wine
echo "check-package: e2e/run.sh main.slash_s with the saver.scr out of the ZIP"
"$root/e2e/run.sh" --build "$build" --saver "$work/zip/saver.scr" --out "$root/build/e2e-package" \
  main.slash_s 2>&1 | sed 's/^/      /'
expect_eq "saver.scr from the ZIP runs /s under Wine (main.slash_s)" 0 "${PIPESTATUS[0]}"

expect_summary
