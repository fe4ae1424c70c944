// Direct3D Retained Mode of the stand-in: the retained-mode object with its two interfaces,
// frames, lights, devices made from Direct3D devices with their window interface, viewports.
#include "platform/host/d3d_model.h"
#include "platform/host/hostctl.h"

#include <algorithm>
#include <set>
#include <vector>

namespace host {
namespace {

// Models the Retained Mode COM objects in memory: calls are journalled and their settings stored,
// and nothing is drawn. Direct3DRMCreate hands out the first interface of an Rm; its second
// interface, reached through QueryInterface, makes frames, lights, devices and viewports. These
// objects keep one another alive with Hold and Drop and are found again from raw interface
// pointers through Find3DAs. Calls that return an HRESULT take the lock, journal themselves and
// give an injected failure the chance to answer before they change any state. The control
// functions near the end copy that state out, while RmModel carries the settings that a reset
// clears.
struct RmModel {
    std::set<int> refusedTextureQualities;
};

// The model lives on the heap behind a static pointer and is not destroyed, so it can still be
// used while other statics are torn down at exit. A reset assigns new contents and keeps the
// address.
RmModel& R() {
    static auto* r = new RmModel;
    return *r;
}

// The usual IUnknown of a 3D object: AddRef and Release journalled under the interface's name.
#define HOST_3D_REFCOUNT(IFACE)                                                                    \
    ULONG AddRef() override {                                                                      \
        Guard3D g(host::Lock());                                                                   \
        Record(IFACE "::AddRef()");                                                                \
        return ++refs;                                                                             \
    }                                                                                              \
    ULONG Release() override {                                                                     \
        Guard3D g(host::Lock());                                                                   \
        Record(IFACE "::Release()");                                                               \
        ULONG left = refs - 1;                                                                     \
        Drop();                                                                                    \
        return left;                                                                               \
    }

// Type and colour are fixed when the light is made and are read back by GetLightState. A light has
// no link to the frames that hold it; the holding is done by Frame::AddLight.
struct Light : Object3D, IDirect3DRMLight {
    Light(D3DRMLIGHTTYPE t, D3DCOLOR c) : Object3D("light"), type(t), color(c) {
        // The interface pointer is registered, not the Object3D pointer: with two bases the
        // addresses can differ, and programs hand back the interface.
        Register(static_cast<IDirect3DRMLight*>(this));
    }
    D3DRMLIGHTTYPE type;
    D3DCOLOR color;

    // Stops in Fatal instead of answering E_NOINTERFACE, so a program that asks for another
    // interface does not slip into its own fallback path unnoticed.
    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3DRMLight::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    HOST_3D_REFCOUNT("IDirect3DRMLight")
};

// A node of the frame tree. A child made under a parent carries two references, its creator's and
// its parent's, so a program may release its own pointer and the child stays in the tree until the
// parent goes.
struct Frame : Object3D, IDirect3DRMFrame2 {
    explicit Frame(Frame* p) : Object3D("frame"), parent(p) {
        Register(static_cast<IDirect3DRMFrame2*>(this));
        if (parent) {
            Hold(); // the parent holds its children
            parent->children.push_back(this);
        }
    }
    // The parent link is cleared before the Drop because a child that the program still references
    // survives here. It then counts as a root, and GetFrameState does not follow a pointer to a
    // dead parent.
    ~Frame() override {
        for (Frame* c : children) {
            c->parent = nullptr;
            c->Drop();
        }
        // One Drop for each entry, matching the Hold that AddLight took when it made the entry.
        for (Light* l : lights)
            l->Drop();
    }
    // Not counted: the parent holds the child, and a reference back would form a cycle that keeps
    // both alive. Null for a root and for a child that outlived its parent.
    Frame* parent;
    std::vector<Frame*> children;
    std::vector<Light*> lights;
    // The reference frame is kept as a name, not as a pointer, so it needs no Hold and the text
    // can be read after that frame has gone.
    std::string positionReference = "0";
    D3DVALUE position[3] = {0, 0, 0};
    std::string orientationReference = "0";
    // The first three values are the dx, dy, dz of SetOrientation, the last three its ux, uy, uz.
    D3DVALUE orientation[6] = {0, 0, 1, 0, 1, 0}; // looking along z, y up
    D3DCOLOR background = 0;

    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3DRMFrame2::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    HOST_3D_REFCOUNT("IDirect3DRMFrame2")

    HRESULT AddLight(IDirect3DRMLight* iface) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMFrame2::AddLight(%s)", Name3D(iface).c_str());
        HRESULT hr;
        if (FailingHr("IDirect3DRMFrame2::AddLight", &hr)) return hr;
        // The lookup gives null for a pointer that does not lead to a registered Light, which
        // turns a wrong pointer into an error code before it is used.
        Light* l = Find3DAs<Light>(iface);
        if (!l) return D3DRMERR_BADOBJECT;
        // Duplicates are not filtered: adding the same light twice makes two entries and two
        // Holds, and the destructor drops it twice, so the count still works out.
        l->Hold();
        lights.push_back(l);
        return D3DRM_OK;
    }
    // The colour stays on the frame it was set on. Whether that frame is a root is not checked,
    // and nothing is passed to its children.
    HRESULT SetSceneBackground(D3DCOLOR color) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMFrame2::SetSceneBackground(%#x)", color);
        HRESULT hr;
        if (FailingHr("IDirect3DRMFrame2::SetSceneBackground", &hr)) return hr;
        background = color;
        return D3DRM_OK;
    }
    // The vectors are stored exactly as passed, neither normalised nor converted into another
    // frame's space. They have meaning only together with the reference name stored beside them.
    HRESULT SetOrientation(IDirect3DRMFrame* reference, D3DVALUE dx, D3DVALUE dy, D3DVALUE dz,
                           D3DVALUE ux, D3DVALUE uy, D3DVALUE uz) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMFrame2::SetOrientation(%s, %g, %g, %g, %g, %g, %g)",
               Name3D(reference).c_str(), dx, dy, dz, ux, uy, uz);
        HRESULT hr;
        if (FailingHr("IDirect3DRMFrame2::SetOrientation", &hr)) return hr;
        // A null reference is accepted and skips the lookup. The check comes before the first
        // assignment, so a refused call leaves the old orientation whole.
        if (reference && !Find3DAs<Frame>(reference)) return D3DRMERR_BADOBJECT;
        // Kept as given: nothing here draws, so a degenerate orientation is only recorded.
        orientationReference = Name3D(reference);
        // Gathers the arguments in the order that GetFrameState copies out: direction at 0 to 2,
        // up at 3 to 5.
        const D3DVALUE v[6] = {dx, dy, dz, ux, uy, uz};
        std::copy(v, v + 6, orientation);
        return D3DRM_OK;
    }
    // Works like SetOrientation: SetPosition(f, 0, 0, -10) stores {0, 0, -10} and the name of f,
    // and does not work out where that lies in the scene.
    HRESULT SetPosition(IDirect3DRMFrame* reference, D3DVALUE x, D3DVALUE y, D3DVALUE z) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMFrame2::SetPosition(%s, %g, %g, %g)", Name3D(reference).c_str(), x, y,
               z);
        HRESULT hr;
        if (FailingHr("IDirect3DRMFrame2::SetPosition", &hr)) return hr;
        if (reference && !Find3DAs<Frame>(reference)) return D3DRMERR_BADOBJECT;
        positionReference = Name3D(reference);
        position[0] = x;
        position[1] = y;
        position[2] = z;
        return D3DRM_OK;
    }
};

// WinDevice needs only a pointer to the device here; its AddRef and Release touch the device's
// members and are therefore defined after RmDevice is complete.
struct RmDevice;

// The window interface of a retained-mode device shares the device's references.
struct WinDevice : IDirect3DRMWinDevice {
    // Points back at the device that contains this interface. It takes no reference, because both
    // live and die as one object.
    RmDevice* device = nullptr;
    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3DRMWinDevice::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    ULONG AddRef() override;
    ULONG Release() override;
    // Paints nothing: the journal entry and an injected failure are all that the call can bring
    // about.
    HRESULT HandlePaint(HDC dc) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMWinDevice::HandlePaint(%s)", HandleName(dc).c_str());
        HRESULT hr;
        if (FailingHr("IDirect3DRMWinDevice::HandlePaint", &hr)) return hr;
        return D3DRM_OK;
    }
    // The state is journalled and not kept, so activation changes nothing in the device.
    HRESULT HandleActivate(WORD state) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMWinDevice::HandleActivate(%#x)", (unsigned)state);
        HRESULT hr;
        if (FailingHr("IDirect3DRMWinDevice::HandleActivate", &hr)) return hr;
        return D3DRM_OK;
    }
};

// Wraps a Direct3D device and holds it for as long as it lives. The window interface is embedded,
// so a program can hold two different pointers that share one reference count.
struct RmDevice : Object3D, IDirect3DRMDevice2 {
    RmDevice(IDirect3DDevice2* d, DWORD w, DWORD h) : Object3D("rmdev"), d3dDevice(d) {
        // Both interface addresses are registered for this one object, so that either pointer can
        // be named and looked up.
        Register(static_cast<IDirect3DRMDevice2*>(this));
        Register(static_cast<IDirect3DRMWinDevice*>(&win));
        win.device = this;
        // Kept as text, so a copy of the state can be read without the Direct3D device.
        state.d3dDevice = Name3D(d);
        state.quality = D3DRMRENDER_FLAT;
        state.shades = 32;
        state.dither = TRUE;
        // -1 lies outside the range that SetTextureQuality accepts, so it marks a device on which
        // no texture quality was ever accepted.
        state.textureQuality = -1;
        state.renderMode = 0;
        // The size comes from the Direct3D device and does not change later. CreateViewport
        // measures its rectangle against it.
        state.width = w;
        state.height = h;
        d3dObject->Hold(); // the retained-mode device draws through its Direct3D device
    }
    ~RmDevice() override { d3dObject->Drop(); }
    IDirect3DDevice2* d3dDevice;
    // Initialised from d3dDevice, so it must stay declared after it: members are initialised in
    // the order of their declaration. The constructor then uses it for the Hold.
    Object3D* d3dObject = Find3D(d3dDevice);
    WinDevice win;
    RMDeviceState state;

    // Hands out the embedded window interface. Asking for any other interface ends in Fatal.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::QueryInterface(%s)", IidName(iid).c_str());
        // Cleared before the injected failure can return, so a failing call leaves null behind and
        // not a stale pointer.
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirect3DRMDevice2::QueryInterface", &hr)) return hr;
        if (!out) return DDERR_INVALIDPARAMS;
        if (!SameGuid(iid, IID_IDirect3DRMWinDevice))
            Fatal("IDirect3DRMDevice2::QueryInterface(%s) is not modelled", IidName(iid).c_str());
        // Raised directly and not through AddRef, so the journal shows the QueryInterface the
        // program made and no AddRef it did not make. The later Release on either interface
        // balances it.
        ++refs;
        *out = static_cast<IDirect3DRMWinDevice*>(&win);
        return D3DRM_OK;
    }
    HOST_3D_REFCOUNT("IDirect3DRMDevice2")

    HRESULT SetDither(BOOL dither) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::SetDither(%d)", dither);
        HRESULT hr;
        if (FailingHr("IDirect3DRMDevice2::SetDither", &hr)) return hr;
        state.dither = dither;
        return D3DRM_OK;
    }
    // Taken without a range check: zero or a very large number is stored as well.
    HRESULT SetShades(DWORD shades) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::SetShades(%u)", shades);
        HRESULT hr;
        if (FailingHr("IDirect3DRMDevice2::SetShades", &hr)) return hr;
        state.shades = shades;
        return D3DRM_OK;
    }
    // Unlike the texture quality, this value is not tested against a range or a list of refusals.
    HRESULT SetQuality(D3DRMRENDERQUALITY quality) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::SetQuality(%u)", quality);
        HRESULT hr;
        if (FailingHr("IDirect3DRMDevice2::SetQuality", &hr)) return hr;
        state.quality = quality;
        return D3DRM_OK;
    }
    HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY quality) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::SetTextureQuality(%d)", (int)quality);
        HRESULT hr;
        if (FailingHr("IDirect3DRMDevice2::SetTextureQuality", &hr)) return hr;
        // Values out of range and values refused through RefuseTextureQuality get the same answer,
        // as a program would see it. The stored quality stays as it was: if the first attempt is
        // refused, the state still says -1.
        if (quality < D3DRMTEXTURE_NEAREST || quality > D3DRMTEXTURE_LINEARMIPLINEAR ||
            R().refusedTextureQualities.count((int)quality))
            return D3DRMERR_BADVALUE;
        state.textureQuality = (int)quality;
        return D3DRM_OK;
    }
    // Returns a size and no HRESULT, so there is no injected failure to ask for here.
    DWORD GetHeight() override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::GetHeight()");
        return state.height;
    }
    DWORD GetWidth() override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::GetWidth()");
        return state.width;
    }
    HRESULT SetRenderMode(DWORD flags) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMDevice2::SetRenderMode(%#x)", flags);
        HRESULT hr;
        if (FailingHr("IDirect3DRMDevice2::SetRenderMode", &hr)) return hr;
        // Zero and any mix of the two transparency flags pass; another bit stops the run.
        if (flags &
            ~(DWORD)(D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_SORTEDTRANSPARENCY))
            Fatal("IDirect3DRMDevice2::SetRenderMode(%#x) is not modelled", flags);
        // The new flags replace the old ones and are not added to them: setting the sorted flag
        // alone after the blended one leaves just the sorted one.
        state.renderMode = flags;
        return D3DRM_OK;
    }
};

// Counts on the device itself, so a reference taken through one interface may be given back
// through the other.
ULONG WinDevice::AddRef() {
    Guard3D g(host::Lock());
    Record("IDirect3DRMWinDevice::AddRef()");
    return ++device->refs;
}

ULONG WinDevice::Release() {
    Guard3D g(host::Lock());
    Record("IDirect3DRMWinDevice::Release()");
    // Worked out before the Drop, which may destroy the device and this embedded interface with
    // it. With two references left the call returns 1.
    ULONG left = device->refs - 1;
    device->Drop();
    return left;
}

// Holds its device and its camera, so both outlive it even when the program releases them first.
struct Viewport : Object3D, IDirect3DRMViewport {
    Viewport(RmDevice* d, Frame* c, DWORD x, DWORD y, DWORD w, DWORD h)
        : Object3D("viewport"), device(d), camera(c) {
        Register(static_cast<IDirect3DRMViewport*>(this));
        device->Hold();
        camera->Hold();
        // The names are copied as text. The last value is the back distance, 100 until SetBack
        // replaces it.
        state = ViewportState{device->name, camera->name, x, y, w, h, 100.0f};
    }
    // Drops in the reverse order of the Holds in the constructor.
    ~Viewport() override {
        camera->Drop();
        device->Drop();
    }
    RmDevice* device;
    Frame* camera;
    ViewportState state;

    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3DRMViewport::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    HOST_3D_REFCOUNT("IDirect3DRMViewport")

    HRESULT SetBack(D3DVALUE back) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRMViewport::SetBack(%g)", back);
        HRESULT hr;
        if (FailingHr("IDirect3DRMViewport::SetBack", &hr)) return hr;
        // Zero and negative distances are refused and the earlier one stays in force.
        if (back <= 0) return D3DRMERR_BADVALUE;
        state.back = back;
        return D3DRM_OK;
    }
};

// Both interfaces are embedded in Rm and point back at it, so methods that reach into Rm are
// declared here and defined once it is complete.
struct Rm;

// The two interfaces of the retained-mode object count their own references; the object goes
// when both are at 0.
struct RmFirst : IDirect3DRM {
    Rm* rm = nullptr;
    // Counts the references taken through this interface alone; Rm::refs counts those of both.
    ULONG refs = 0;
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
};

// The factory interface. It exists as soon as the Rm does, but has no references until
// RmFirst::QueryInterface gives one out.
struct RmSecond : IDirect3DRM2 {
    Rm* rm = nullptr;
    ULONG refs = 0;
    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3DRM2::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateFrame(IDirect3DRMFrame* parent, IDirect3DRMFrame2** out) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRM2::CreateFrame(%s)", Name3D(parent).c_str());
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirect3DRM2::CreateFrame", &hr)) return hr;
        if (!out) return D3DRMERR_BADVALUE;
        Frame* p = nullptr;
        // No parent means a root frame. A parent that is no live Frame fails before anything is
        // made, so there is nothing to undo.
        if (parent && !(p = Find3DAs<Frame>(parent))) return D3DRMERR_BADOBJECT;
        *out = new Frame(p);
        return D3DRM_OK;
    }
    // The light belongs to the caller alone at first and lights no frame until AddLight is called
    // with it.
    HRESULT CreateLight(D3DRMLIGHTTYPE type, D3DCOLOR color, IDirect3DRMLight** out) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRM2::CreateLight(%d, %#x)", (int)type, color);
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirect3DRM2::CreateLight", &hr)) return hr;
        if (!out || type < D3DRMLIGHT_AMBIENT || type > D3DRMLIGHT_PARALLELPOINT)
            return D3DRMERR_BADVALUE;
        *out = new Light(type, color);
        return D3DRM_OK;
    }
    // The device must come from the very Direct3D object passed beside it. Direct3DDeviceFacts
    // reports the maker and the size, and a live device made by a different object is refused like
    // a bad pointer.
    HRESULT CreateDeviceFromD3D(IDirect3D2* d3d, IDirect3DDevice2* device,
                                IDirect3DRMDevice2** out) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRM2::CreateDeviceFromD3D(%s, %s)", Name3D(d3d).c_str(),
               Name3D(device).c_str());
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirect3DRM2::CreateDeviceFromD3D", &hr)) return hr;
        if (!out) return D3DRMERR_BADVALUE;
        const void* maker = nullptr;
        DWORD w = 0, h = 0;
        if (!d3d || !Direct3DDeviceFacts(device, &maker, &w, &h) || maker != d3d)
            return D3DRMERR_BADOBJECT;
        *out = new RmDevice(device, w, h);
        return D3DRM_OK;
    }
    HRESULT CreateViewport(IDirect3DRMDevice* device, IDirect3DRMFrame* camera, DWORD x, DWORD y,
                           DWORD w, DWORD h, IDirect3DRMViewport** out) override {
        Guard3D g(host::Lock());
        Record("IDirect3DRM2::CreateViewport(%s, %s, %u, %u, %u, %u)", Name3D(device).c_str(),
               Name3D(camera).c_str(), x, y, w, h);
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirect3DRM2::CreateViewport", &hr)) return hr;
        if (!out) return D3DRMERR_BADVALUE;
        RmDevice* d = Find3DAs<RmDevice>(device);
        Frame* c = Find3DAs<Frame>(camera);
        if (!d || !c) return D3DRMERR_BADOBJECT;
        // On a device of 640x480, x 320 with width 320 ends at 640 and passes, while width 321
        // ends at 641 and is refused. A width or height of zero is refused too.
        if (w == 0 || h == 0 || x + w > d->state.width || y + h > d->state.height)
            return D3DRMERR_BADVALUE;
        *out = new Viewport(d, c, x, y, w, h);
        return D3DRM_OK;
    }
    HRESULT SetDefaultTextureColors(DWORD colors) override;
    HRESULT SetDefaultTextureShades(DWORD shades) override;
};

struct Rm : Object3D {
    Rm() : Object3D("rm") {
        first.rm = this;
        second.rm = this;
        // The creator's single reference belongs to the first interface; the second starts at 0,
        // which keeps the sum equal to the object's own count of 1.
        first.refs = 1;
        Register(static_cast<IDirect3DRM*>(&first));
        Register(static_cast<IDirect3DRM2*>(&second));
    }
    RmFirst first;
    RmSecond second;
    // The default texture colours and shades, 0 until the program sets them through the second
    // interface.
    RMState state = {0, 0};
};

HRESULT RmFirst::QueryInterface(REFIID iid, void** out) {
    Guard3D g(host::Lock());
    Record("IDirect3DRM::QueryInterface(%s)", IidName(iid).c_str());
    if (out) *out = nullptr;
    HRESULT hr;
    if (FailingHr("IDirect3DRM::QueryInterface", &hr)) return hr;
    if (!out) return DDERR_INVALIDPARAMS;
    if (!SameGuid(iid, IID_IDirect3DRM2))
        Fatal("IDirect3DRM::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    // Both counters rise together. Raising one alone would break the sum that Unref relies on to
    // end the object at the right time.
    ++rm->second.refs;
    ++rm->refs;
    *out = static_cast<IDirect3DRM2*>(&rm->second);
    return D3DRM_OK;
}

// Counts one interface's references; the object's `refs` is their sum.
ULONG Unref(Rm* rm, ULONG* count, const char* iface) {
    // Catches an unbalanced interface while the other is still in use. With counts of 0 and 1, a
    // Release on the first would otherwise use up the second's reference and end the object under
    // it.
    if (*count == 0) Fatal("%s::Release: released more often than it was referenced", iface);
    // The counter lies inside the Rm, so it is lowered and its value saved before the Drop that
    // may destroy both.
    ULONG left = --*count;
    rm->Drop();
    return left;
}

ULONG RmFirst::AddRef() {
    Guard3D g(host::Lock());
    Record("IDirect3DRM::AddRef()");
    ++rm->refs;
    return ++refs;
}

// Answers with this interface's count, not the object's. After Direct3DRMCreate and one
// QueryInterface the counts are 1 and 1; releasing the first returns 0 while the object lives on
// through the second.
ULONG RmFirst::Release() {
    Guard3D g(host::Lock());
    Record("IDirect3DRM::Release()");
    return Unref(rm, &refs, "IDirect3DRM");
}

ULONG RmSecond::AddRef() {
    Guard3D g(host::Lock());
    Record("IDirect3DRM2::AddRef()");
    ++rm->refs;
    return ++refs;
}

ULONG RmSecond::Release() {
    Guard3D g(host::Lock());
    Record("IDirect3DRM2::Release()");
    return Unref(rm, &refs, "IDirect3DRM2");
}

// Stored without a check; GetRMState reads it back.
HRESULT RmSecond::SetDefaultTextureColors(DWORD colors) {
    Guard3D g(host::Lock());
    Record("IDirect3DRM2::SetDefaultTextureColors(%u)", colors);
    HRESULT hr;
    if (FailingHr("IDirect3DRM2::SetDefaultTextureColors", &hr)) return hr;
    rm->state.textureColors = colors;
    return D3DRM_OK;
}

HRESULT RmSecond::SetDefaultTextureShades(DWORD shades) {
    Guard3D g(host::Lock());
    Record("IDirect3DRM2::SetDefaultTextureShades(%u)", shades);
    HRESULT hr;
    if (FailingHr("IDirect3DRM2::SetDefaultTextureShades", &hr)) return hr;
    rm->state.textureShades = shades;
    return D3DRM_OK;
}

// The initialiser runs during static initialisation and hooks the model into the reset. A reset
// empties the set of refused qualities and leaves existing objects alone.
const bool registered = [] {
    OnReset([] { R() = RmModel{}; });
    return true;
}();

} // namespace

// ---- control API ----

void RefuseTextureQuality(int quality) {
    Guard3D g(host::Lock());
    // The refusal lasts until a reset and applies to devices that exist already. Refusing a value
    // twice changes nothing.
    R().refusedTextureQualities.insert(quality);
}

// A pointer that leads to no live device gives false and leaves the caller's structure untouched.
bool GetRMDeviceState(const void* rmDevice, RMDeviceState* out) {
    Guard3D g(host::Lock());
    RmDevice* d = Find3DAs<RmDevice>(rmDevice);
    if (!d) return false;
    *out = d->state;
    return true;
}

bool GetFrameState(const void* frame, FrameState* out) {
    Guard3D g(host::Lock());
    Frame* f = Find3DAs<Frame>(frame);
    if (!f) return false;
    // "0" stands for no parent, the same text that marks a missing reference frame.
    out->parent = f->parent ? f->parent->name : "0";
    out->positionReference = f->positionReference;
    std::copy(f->position, f->position + 3, out->position);
    out->orientationReference = f->orientationReference;
    std::copy(f->orientation, f->orientation + 6, out->orientation);
    out->background = f->background;
    // The lists are emptied first, so a caller may reuse one structure for several frames without
    // collecting old names.
    out->lights.clear();
    for (Light* l : f->lights)
        out->lights.push_back(l->name);
    out->children.clear();
    for (Frame* c : f->children)
        out->children.push_back(c->name);
    return true;
}

bool GetLightState(const void* light, LightState* out) {
    Guard3D g(host::Lock());
    Light* l = Find3DAs<Light>(light);
    if (!l) return false;
    *out = LightState{(int)l->type, l->color};
    return true;
}

// The device and camera names are those noted when the viewport was made.
bool GetViewportState(const void* viewport, ViewportState* out) {
    Guard3D g(host::Lock());
    Viewport* v = Find3DAs<Viewport>(viewport);
    if (!v) return false;
    *out = v->state;
    return true;
}

// The Rm is registered under both of its interfaces, so the lookup can start from either pointer.
bool GetRMState(const void* rm, RMState* out) {
    Guard3D g(host::Lock());
    Rm* r = Find3DAs<Rm>(rm);
    if (!r) return false;
    *out = r->state;
    return true;
}

} // namespace host

using namespace host;

// The pointer given out leads to the interface inside the new Rm, not to the Rm itself. Release
// finds its way back through the rm member.
HRESULT WINAPI Direct3DRMCreate(IDirect3DRM** out) {
    Guard3D g(host::Lock());
    Record("Direct3DRMCreate()");
    if (out) *out = nullptr;
    HRESULT hr;
    if (FailingHr("Direct3DRMCreate", &hr)) return hr;
    if (!out) return D3DRMERR_BADVALUE;
    *out = static_cast<IDirect3DRM*>(&(new Rm)->first);
    return D3DRM_OK;
}
