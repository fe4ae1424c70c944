// Texts between code pages, for the stand-in's wide-character calls: CP932 (the program's
// texts), the ANSI code page an ANSI call is read in, UTF-16 (what the wide calls carry) and
// UTF-8 (what the model records). All through the C library's iconv.
#pragma once

#include "platform/host/win32_types.h"

#include <string>

namespace host {

// CP932 bytes as UTF-16; false when they are not valid CP932 (a lead byte without its trail,
// a pair CP932 does not define).
bool Utf16FromCp932(const std::string& cp932, std::u16string* utf16);
// UTF-16 as UTF-8; a unit that does not convert (a lone surrogate) becomes U+FFFD.
std::string Utf8FromUtf16(const std::u16string& utf16);
// UTF-8 as CP932 bytes, a character CP932 lacks as '?' (what an ANSI call would be given).
std::string Cp932FromUtf8Lossy(const std::string& utf8);
// Bytes as the system's ANSI code page (SetAnsiCodePage) reads them, in UTF-8.
std::string Utf8FromAnsi(const std::string& bytes);

} // namespace host
