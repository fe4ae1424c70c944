// Text helpers for tests: the CP932 bytes of a UTF-8 text, and a readable dump of bytes.
#pragma once

#include <string>

namespace testing_support {

// The CP932 encoding of a UTF-8 text (through iconv), so expected texts are written in
// UTF-8 and compared as the bytes the ANSI calls receive.
std::string Cp932(const std::string& utf8);

// "\x83\x81..." style rendering for failure messages.
std::string Bytes(const std::string& s);

} // namespace testing_support
