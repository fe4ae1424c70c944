// Shared part of the stand-in's 3D model (d3d.cpp, d3drm.cpp): the objects' common base, the
// lookup from interface pointers to objects, and names for journal lines.
#pragma once

#include "platform/host/core.h"
#include "platform/host/ddraw_model.h"

#include <string>

namespace host {

typedef std::lock_guard<HostMutex> Guard3D;

// A 3D object. It is known by the interface pointers it registers; `refs` counts every
// reference, the model's own (Hold/Drop, not journalled) included.
struct Object3D : Object {
    explicit Object3D(const char* prefix);
    ~Object3D() override;
    std::string name;
    ULONG refs = 1;
    void Register(const void* iface);
    void Hold() { ++refs; }
    void Drop() {
        if (--refs == 0) delete this;
    }
};

Object3D* Find3D(const void* iface);
template <class T> T* Find3DAs(const void* iface) {
    return dynamic_cast<T*>(Find3D(iface));
}
// "frame#2" for a 3D object, a surface's or DirectDraw object's name, "0" for null.
std::string Name3D(const void* iface);
std::string HexText(const void* p);

// d3d.cpp, for the retained-mode model: the Direct3D device behind an interface, its maker and
// the size of its surface; false when `device` is not a live Direct3D device.
bool Direct3DDeviceFacts(const void* device, const void** direct3D, DWORD* width, DWORD* height);

} // namespace host
