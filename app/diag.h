// Reporting: a warning box for the user, or a line for the debugger. Both format
// printf-style into a 256-byte buffer; longer texts are cut at a character boundary.
#pragma once

#if defined(__GNUC__)
#define SAVER_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define SAVER_PRINTF_FORMAT(f, a)
#endif

void ShowMessage(const char* format, ...) SAVER_PRINTF_FORMAT(1, 2);
void DebugLog(const char* format, ...) SAVER_PRINTF_FORMAT(1, 2);
