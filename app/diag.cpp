// Reporting to the user (a warning box) and to the debugger.
#include "app/diag.h"
#include "app/framework.h"
#include "display/cddraw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const size_t kTextBytes = 256;
const char kCaption[] = "メッセージ";
const UINT kBoxType = MB_SYSTEMMODAL | MB_ICONWARNING;
const UINT kJapaneseCodePage = 932;

bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Formats into the buffer. A text that does not fit ends at the last whole CP932 character
// that does; the buffer is always terminated.
void FormatText(char (&text)[kTextBytes], const char* format, va_list args) {
    text[0] = '\0';
    int n = vsnprintf(text, kTextBytes, format, args);
    text[kTextBytes - 1] = '\0';
    if (n >= 0 && (size_t)n < kTextBytes) return;
    // Shift-JIS can only be read from the start: a trail byte may look like a lead byte.
    size_t length = strlen(text);
    size_t keep = 0;
    while (keep < length) {
        size_t step = IsLeadByte((unsigned char)text[keep]) ? 2 : 1;
        if (keep + step > length) break;
        keep += step;
    }
    text[keep] = '\0';
}

// The CP932 text as UTF-16; false where the system has no code page 932 (or the text is not
// CP932). Every CP932 character is one UTF-16 unit, so N bytes never need more than N units.
template <size_t N> bool WideFromCp932(const char* text, WCHAR (&wide)[N]) {
    return MultiByteToWideChar(kJapaneseCodePage, MB_ERR_INVALID_CHARS, text, -1, wide, (int)N) > 0;
}

} // namespace

void ShowMessage(const char* format, ...) {
    if (g_DDraw.dd) g_DDraw.dd->FlipToGDISurface(); // the box must be on the visible surface
    char text[kTextBytes];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    // A Unicode box reads the same on every Windows, an ANSI one only where the system's code
    // page is 932. The caption is valid CP932, so when it does not convert the system lacks
    // code page 932: caption and text then both go to an ANSI box as bytes, which reads right
    // wherever the system's own code page is 932.
    WCHAR wideCaption[sizeof kCaption];
    WCHAR wideText[kTextBytes];
    bool wide = WideFromCp932(kCaption, wideCaption) && WideFromCp932(text, wideText);
    AppState.messageBoxUp = 1;
    if (wide)
        MessageBoxW(AppState.hWnd, wideText, wideCaption, kBoxType);
    else
        MessageBoxA(AppState.hWnd, text, kCaption, kBoxType);
    AppState.messageBoxUp = 0;
}

void DebugLog(const char* format, ...) {
    char text[kTextBytes];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    OutputDebugStringA(text);
}
