// What the stand-in's 3D model needs of its DirectDraw model: facts about surfaces, references
// the model itself holds (not journalled), and the Direct3D interface of a DirectDraw object.
// Included by platform/host/*.cpp only.
#pragma once

#include "platform/host/win32.h"

#include <string>

namespace host {

struct SurfaceFacts {
    DWORD caps;
    int width;
    int height;
    int bpp;
    bool lost;
    const IDirectDraw* owner; // the DirectDraw object that made it; null once that is gone
};
// False when `surface` is not a live surface.
bool GetSurfaceFacts(const IDirectDrawSurface* surface, SurfaceFacts* out);
void HoldSurface(IDirectDrawSurface* surface);
void DropSurface(IDirectDrawSurface* surface);
void HoldDirectDraw(IDirectDraw* dd);
void DropDirectDraw(IDirectDraw* dd);
// The free video memory GetCaps reports for the driver behind `dd`.
DWORD VideoMemoryFree(const IDirectDraw* dd);

// d3d.cpp: a new IDirect3D2 on `dd` (one reference), and names for journal lines.
HRESULT MakeDirect3D(IDirectDraw* dd, void** out);
std::string IidName(REFIID iid);
std::string Direct3DObjectName(const void* object); // "" when it is no 3D object
bool SameGuid(const GUID& a, const GUID& b);

} // namespace host
