// Shared set-up of the 3D tests: the display started with 3D wanted, a fresh g_D3D, and
// readers of what the 3D object made. Every scenario ends as the program does: after static
// termination (g_D3D, then g_DDraw) nothing may be left alive.
#pragma once

#include "d3d/cd3d.h"
#include "tests/display/display_fixture.h"
#include "tests/support/d3d_state.h"

#include <string>
#include <vector>

namespace d3d_test {

using testing_support::Cp932;

// The device Wine offers for OpenGL, the one the stand-in offers second.
inline const char kHalDescription[] = "Wine D3DDevice using WineD3D and OpenGL";

inline host::Direct3DDevice Device(const std::string& description, D3DCOLORMODEL hwModel,
                                   DWORD hwRender, DWORD hwZ, D3DCOLORMODEL helModel,
                                   DWORD helRender, DWORD helZ, BYTE id) {
    host::Direct3DDevice d;
    d.guid = GUID{0x74657374, 0x3344, (WORD)id, {0x80, 0, 0, 0, 0, 0, 0, id}};
    d.description = description;
    d.name = "device " + std::to_string(id);
    d.hardware = D3DDEVICEDESC{sizeof(D3DDEVICEDESC), 0, hwModel, 0, hwRender, hwZ};
    d.emulation = D3DDEVICEDESC{sizeof(D3DDEVICEDESC), 0, helModel, 0, helRender, helZ};
    return d;
}

class D3DTest : public display_test::DisplayTest {
  protected:
    void SetUp() override {
        ResetD3DState(); // before the stand-in and the display are reset
        DisplayTest::SetUp();
        AppState.use3D = 1;
    }
    void TearDown() override {
        ResetD3DState();
        DisplayTest::TearDown();
        EXPECT_EQ(Objects3D(), std::vector<std::string>{}) << "3D objects left alive";
    }

    // The display on a 1024x768 desktop of that depth, then CD3D::Init; the journal and the
    // message boxes counted from the start of CD3D::Init.
    int Start3D(int desktopBpp = 16) {
        EXPECT_EQ(StartDisplay(desktopBpp), 1);
        host::ClearJournal();
        boxesBefore = host::MessageBoxes().size();
        debugBefore = host::DebugOutput().size();
        return g_D3D.Init();
    }

    std::vector<std::string> NewMessages() const {
        std::vector<std::string> out;
        const auto& boxes = host::MessageBoxes();
        for (size_t i = boxesBefore; i < boxes.size(); ++i)
            out.push_back(boxes[i].text);
        return out;
    }
    std::vector<std::string> NewDebugLines() const { return DebugLines(debugBefore); }

    static std::vector<std::string> Objects3D() {
        std::vector<std::string> out;
        for (auto& o : host::LiveObjectList())
            if (o.compare(0, 4, "Com#") == 0) out.push_back(o);
        return out;
    }
    static std::string Name(const void* p) { return host::ObjectName(p); }
    // Journal lines of the 3D interfaces and z-buffer calls, in order.
    static std::vector<std::string> Calls3D(int from = 0) {
        return Calls({"IDirect3D", "Direct3DRMCreate", "IDirectDraw::QueryInterface",
                      "IDirectDrawSurface::AddAttachedSurface",
                      "IDirectDrawSurface::DeleteAttachedSurface"},
                     from);
    }

    size_t boxesBefore = 0;
    size_t debugBefore = 0;
};

} // namespace d3d_test
