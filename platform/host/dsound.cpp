// DirectSound of the stand-in: one device object per DirectSoundCreate and the buffers tests
// hand to voices, refcounted and journaled; COM initialisation counted.
#include "platform/host/core.h"
#include "platform/host/hostctl.h"

namespace host {
namespace {

// Objects not yet released, kept reachable: one the program still points to after Reset is
// forgotten by the registry but never freed under it.
std::vector<IUnknown*>& Unreleased() {
    static auto* v = new std::vector<IUnknown*>;
    return *v;
}
void Forget(IUnknown* o) {
    auto& v = Unreleased();
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == o) v.erase(v.begin() + (long)i);
}

// The IUnknown part of a DirectSound object, journaled under the interface's name.
template <class Interface> struct Counted : Object, Interface {
    explicit Counted(const char* interfaceName) : Object(Kind::Com), name(interfaceName) {}
    const char* name;
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID, void**) override {
        Fatal("%s::QueryInterface is not modelled", name);
    }
    ULONG AddRef() override {
        std::lock_guard<HostMutex> g(Lock());
        Record("%s::AddRef()", name);
        return ++refs;
    }
    ULONG Release() override {
        std::lock_guard<HostMutex> g(Lock());
        Record("%s::Release()", name);
        if (refs == 0) Fatal("%s::Release: released more often than referenced", name);
        ULONG left = --refs;
        if (left == 0) {
            Forget(this);
            delete this;
        }
        return left;
    }
};

struct SoundBuffer : Counted<IDirectSoundBuffer> {
    SoundBuffer() : Counted("IDirectSoundBuffer") {}
    HRESULT Stop() override {
        Record("IDirectSoundBuffer::Stop()");
        HRESULT hr;
        if (FailingHr("IDirectSoundBuffer::Stop", &hr)) return hr;
        return DS_OK;
    }
};

struct SoundDevice : Counted<IDirectSound> {
    SoundDevice() : Counted("IDirectSound") {}
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override {
        Record("IDirectSound::SetCooperativeLevel(%s, %#x)", HandleName(hwnd).c_str(), level);
        HRESULT hr;
        if (FailingHr("IDirectSound::SetCooperativeLevel", &hr)) return hr;
        if (!hwnd) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
};

struct ComState {
    int initialised = 0; // CoInitialize calls not yet matched by CoUninitialize
};

ComState& C() {
    static auto* c = new ComState;
    return *c;
}

const bool registered = [] {
    OnReset([] { C() = ComState{}; });
    return true;
}();

} // namespace

IDirectSoundBuffer* NewSoundBuffer() {
    std::lock_guard<HostMutex> g(Lock());
    auto* b = new SoundBuffer;
    Unreleased().push_back(b);
    return b;
}

int ComInitCount() {
    std::lock_guard<HostMutex> g(Lock());
    return C().initialised;
}

} // namespace host

using namespace host;

HRESULT WINAPI DirectSoundCreate(const GUID* device, LPDIRECTSOUND* out, IUnknown* outer) {
    Record("DirectSoundCreate(%s, out, %s)", device ? "guid" : "0", outer ? "outer" : "0");
    if (device) Fatal("DirectSoundCreate: only the default device is modelled");
    *out = nullptr; // cleared before anything can fail, as Wine does
    HRESULT hr;
    if (FailingHr("DirectSoundCreate", &hr)) return hr;
    if (outer) return CLASS_E_NOAGGREGATION;
    std::lock_guard<HostMutex> g(Lock());
    auto* d = new SoundDevice;
    Unreleased().push_back(d);
    *out = d;
    return DS_OK;
}

HRESULT WINAPI CoInitialize(LPVOID reserved) {
    Record("CoInitialize(%s)", reserved ? "reserved" : "0");
    std::lock_guard<HostMutex> g(Lock());
    long long r;
    if (Failing("CoInitialize", &r)) return (HRESULT)r;
    return C().initialised++ ? S_FALSE : S_OK; // S_FALSE: already initialised on this thread
}

void WINAPI CoUninitialize() {
    Record("CoUninitialize()");
    std::lock_guard<HostMutex> g(Lock());
    if (C().initialised > 0) --C().initialised;
}
