// Shared set-up of the image tests: the display started on a desktop of a given depth, empty
// slots, picture files in a directory of the test's own, and readers of slots, the back
// buffer and the debugger lines.
#pragma once

#include "images/images.h"
#include "tests/display/display_fixture.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/bytes.h"
#include "tests/support/sbm_builder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace images_test {

using testing_support::BmpFile;
using testing_support::ByteVector;
using testing_support::Cp932;

// 0x00RRGGBB as a 16-bit 565 pixel.
inline uint32_t To565(uint32_t rgb) {
    return ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F);
}

class ImagesTest : public display_test::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        char dir[] = "/tmp/images_test_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        tempDir = dir;
    }
    void TearDown() override {
        for (const std::string& f : files)
            unlink(f.c_str());
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
            rmdir(it->c_str());
        rmdir(tempDir.c_str());
        DisplayTest::TearDown();
        // Bitmaps, memory DCs and global memory of the loaders are freed before they return.
        for (const std::string& o : host::LiveObjectList())
            for (const char* kind : {"Bitmap#", "DC#", "Memory#"})
                EXPECT_NE(o.compare(0, strlen(kind), kind), 0) << o << " left alive";
    }

    // The display in full screen on a 1024x768 desktop of that depth; the journal then
    // starts empty.
    void Start(int desktopBpp) {
        ASSERT_EQ(StartDisplay(desktopBpp), 1);
        host::ClearJournal();
    }

    // A file in the test's directory; the path is returned. `name` may hold a subdirectory,
    // which is made.
    std::string WriteFile(const std::string& name, const ByteVector& bytes) {
        size_t slash = name.find('/');
        if (slash != std::string::npos) {
            std::string dir = tempDir + "/" + name.substr(0, slash);
            mkdir(dir.c_str(), 0700);
            dirs.push_back(dir);
        }
        std::string path = tempDir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (!f) return path;
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
        files.push_back(path);
        return path;
    }

    // A 24-bit BMP whose pixel (x, y) is colour(x, y), 0x00RRGGBB, rows top-down as seen.
    template <class F> std::string WriteBmp(const std::string& name, int w, int h, F colour) {
        BmpFile bmp;
        bmp.width = w;
        bmp.height = h;
        bmp.bitCount = 24;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                bmp.pixels.push_back(colour(x, y));
        return WriteFile(name, testing_support::BuildBmp(bmp));
    }

    static host::Image SlotImage(WORD index) {
        return host::SurfaceImage(ImageSlots[index].surface);
    }
    static host::Image BackImage() { return host::SurfaceImage(g_DDraw.back); }
    static bool AllBlack(const host::Image& img) {
        for (uint32_t p : img.pixels)
            if (p != 0) return false;
        return true;
    }
    // Debugger lines from `from` on, against UTF-8 texts.
    static std::vector<std::string> Logged(size_t from) { return DebugLines(from); }

    std::string tempDir;
    std::vector<std::string> files;
    std::vector<std::string> dirs;
};

} // namespace images_test
