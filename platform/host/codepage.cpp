// Code page conversions of the stand-in, and the system's ANSI code page.
#include "platform/host/codepage.h"

#include "platform/host/core.h"
#include "platform/host/hostctl.h"

#include <iconv.h>

#include <atomic>
#include <vector>

namespace host {
namespace {

std::atomic<UINT> ansiCodePage{932};
const bool registered = [] {
    OnReset([] { ansiCodePage.store(932); });
    return true;
}();

// The whole of `in` from one encoding to another; false when any of it does not convert.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return false;
    std::vector<char> source(in.begin(), in.end());
    std::vector<char> target(in.size() * 4 + 4); // none of these more than triples a text
    char* ip = source.data();
    size_t il = source.size();
    char* op = target.data();
    size_t ol = target.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == (size_t)-1 || il != 0) return false;
    out->assign(target.data(), (size_t)(op - target.data()));
    return true;
}

std::string BytesOf(const std::u16string& utf16) {
    std::string bytes;
    for (char16_t unit : utf16) {
        bytes += (char)(unit & 0xFF);
        bytes += (char)(unit >> 8);
    }
    return bytes;
}

} // namespace

bool Utf16FromCp932(const std::string& cp932, std::u16string* utf16) {
    std::string bytes;
    if (!Convert("UTF-16LE", "CP932", cp932, &bytes)) return false;
    utf16->clear();
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        *utf16 += (char16_t)((unsigned char)bytes[i] | (unsigned char)bytes[i + 1] << 8);
    return true;
}

std::string Utf8FromUtf16(const std::u16string& utf16) {
    std::string utf8;
    if (Convert("UTF-8", "UTF-16LE", BytesOf(utf16), &utf8)) return utf8;
    utf8.clear();
    for (char16_t unit : utf16) { // one at a time: only the bad ones are replaced
        std::string one;
        utf8 += Convert("UTF-8", "UTF-16LE", BytesOf(std::u16string(1, unit)), &one)
                    ? one
                    : std::string("\xEF\xBF\xBD"); // U+FFFD
    }
    return utf8;
}

std::string Cp932FromUtf8Lossy(const std::string& utf8) {
    std::string cp932;
    if (Cp932FromUtf8(utf8, &cp932)) return cp932;
    // Character by character: a UTF-8 sequence is its lead byte and the continuations after it.
    cp932.clear();
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        while (i + n < utf8.size() && ((unsigned char)utf8[i + n] & 0xC0) == 0x80)
            ++n;
        std::string one;
        cp932 += Cp932FromUtf8(utf8.substr(i, n), &one) ? one : "?";
        i += n;
    }
    return cp932;
}

std::string Utf8FromAnsi(const std::string& bytes) {
    UINT page = ansiCodePage.load();
    if (page == 932) return Utf8FromCp932(bytes);
    // A single-byte page, a byte at a time: Windows reads the bytes 1252 leaves undefined
    // (0x81, 0x8D, 0x8F, 0x90, 0x9D) as the C1 controls of the same value.
    std::string utf8;
    for (unsigned char c : bytes) {
        std::string one;
        if (!Convert("UTF-8", "CP1252", std::string(1, (char)c), &one))
            Convert("UTF-8", "ISO-8859-1", std::string(1, (char)c), &one);
        utf8 += one;
    }
    return utf8;
}

std::string Utf8FromCp932(const std::string& cp932) {
    std::string utf8;
    return Convert("UTF-8", "CP932", cp932, &utf8) ? utf8 : cp932;
}

bool Cp932FromUtf8(const std::string& utf8, std::string* cp932) {
    return Convert("CP932", "UTF-8", utf8, cp932);
}

void SetAnsiCodePage(UINT codePage) {
    if (codePage != 932 && codePage != 1252)
        Fatal("SetAnsiCodePage(%u): only 932 and 1252 are modelled", codePage);
    ansiCodePage.store(codePage);
}

} // namespace host
