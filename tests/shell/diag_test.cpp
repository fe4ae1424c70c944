// ShowMessage and DebugLog: texts, the 256-byte buffer, the box and its owner.
#include "app/diag.h"
#include "tests/shell/fake_ddraw.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/text.h"

#include <string>
#include <vector>

using testing_support::Bytes;
using testing_support::Cp932;

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

using Diagnostics = ShellTest;

TEST_F(Diagnostics, ShowMessageShowsAWarningBoxWithTheJapaneseCaption) {
    ShowMessage("%sが%d個あります", "画像", 3); // the program's own literals: CP932
    ASSERT_EQ(host::MessageBoxes().size(), 1u);
    const host::MessageBoxRecord& box = host::MessageBoxes()[0];
    EXPECT_EQ(Bytes(box.text), Bytes(Cp932(u8"画像が3個あります")));
    EXPECT_EQ(Bytes(box.caption), Bytes(Cp932(u8"メッセージ")));
    EXPECT_EQ(box.type, (UINT)(MB_SYSTEMMODAL | MB_ICONWARNING));
    EXPECT_EQ(box.type, 0x1030u);
    EXPECT_EQ(box.owner, nullptr) << "no window yet: no owner, and the box still shows";
}

TEST_F(Diagnostics, ShowMessageOwnsTheBoxByTheMainWindowAndFlipsToGdiFirst) {
    HWND w = StartMainWindow();
    shell_test::FakeDirectDraw dd;
    size_t boxesAtFlip = 99;
    dd.onFlip = [&] { boxesAtFlip = host::MessageBoxes().size(); };
    g_DDraw.dd = &dd;
    ShowMessage("x");
    EXPECT_EQ(dd.flips, 1);
    EXPECT_EQ(boxesAtFlip, 0u) << "the GDI surface is in front before the box opens";
    g_DDraw.dd = nullptr; // the fake goes before the display object is released
    ASSERT_EQ(host::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::MessageBoxes()[0].owner, w);
}

TEST_F(Diagnostics, MessageBoxUpIsSetExactlyWhileTheBoxIsOpen) {
    HWND w = StartMainWindow();
    std::vector<int> seen;
    host::SetMessageBoxHandler([&](const host::MessageBoxRecord&, int pass) {
        seen.push_back(AppState.messageBoxUp);
        return pass == 2;
    });
    // Messages keep reaching the window procedure while the box is open.
    PostMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(40, 30));
    EXPECT_EQ(AppState.messageBoxUp, 0);
    ShowMessage("wait");
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(AppState.messageBoxUp, 0);
    EXPECT_EQ(firstMouseX, 40);
}

TEST_F(Diagnostics, DebugLogWritesTheTextAsGivenAndAddsNothing) {
    DebugLog("BUFFER LOST:%s\n", "再構築");
    DebugLog("%d", -5);
    ASSERT_EQ(host::DebugOutput().size(), 2u);
    EXPECT_EQ(Bytes(host::DebugOutput()[0]), Bytes(Cp932(u8"BUFFER LOST:再構築\n")));
    EXPECT_EQ(host::DebugOutput()[1], "-5");
    EXPECT_TRUE(host::MessageBoxes().empty());
}

// What fits in 255 bytes is kept exactly; a longer text ends at the last whole character.
struct CutCase {
    const char* name;
    std::string text;
    std::string kept;
};

std::vector<CutCase> CutCases() {
    const std::string a = Cp932(u8"ア");   // 83 41: the trail byte is ASCII
    const std::string eq = Cp932(u8"＝");  // 81 81: the trail byte looks like a lead byte
    const std::string kana = Cp932(u8"ｱ"); // B1: one byte
    return {
        {"255 ASCII bytes fit", std::string(255, 'a'), std::string(255, 'a')},
        {"300 ASCII bytes are cut to 255", std::string(300, 'b'), std::string(255, 'b')},
        {"a double-byte character ending at 255 fits", std::string(253, 'c') + a,
         std::string(253, 'c') + a},
        {"a double-byte character over the end goes whole", std::string(254, 'd') + a + "tail",
         std::string(254, 'd')},
        {"trail bytes that look like lead bytes", Repeat(eq, 128), Repeat(eq, 127)},
        {"the same, one byte later", "e" + Repeat(eq, 128), "e" + Repeat(eq, 127)},
        {"half-width kana are single bytes", std::string(254, 'f') + kana + kana,
         std::string(254, 'f') + kana},
        {"Japanese text throughout", Repeat(Cp932(u8"画面"), 70),
         Repeat(Cp932(u8"画面"), 63) + Cp932(u8"画")},
    };
}

// One character of each lead-byte range edge, as a file name in a "BMP[%s]" line may hold:
// 0x9F ends the first range, 0xE0 starts level-2 kanji, 0xFC ends the second range.
struct LeadCase {
    const char* character; // UTF-8
    unsigned char lead;    // its CP932 lead byte
};
const LeadCase kLeadCases[] = {
    {u8"檗", 0x9F}, {u8"漾", 0xE0}, {u8"鵝", 0xEA},
    {u8"ⅰ", 0xFA}, {u8"纊", 0xFA}, {u8"涖", 0xFB}, {u8"髜", 0xFC}, // 纊: FA 5C, a backslash trail
};

TEST_F(Diagnostics, LongTextsAreCutAtACharacterBoundaryInsideTheBuffer) {
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.kept.size(), 255u);
        host::Reset();
        ShowMessage("%s", c.text.c_str());
        DebugLog("%s", c.text.c_str());
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        EXPECT_EQ(Bytes(host::MessageBoxes()[0].text), Bytes(c.kept));
        ASSERT_EQ(host::DebugOutput().size(), 1u);
        EXPECT_EQ(Bytes(host::DebugOutput()[0]), Bytes(c.kept));
    }
}

TEST_F(Diagnostics, ACharacterOfEitherLeadRangeOverTheEndGoesWhole) {
    for (const LeadCase& c : kLeadCases) {
        const std::string ch = Cp932(c.character);
        SCOPED_TRACE(Bytes(ch));
        ASSERT_EQ(ch.size(), 2u);
        ASSERT_EQ((unsigned char)ch[0], c.lead);
        // 254 bytes before it: the character would straddle the 255th byte. 253: it fits.
        for (size_t before : {(size_t)254, (size_t)253}) {
            std::string kept = std::string(before, 'h') + (before == 254 ? "" : ch);
            host::Reset();
            ShowMessage("%s", (std::string(before, 'h') + ch + "tail").c_str());
            DebugLog("BMP[%s]", (std::string(before - 4, 'h') + ch + "tail").c_str());
            ASSERT_EQ(host::MessageBoxes().size(), 1u);
            EXPECT_EQ(Bytes(host::MessageBoxes()[0].text), Bytes(kept)) << before;
            ASSERT_EQ(host::DebugOutput().size(), 1u);
            EXPECT_EQ(Bytes(host::DebugOutput()[0]), Bytes("BMP[" + kept.substr(4))) << before;
        }
        // Characters throughout: the cut counts pairs from the start.
        host::Reset();
        ShowMessage("xx%s", Repeat(ch, 130).c_str());
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        EXPECT_EQ(Bytes(host::MessageBoxes()[0].text), Bytes("xx" + Repeat(ch, 126)));
    }
}

TEST_F(Diagnostics, FormattedExpansionIsCutLikeALiteral) {
    // The cut applies to the formatted text, not to the format.
    ShowMessage("%s%s%d", std::string(250, 'g').c_str(), Cp932(u8"画像").c_str(), 12345);
    ASSERT_EQ(host::MessageBoxes().size(), 1u);
    EXPECT_EQ(Bytes(host::MessageBoxes()[0].text),
              Bytes(std::string(250, 'g') + Cp932(u8"画像") + "1"));
}

} // namespace
