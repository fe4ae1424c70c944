// Kernel and C runtime pieces of the stand-in.
#include "platform/host/core.h"
#include "platform/host/clock.h"
#include "platform/host/codepage.h"
#include "platform/host/hostctl.h"
#include "platform/host/threads_model.h"
#include "platform/host/timer_model.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Most calls here follow one pattern: write a journal line with Record, let Failing replace the
// answer with a scripted failure where one is due, then do the work. What they share, the
// arguments, debug lines, live allocations and random state, sits in one KernelState, which the
// reset handler puts back to its starting values. Time comes from the machine clock when there is
// one, otherwise from the simulated clocks.
int __argc = 0;
char** __argv = nullptr;

namespace host {
namespace {

// Owns one GlobalAlloc block and frees it on destruction. A zero-byte request still takes one
// byte, so that it has an address of its own for GlobalFree to find.
struct Memory : Object {
    explicit Memory(size_t n, bool zero) : Object(Kind::Memory), bytes(n) {
        data = zero ? calloc(n ? n : 1, 1) : malloc(n ? n : 1);
    }
    ~Memory() override { free(data); }
    size_t bytes;
    void* data;
};

struct Module : Object {
    Module() : Object(Kind::Module, true) {}
};

struct KernelState {
    std::vector<std::string> args;
    std::vector<char*> argv;
    std::vector<std::string> debug;
    std::function<void(const std::string&)> debugHandler;
    std::vector<Memory*> memory;
    unsigned long randState = 1;
};

// Created on first use and never destroyed, so it can be used from static initialisers and during
// exit.
KernelState& K() {
    static auto* k = new KernelState;
    return *k;
}

Module*& ModuleSlot() {
    static Module* m = nullptr;
    return m;
}

Module* TheModule() {
    Module*& m = ModuleSlot();
    if (!m) m = new Module; // made again after each Reset
    return m;
}

// argv points into the strings of args, so this must run again after every change to args. The
// closing null is not counted: two arguments give __argc 2 and three entries in argv.
void ApplyArgs() {
    KernelState& k = K();
    k.argv.clear();
    for (auto& a : k.args) k.argv.push_back(const_cast<char*>(a.c_str()));
    k.argv.push_back(nullptr);
    __argc = (int)k.args.size();
    __argv = k.argv.data();
}

const bool registered = [] {
    OnReset([] {
        KernelState& k = K();
        k.debug.clear();
        k.debugHandler = nullptr;
        for (Memory* m : k.memory) delete m;
        k.memory.clear();
        delete ModuleSlot();
        ModuleSlot() = nullptr;
        k.randState = 1;
        k.args = {"saver.scr"};
        ApplyArgs();
    });
    return true;
}();

} // namespace

// The program name is put in front, so args holds only what follows it: {"/s"} gives __argc 2.
void SetCommandLine(const std::vector<std::string>& args) {
    std::lock_guard<HostMutex> g(Lock());
    K().args = {"saver.scr"};
    K().args.insert(K().args.end(), args.begin(), args.end());
    ApplyArgs();
}

// The handle is the address of the Module object: the same until a Reset deletes it, after which
// an earlier handle must not be used.
HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(TheModule()); }

// Refers to the live list, which grows with later output and is emptied by Reset.
const std::vector<std::string>& DebugOutput() { return K().debug; }

void SetDebugOutputHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<HostMutex> g(Lock());
    K().debugHandler = std::move(handler);
}

} // namespace host

using namespace host;

void WINAPI OutputDebugStringA(LPCSTR text) {
    std::lock_guard<HostMutex> g(Lock());
    K().debug.emplace_back(text ? text : "");
    // Runs with the lock held, after the line is stored and before it is journaled.
    if (K().debugHandler) K().debugHandler(K().debug.back());
    Record("OutputDebugStringA(\"%s\")", text ? text : "");
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int units) {
    // A negative count means null-terminated text, and the terminator is converted and counted
    // too: "AB" with -1 gives 3 units.
    std::string source = !text ? "" : bytes < 0 ? std::string(text, strlen(text) + 1)
                                                : std::string(text, (size_t)bytes);
    Record("MultiByteToWideChar(%u, %#x, \"%s\", %d, %s, %d)", codePage, flags, source.c_str(),
           bytes, wide ? "wide" : "0", units);
    long long r;
    if (Failing("MultiByteToWideChar", &r)) return (int)r;
    if (codePage != 932) Fatal("MultiByteToWideChar: code page %u is not modelled", codePage);
    if (flags & ~(DWORD)(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS))
        Fatal("MultiByteToWideChar: flags %#x are not modelled", flags);
    // ERROR_INVALID_PARAMETER: no text, an empty one, a size without a buffer.
    if (!text || bytes == 0 || units < 0 || (units > 0 && !wide)) return 0;
    std::u16string converted;
    if (!Utf16FromCp932(source, &converted)) {
        if (flags & MB_ERR_INVALID_CHARS) return 0; // ERROR_NO_UNICODE_TRANSLATION
        Fatal("MultiByteToWideChar: invalid CP932 without MB_ERR_INVALID_CHARS is not modelled");
    }
    int needed = (int)converted.size();
    // A size query: nothing is written.
    if (units == 0) return needed;
    // What fits is written; a buffer too small still fails (ERROR_INSUFFICIENT_BUFFER).
    std::copy(converted.begin(), converted.begin() + std::min(needed, units), wide);
    // With 3 units needed and room for 2, two are written and the answer is 0.
    return units < needed ? 0 : needed;
}

void WINAPI Sleep(DWORD ms) {
    Record("Sleep(%u)", ms);
    if (Clock* machine = MachineClock()) return machine->Sleep(ms); // every thread's, for real
    if (DeviceSleep(ms)) return; // a stand-in thread: the device clock
    Advance(TimerSleepLength(Now(), ms)); // wakes on a timer tick
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    Record("QueryPerformanceCounter()");
    Clock* machine = MachineClock();
    // Simulated milliseconds become microseconds, matching the frequency of 1000000 below: 250 ms
    // reads as 250000. The cast widens before multiplying, so 5000000 ms does not overflow 32
    // bits.
    count->QuadPart = machine ? machine->Microseconds() : (LONGLONG)Now() * 1000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    Record("QueryPerformanceFrequency()");
    frequency->QuadPart = 1000000;
    return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    Record("GetModuleHandleA(%s)", name ? name : "0");
    long long r = 0;
    if (Failing("GetModuleHandleA", &r)) return nullptr;
    // Only the null name, the program itself, has a module; any other name is answered as not
    // loaded.
    if (name) return nullptr;
    return Instance();
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    long long r;
    Record("GlobalAlloc(%#x, %zu)", flags, (size_t)bytes);
    if (Failing("GlobalAlloc", &r)) return nullptr;
    if (flags & GMEM_MOVEABLE) Fatal("GlobalAlloc: only fixed memory is modelled");
    auto* m = new Memory(bytes, (flags & GMEM_ZEROINIT) != 0);
    K().memory.push_back(m);
    // The handle is the data pointer itself, which is why GlobalLock can return its argument
    // unchanged.
    return m->data;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    Record("GlobalFree(%p)", mem);
    if (!mem) return nullptr;
    std::lock_guard<HostMutex> g(Lock());
    auto& list = K().memory;
    for (size_t i = 0; i < list.size(); ++i) {
        // Only the exact start of a block matches. A freed block leaves the list, so Reset does
        // not delete it again.
        if (list[i]->data == mem) {
            delete list[i];
            list.erase(list.begin() + (long)i);
            return nullptr;
        }
    }
    Fatal("GlobalFree of memory GlobalAlloc did not hand out (%p)", mem);
}

void* WINAPI GlobalLock(HGLOBAL mem) { return mem; }
BOOL WINAPI GlobalUnlock(HGLOBAL) { return TRUE; }

extern "C" int rand(void) noexcept {
    std::lock_guard<HostMutex> g(Lock());
    unsigned long& s = K().randState;
    // The mask keeps the state to 32 bits where unsigned long is wider, so the sequence is the
    // same on each build. From state 1 the next state is 2745024, and its bits 16 to 30 give 41.
    s = (s * 214013u + 2531011u) & 0xFFFFFFFFu;
    return (int)((s >> 16) & 0x7FFF);
}

extern "C" void srand(unsigned seed) noexcept {
    std::lock_guard<HostMutex> g(Lock());
    K().randState = seed;
}
