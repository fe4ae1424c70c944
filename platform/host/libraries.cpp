// Libraries of the stand-in: d3drm.dll loaded by name (present or not, as the system decides),
// its Direct3DRMCreate found by GetProcAddress, the module decoder's libraries made by the
// tests, and FreeLibrary for both.
#include "platform/host/core.h"
#include "platform/host/hostctl.h"
#include "platform/host/win32.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace host {
namespace {

const char kRetainedMode[] = "d3drm.dll";

struct Library : Object {
    explicit Library(std::string f) : Object(Kind::Module), file(std::move(f)) {}
    std::string file; // empty: made by NewLibrary
    int loads = 1;    // LoadLibraryA calls not yet matched by FreeLibrary
};

struct LibraryState {
    std::vector<Library*> loaded;       // live modules; a handle is only used after Find()
    std::map<std::string, bool> absent; // files the system lacks
};

LibraryState& L() {
    static auto* l = new LibraryState; // never destroyed: product statics free at exit
    return *l;
}

std::string Lower(const char* text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

Library* FindLibrary(HMODULE module) {
    Object* o = Find(module);
    for (Library* l : L().loaded)
        if (l == o) return l;
    return nullptr;
}

const bool registered = [] {
    OnReset([] {
        for (Library* l : L().loaded)
            delete l;
        L() = LibraryState{};
    });
    return true;
}();

} // namespace

HMODULE NewLibrary() {
    std::lock_guard<HostMutex> g(Lock());
    auto* l = new Library("");
    L().loaded.push_back(l);
    return reinterpret_cast<HMODULE>(static_cast<Object*>(l));
}

void SetLibraryPresent(const std::string& file, bool present) {
    std::lock_guard<HostMutex> g(Lock());
    L().absent[Lower(file.c_str())] = !present;
}

} // namespace host

using namespace host;

HMODULE WINAPI LoadLibraryA(LPCSTR file) {
    Record("LoadLibraryA(\"%s\")", file ? file : "");
    std::lock_guard<HostMutex> g(Lock());
    long long r = 0;
    if (Failing("LoadLibraryA", &r)) return nullptr;
    std::string name = Lower(file ? file : "");
    if (name != kRetainedMode) Fatal("LoadLibraryA(\"%s\") is not modelled", file ? file : "");
    if (L().absent[name]) return nullptr; // ERROR_MOD_NOT_FOUND
    for (Library* l : L().loaded) {
        if (l->file == name) {
            ++l->loads;
            return reinterpret_cast<HMODULE>(static_cast<Object*>(l));
        }
    }
    auto* l = new Library(name);
    L().loaded.push_back(l);
    return reinterpret_cast<HMODULE>(static_cast<Object*>(l));
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    // Export names only: an ordinal (a value below 0x10000) is not modelled.
    bool ordinal = (uintptr_t)name < 0x10000;
    if (ordinal) Fatal("GetProcAddress by ordinal is not modelled");
    Record("GetProcAddress(%s, \"%s\")", HandleName(module).c_str(), name);
    std::lock_guard<HostMutex> g(Lock());
    long long r = 0;
    if (Failing("GetProcAddress", &r)) return nullptr;
    Library* l = FindLibrary(module);
    if (!l || l->file != kRetainedMode) {
        Record("host: GetProcAddress on a module that is not loaded");
        return nullptr;
    }
    if (std::string(name) != "Direct3DRMCreate")
        Fatal("GetProcAddress(\"%s\") of d3drm.dll is not modelled", name);
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Direct3DRMCreate));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    Record("FreeLibrary(%s)", HandleName(module).c_str());
    std::lock_guard<HostMutex> g(Lock());
    Library* l = FindLibrary(module);
    if (!l) {
        Record("host: FreeLibrary of a module that is not loaded");
        return FALSE;
    }
    if (--l->loads > 0) return TRUE;
    auto& list = L().loaded;
    list.erase(std::remove(list.begin(), list.end(), l), list.end());
    delete l;
    return TRUE;
}
