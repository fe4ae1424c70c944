// PreviewBitmapName "TEST1": the preview window stretches the bitmap over its client area on
// every paint and frees what it made each time.
#include "tests/shell/shell_fixture.h"
#include "tests/support/windows.h"

#include <regex>
#include <string>
#include <vector>

namespace {

class PreviewBitmap : public ShellTest {
  protected:
    // The window another program gives for the preview, and the preview run in it: painted
    // at creation and once more at 10 ms, ended when the parent goes at 20 ms.
    void RunPreviewIn(int w, int h) {
        HWND parent = testing_support::MakeWindow("Display Settings", testing_support::PlainProc,
                                                  "", WS_POPUP | WS_VISIBLE, 0, 0, w, h);
        ASSERT_NE(parent, nullptr);
        host::SetCommandLine({"/p", std::to_string((uintptr_t)parent)});
        host::At(10, [this] {
            preview = host::Name(AppState.hWnd);
            gdiBetweenPaints = GdiObjects();
            InvalidateRect(AppState.hWnd, nullptr, TRUE);
        });
        host::At(20, [parent] { DestroyWindow(parent); });
        gdiAtStart = GdiObjects();
        host::ClearJournal();
        ASSERT_EQ(CreateMainWindow(host::Instance()), 0);
    }
    // Live bitmaps and device contexts.
    static std::vector<std::string> GdiObjects() {
        std::vector<std::string> out;
        for (const std::string& o : host::LiveObjectList())
            if (o.compare(0, 7, "Bitmap#") == 0 || o.compare(0, 3, "DC#") == 0) out.push_back(o);
        return out;
    }
    // Journal lines of these calls, handles blanked ("hdc", "hbm").
    static std::vector<std::string> Lines(const std::vector<std::string>& prefixes) {
        static const std::regex serial("(hdc|hbm)#[0-9]+");
        std::vector<std::string> out;
        for (const std::string& line : host::Journal())
            for (const std::string& p : prefixes)
                if (line.compare(0, p.size(), p) == 0)
                    out.push_back(std::regex_replace(line, serial, "$1"));
        return out;
    }
    std::string preview;
    std::vector<std::string> gdiAtStart, gdiBetweenPaints;
};

TEST_F(PreviewBitmap, EveryPaintLoadsStretchesAndFreesTheBitmap) {
    RunPreviewIn(152, 112);
    ASSERT_FALSE(preview.empty());
    const std::string inst = host::Name(host::Instance());
    const std::vector<std::string> onePaint = {
        "BeginPaint(" + preview + ")",
        "LoadBitmapA(" + inst + ", TEST1)",
        "CreateCompatibleDC(hdc)",
        "SelectObject(hdc, hbm)",
        "StretchBlt(hdc, 0, 0, 152, 112, hdc, 0, 0, 32, 32, 0xcc0020)",
        "SelectObject(hdc, hbm)",
        "DeleteDC(hdc)",
        "DeleteObject(hbm)",
        "EndPaint(" + preview + ")",
    };
    std::vector<std::string> twoPaints = onePaint;
    twoPaints.insert(twoPaints.end(), onePaint.begin(), onePaint.end());
    EXPECT_EQ(Lines({"BeginPaint(" + preview, "EndPaint(" + preview, "LoadBitmapA(",
                     "CreateCompatibleDC(", "SelectObject(", "StretchBlt(", "DeleteDC(",
                     "DeleteObject(hbm"}),
              twoPaints);
    EXPECT_EQ(gdiBetweenPaints, gdiAtStart);
    EXPECT_EQ(GdiObjects(), gdiAtStart);
    EXPECT_EQ(host::JournalWith("host: "), std::vector<std::string>{});
}

TEST_F(PreviewBitmap, ABitmapThatDoesNotLoadDrawsNothing) {
    host::RemoveBitmapResource("TEST1");
    RunPreviewIn(152, 112);
    EXPECT_EQ(host::JournalWith("LoadBitmapA(").size(), 2u);
    EXPECT_EQ(host::JournalWith("CreateCompatibleDC(").size(), 0u);
    EXPECT_EQ(host::JournalWith("StretchBlt(").size(), 0u);
    EXPECT_EQ(host::JournalWith("EndPaint(" + preview + ")").size(), 2u);
    EXPECT_EQ(GdiObjects(), gdiAtStart);
}

} // namespace
