#include "tests/support/text.h"

#include "platform/host/hostctl.h"

#include <cstdio>
#include <stdexcept>

namespace testing_support {

std::string Cp932(const std::string& utf8) {
    std::string cp932;
    if (!host::Cp932FromUtf8(utf8, &cp932))
        throw std::runtime_error("text not convertible to CP932: " + utf8);
    return cp932;
}

std::string Bytes(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += (char)c;
        } else {
            char buf[8];
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace testing_support
