# Texts as the checks compare them. The program's texts are CP932 bytes; Wine's debug channel
# and e2e/launch.c print bytes outside 0x20-0x7e as \xNN (and \n \r \t \" \\ as such), so an
# expected UTF-8 text is converted with iconv and escaped the same way before comparing. A
# window's Unicode text (the launcher's unicode field) is UTF-8, escaped the same way.

# escape_bytes VALUE...: decimal byte values, escaped as Wine's debugstr does.
escape_bytes() {
  local b c out=""
  for b in "$@"; do
    case $b in
      9) out+='\t' ;;
      10) out+='\n' ;;
      13) out+='\r' ;;
      34) out+='\"' ;;
      92) out+='\\' ;;
      *)
        if ((b < 32 || b >= 127)); then
          printf -v c '\\x%02x' "$b"
        else
          printf -v c "\\$(printf '%03o' "$b")"
        fi
        out+=$c
        ;;
    esac
  done
  printf '%s' "$out"
}

# cp932_escaped TEXT: the UTF-8 TEXT as escaped CP932 bytes; fails when CP932 cannot hold it.
cp932_escaped() {
  local bytes
  bytes=$(printf '%s' "$1" | iconv -f UTF-8 -t CP932 | od -An -v -tu1) || return 1
  # shellcheck disable=SC2086  # one word per byte
  escape_bytes $bytes
}

# utf8_escaped TEXT: the UTF-8 TEXT's own bytes, escaped so.
utf8_escaped() {
  # shellcheck disable=SC2046  # one word per byte
  escape_bytes $(printf '%s' "$1" | od -An -v -tu1)
}
