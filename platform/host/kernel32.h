// Kernel and C runtime pieces of the stand-in: debugger output, Sleep, module handle,
// global memory, code page conversion, the argument vector and the Windows C runtime's rand.
#pragma once

#include "platform/host/win32_types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0
#define WAIT_TIMEOUT 258

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008

void WINAPI OutputDebugStringA(LPCSTR text);
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int units);
void WINAPI Sleep(DWORD ms);
// The counter runs on the virtual clock, one count a microsecond.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
HMODULE WINAPI GetModuleHandleA(LPCSTR name);
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalFree(HGLOBAL mem);
void* WINAPI GlobalLock(HGLOBAL mem);
BOOL WINAPI GlobalUnlock(HGLOBAL mem);

// The Windows C runtime's argument vector, filled by host::SetCommandLine.
extern int __argc;
extern char** __argv;

// The Windows C runtime's generator (15-bit results, seed 1); replaces the host C library's
// rand for the product, which calls it unqualified.
extern "C" int rand(void) noexcept;
extern "C" void srand(unsigned seed) noexcept;
