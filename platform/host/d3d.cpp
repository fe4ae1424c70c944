// Direct3D of the stand-in: the IDirect3D2 of a DirectDraw object, its device list and
// enumeration, Direct3D devices on surfaces; and the registry every 3D object is found in.
#include "platform/host/d3d_model.h"
#include "platform/host/hostctl.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

const GUID IID_IDirect3D2 = {0x686F7374, 0x3344, 0x0002, {0x80, 0, 0, 0, 0, 0, 0x3D, 0x02}};
const GUID IID_IDirect3DRM = {0x686F7374, 0x524D, 0x0001, {0x80, 0, 0, 0, 0, 0, 0x3D, 0x11}};
const GUID IID_IDirect3DRM2 = {0x686F7374, 0x524D, 0x0002, {0x80, 0, 0, 0, 0, 0, 0x3D, 0x12}};
const GUID IID_IDirect3DRMWinDevice = {
    0x686F7374, 0x524D, 0x0057, {0x80, 0, 0, 0, 0, 0, 0x3D, 0x57}};

namespace host {
namespace {

const GUID kRgbDevice = {0x686F7374, 0x4456, 0x0001, {0x80, 0, 0, 0, 0, 0, 0x3D, 0x21}};
const GUID kHalDevice = {0x686F7374, 0x4456, 0x0002, {0x80, 0, 0, 0, 0, 0, 0x3D, 0x22}};

struct Model {
    std::vector<Direct3DDevice> devices = DefaultDirect3DDevices();
    std::map<const void*, Object3D*> interfaces;
    std::map<std::string, unsigned> serials;
};

Model& M() {
    static auto* m = new Model; // never destroyed: product statics release at exit
    return *m;
}

} // namespace

std::string JournalGuid(const GUID& g) {
    char buf[48];
    snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
             g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
             g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {

struct Direct3D;

struct Device : Object3D, IDirect3DDevice2 {
    Device(Direct3D* maker, IDirectDrawSurface* target, DWORD w, DWORD h);
    ~Device() override;
    Direct3D* d3d;
    IDirectDrawSurface* surface;
    DWORD width;
    DWORD height;

    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3DDevice2::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    ULONG AddRef() override {
        Guard3D g(host::Lock());
        Record("IDirect3DDevice2::AddRef()");
        return ++refs;
    }
    ULONG Release() override {
        Guard3D g(host::Lock());
        Record("IDirect3DDevice2::Release()");
        ULONG left = refs - 1;
        Drop();
        return left;
    }
};

struct Direct3D : Object3D, IDirect3D2 {
    explicit Direct3D(IDirectDraw* owner) : Object3D("d3d"), dd(owner) {
        Register(static_cast<IDirect3D2*>(this));
        HoldDirectDraw(dd); // Direct3D lives on its DirectDraw object
    }
    ~Direct3D() override { DropDirectDraw(dd); }
    IDirectDraw* dd;

    HRESULT QueryInterface(REFIID iid, void**) override {
        Fatal("IDirect3D2::QueryInterface(%s) is not modelled", IidName(iid).c_str());
    }
    ULONG AddRef() override {
        Guard3D g(host::Lock());
        Record("IDirect3D2::AddRef()");
        return ++refs;
    }
    ULONG Release() override {
        Guard3D g(host::Lock());
        Record("IDirect3D2::Release()");
        ULONG left = refs - 1;
        Drop();
        return left;
    }

    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override {
        Guard3D g(host::Lock());
        Record("IDirect3D2::EnumDevices()");
        HRESULT hr;
        if (FailingHr("IDirect3D2::EnumDevices", &hr)) return hr;
        if (!callback) return DDERR_INVALIDPARAMS;
        std::vector<Direct3DDevice> devices = M().devices;
        for (Direct3DDevice& d : devices) {
            std::vector<char> description(d.description.begin(), d.description.end());
            std::vector<char> name(d.name.begin(), d.name.end());
            description.push_back('\0');
            name.push_back('\0');
            D3DDEVICEDESC hw = d.hardware, hel = d.emulation;
            hw.dwSize = hel.dwSize = sizeof(D3DDEVICEDESC);
            GUID guid = d.guid;
            if (callback(&guid, description.data(), name.data(), &hw, &hel, context) ==
                D3DENUMRET_CANCEL)
                break;
        }
        return DD_OK;
    }

    HRESULT CreateDevice(REFCLSID which, LPDIRECTDRAWSURFACE target,
                         IDirect3DDevice2** out) override {
        Guard3D g(host::Lock());
        Record("IDirect3D2::CreateDevice(%s, %s)", JournalGuid(which).c_str(),
               Name3D(target).c_str());
        if (out) *out = nullptr;
        HRESULT hr;
        if (FailingHr("IDirect3D2::CreateDevice", &hr)) return hr;
        if (!out || !target) return DDERR_INVALIDPARAMS;
        const Direct3DDevice* device = nullptr;
        for (const Direct3DDevice& d : M().devices)
            if (SameGuid(d.guid, which)) device = &d;
        if (!device) return D3DERR_INVALID_DEVICE;
        SurfaceFacts facts;
        if (!GetSurfaceFacts(target, &facts)) return DDERR_INVALIDOBJECT;
        // A surface of another DirectDraw object (the display rebuilt while this Direct3D
        // object lives on the old one) is taken, as Wine takes it.
        if (!(facts.caps & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
        if (facts.lost) return DDERR_SURFACELOST;
        if (FAILED(device->createResult)) return device->createResult;
        *out = new Device(this, target, (DWORD)facts.width, (DWORD)facts.height);
        return DD_OK;
    }
};

Device::Device(Direct3D* maker, IDirectDrawSurface* target, DWORD w, DWORD h)
    : Object3D("d3ddev"), d3d(maker), surface(target), width(w), height(h) {
    Register(static_cast<IDirect3DDevice2*>(this));
    d3d->Hold();
    HoldSurface(surface); // a device renders into its surface
}

Device::~Device() {
    DropSurface(surface);
    d3d->Drop();
}

D3DDEVICEDESC Description(D3DCOLORMODEL model, DWORD renderDepths, DWORD zDepths) {
    D3DDEVICEDESC d;
    memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dcmColorModel = model;
    d.dwDeviceRenderBitDepth = renderDepths;
    d.dwDeviceZBufferBitDepth = zDepths;
    return d;
}

const bool registered = [] {
    OnReset([] { M() = Model{}; });
    return true;
}();

} // namespace

// ---- the common base ----

Object3D::Object3D(const char* prefix) : Object(Kind::Com) {
    name = std::string(prefix) + "#" + std::to_string(++M().serials[prefix]);
}

Object3D::~Object3D() {
    auto& m = M().interfaces;
    for (auto it = m.begin(); it != m.end();)
        it = it->second == this ? m.erase(it) : std::next(it);
}

void Object3D::Register(const void* iface) {
    M().interfaces[iface] = this;
}

Object3D* Find3D(const void* iface) {
    if (!iface) return nullptr;
    auto& m = M().interfaces;
    auto it = m.find(iface);
    return it == m.end() ? nullptr : it->second;
}

std::string HexText(const void* p) {
    char buf[32];
    snprintf(buf, sizeof buf, "%#lx", (unsigned long)(uintptr_t)p);
    return buf;
}

std::string Name3D(const void* iface) {
    if (!iface) return "0";
    if (Object3D* o = Find3D(iface)) return o->name;
    std::string other = ObjectName(iface);
    return other;
}

bool SameGuid(const GUID& a, const GUID& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

std::string IidName(REFIID iid) {
    if (SameGuid(iid, IID_IDirect3D2)) return "IID_IDirect3D2";
    if (SameGuid(iid, IID_IDirect3DRM)) return "IID_IDirect3DRM";
    if (SameGuid(iid, IID_IDirect3DRM2)) return "IID_IDirect3DRM2";
    if (SameGuid(iid, IID_IDirect3DRMWinDevice)) return "IID_IDirect3DRMWinDevice";
    return JournalGuid(iid);
}

std::string Direct3DObjectName(const void* object) {
    Object3D* o = Find3D(object);
    return o ? o->name : std::string();
}

HRESULT MakeDirect3D(IDirectDraw* dd, void** out) {
    *out = static_cast<IDirect3D2*>(new Direct3D(dd));
    return DD_OK;
}

bool Direct3DDeviceFacts(const void* device, const void** direct3D, DWORD* width, DWORD* height) {
    Device* d = Find3DAs<Device>(device);
    if (!d) return false;
    *direct3D = static_cast<IDirect3D2*>(d->d3d);
    *width = d->width;
    *height = d->height;
    return true;
}

// ---- control API ----

std::vector<Direct3DDevice> DefaultDirect3DDevices() {
    const DWORD render = DDBD_16 | DDBD_24 | DDBD_32, z = DDBD_16 | DDBD_24;
    Direct3DDevice rgb;
    rgb.guid = kRgbDevice;
    rgb.description = "RGB Direct3D emulation";
    rgb.name = "RGB Emulation";
    rgb.hardware = Description(0, render, z);
    rgb.emulation = Description(D3DCOLOR_RGB, render, z);
    Direct3DDevice hal;
    hal.guid = kHalDevice;
    hal.description = "Wine D3DDevice using WineD3D and OpenGL";
    hal.name = "Direct3D HAL";
    hal.hardware = Description(D3DCOLOR_RGB, render, z);
    hal.emulation = Description(0, render, z);
    return {rgb, hal};
}

void SetDirect3DDevices(const std::vector<Direct3DDevice>& devices) {
    Guard3D g(host::Lock());
    M().devices = devices;
}

std::string DirectDrawOf(const void* direct3D) {
    Guard3D g(host::Lock());
    Direct3D* d = Find3DAs<Direct3D>(direct3D);
    return d ? ObjectName(d->dd) : std::string();
}

ULONG Direct3DRefs(const void* object) {
    Guard3D g(host::Lock());
    Object3D* o = Find3D(object);
    if (!o) Fatal("Direct3DRefs: %s is no live 3D object", HexText(object).c_str());
    return o->refs;
}

} // namespace host
