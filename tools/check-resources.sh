#!/usr/bin/env bash
# Reads the resources back out of the built saver.scr (wrestool) and checks them against their
# sources: string 1 (the name the screen saver settings list) as UTF-16, the version numbers as
# CMake's project(VERSION), the version texts, and the manifest as committed and well formed.
# Usage: tools/check-resources.sh [BUILD_DIR]   (default build/windows)
# Ends with "N passed, N failed"; exits with 1 when a check failed, 2 when it cannot run.
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/windows}
scr=$build/saver.scr

NAME="跳ねる顔"
DESCRIPTION="跳ねる顔 スクリーン セーバー"
LANG_JAPANESE=1041
STRINGS_BLOCK=041103A4 # Japanese, code page 932
TRANSLATION=1104a403   # the same as two little-endian words

for tool in wrestool xmllint iconv od; do
  command -v "$tool" >/dev/null || { echo "check-resources: $tool missing (tools/install-deps.sh)" >&2; exit 2; }
done
[ -f "$scr" ] || { echo "check-resources: no $scr (build the windows preset)" >&2; exit 2; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null)
[ -n "$version" ] || { echo "check-resources: no project version in $build/CMakeCache.txt" >&2; exit 2; }

# shellcheck source=tools/lib/expect.sh
source "$root/tools/lib/expect.sh"

hex() { od -An -v -tx1 | tr -d ' \n'; }
utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | hex; }
resource() { wrestool -x --raw "$@" "$scr"; }
# listed TYPE: "name language" of each resource of that type.
listed() { wrestool -l "$scr" | sed -n "s/^--type=$1 --name=\([^ ]*\) --language=\([0-9]*\).*/\1 \2/p" | tr '\n' ';'; }

# One string table, block 1 (strings 0-15) in Japanese; string 1 its second entry, the others
# empty: 16 counted UTF-16 strings.
expect_eq "string tables (name language)" "1 $LANG_JAPANESE;" "$(listed 6)"
name_hex=$(utf16_hex "$NAME")
printf -v want '0000%02x%02x%s%s' $((${#name_hex} / 4 % 256)) $((${#name_hex} / 4 / 256)) "$name_hex" \
  "$(printf '0000%.0s' {1..14})"
expect_eq "string block 1 (UTF-16LE)" "$want" "$(resource --type=6 --name=1 | hex)"

# The version resource as "path=value" lines: texts in UTF-8, binary values in hex.
version_bytes=($(resource --type=16 | od -An -v -tu1))
u16() { echo $((version_bytes[$1] | version_bytes[$1 + 1] << 8)); }
align4() { echo $((($1 + 3) & ~3)); }
utf16_at() { # OFFSET CHARS: the text there, up to its NUL
  local i out=""
  for ((i = $1; i < $1 + 2 * $2; i += 2)); do
    (($(u16 "$i") == 0)) && break
    printf -v out '%s\\x%02x\\x%02x' "$out" "${version_bytes[i]}" "${version_bytes[i + 1]}"
  done
  printf '%b' "$out" | iconv -f UTF-16LE -t UTF-8
}
version_node() { # OFFSET PATH
  local off=$1 len vlen type key p end value="" i
  len=$(u16 "$off") vlen=$(u16 $((off + 2))) type=$(u16 $((off + 4)))
  ((len >= 6 && off + len <= ${#version_bytes[@]})) || { echo "$2=<bad node at $off>"; return; }
  key=$(utf16_at $((off + 6)) $(((len - 6) / 2)))
  p=$(align4 $((off + 6 + $(printf '%s' "$key" | iconv -f UTF-8 -t UTF-16LE | wc -c) + 2)))
  if ((type == 1)); then
    value=$(utf16_at "$p" "$vlen")
    p=$((p + 2 * vlen))
  else
    for ((i = p; i < p + vlen; i++)); do printf -v value '%s%02x' "$value" "${version_bytes[i]}"; done
    p=$((p + vlen))
  fi
  echo "$2/$key=$value"
  end=$((off + len))
  for ((p = $(align4 "$p"); p < end; p = $(align4 $((p + $(u16 "$p")))))); do
    (($(u16 "$p") > 0)) || break
    version_node "$p" "$2/$key"
  done
}
expect_eq "version resources (name language)" "1 $LANG_JAPANESE;" "$(listed 16)"
listing=$(version_node 0 "")
echo "$listing" | sed 's/^/      /'
value_of() { sed -n "s|^$1=||p" <<<"$listing"; }

# VS_FIXEDFILEINFO: signature, structure version, then file and product version as two
# little-endian dwords each (major.minor, patch.tweak).
IFS=. read -r major minor patch tweak <<<"$version"
want="$major.${minor:-0}.${patch:-0}.${tweak:-0}"
word() { echo $((16#${1:$2 + 2:2}${1:$2:2})); } # HEX OFFSET: the little-endian word there
dotted() { echo "$(word "$1" $(($2 + 4))).$(word "$1" "$2").$(word "$1" $(($2 + 12))).$(word "$1" $(($2 + 8)))"; }
fixed=$(value_of /VS_VERSION_INFO)
expect_eq "fixed info signature" "bd04effe" "${fixed:0:8}"
expect_eq "file version (CMake's $version)" "$want" "$(dotted "$fixed" 16)"
expect_eq "product version (CMake's $version)" "$want" "$(dotted "$fixed" 32)"
texts=/VS_VERSION_INFO/StringFileInfo/$STRINGS_BLOCK
expect_eq "string blocks" "$texts" "$(grep -o '^/VS_VERSION_INFO/StringFileInfo/[^/=]*' <<<"$listing" | sort -u)"
expect_eq "FileVersion" "$version" "$(value_of "$texts/FileVersion")"
expect_eq "ProductVersion" "$version" "$(value_of "$texts/ProductVersion")"
expect_eq "FileDescription" "$DESCRIPTION" "$(value_of "$texts/FileDescription")"
expect_eq "ProductName" "$NAME" "$(value_of "$texts/ProductName")"
expect_eq "OriginalFilename" "saver.scr" "$(value_of "$texts/OriginalFilename")"
expect_eq "Translation (Japanese, 932)" "$TRANSLATION" "$(value_of /VS_VERSION_INFO/VarFileInfo/Translation)"

# The manifest: one, id 1 (the process's own), the committed file byte for byte, well formed.
expect_eq "manifests (name language)" "1 0;" "$(listed 24)"
manifest=$(mktemp)
trap 'rm -f "$manifest"' EXIT
resource --type=24 --name=1 >"$manifest"
expect_eq "manifest as resources/saver.manifest" "same" \
  "$(cmp -s "$manifest" "$root/resources/saver.manifest" && echo same || echo differs)"
expect_eq "manifest well formed (xmllint)" "ok" "$(xmllint --noout "$manifest" 2>&1 && echo ok)"
xpath() { xmllint --xpath "string($1)" "$manifest" 2>&1; }
expect_eq "requestedExecutionLevel" "asInvoker" "$(xpath '//*[local-name()="requestedExecutionLevel"]/@level')"
expect_eq "dpiAware" "true" "$(xpath '//*[local-name()="windowsSettings"]/*[local-name()="dpiAware"]')"
expect_eq "supportedOS entries" "0" "$(xpath 'count(//*[local-name()="supportedOS"])')"

expect_summary
