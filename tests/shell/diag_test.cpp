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

// The texts stay CP932; the box shows them as Unicode, so it reads the same on an English
// Windows (ANSI code page 1252) as on a Japanese one.
TEST_F(Diagnostics, TheBoxReadsInJapaneseWhateverTheSystemCodePage) {
    const std::string text = u8"DirectSoundの構築に失敗しました。";
    for (UINT codePage : {932u, 1252u}) {
        SCOPED_TRACE(codePage);
        host::Reset();
        host::SetAnsiCodePage(codePage);
        HWND w = StartMainWindow();
        host::ClearJournal();
        ShowMessage("DirectSoundの構築に失敗しました。");
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        const host::MessageBoxRecord& box = host::MessageBoxes()[0];
        EXPECT_EQ(box.function, "MessageBoxW");
        EXPECT_EQ(box.shownText, text);
        EXPECT_EQ(box.shownCaption, u8"メッセージ");
        EXPECT_EQ(box.owner, w);
        EXPECT_EQ(box.type, 0x1030u);
        EXPECT_EQ(host::JournalWith("MultiByteToWideChar("),
                  (std::vector<std::string>{
                      "MultiByteToWideChar(932, 0x8, \"" + Cp932(u8"メッセージ") +
                          "\", -1, wide, 11)",
                      "MultiByteToWideChar(932, 0x8, \"" + Cp932(text) + "\", -1, wide, 256)",
                  }))
            << "each buffer holds a unit for every byte and the zero";
        EXPECT_TRUE(host::JournalWith("MessageBoxA(").empty());
    }
}

// Where a text does not convert (a Windows without code page 932, or bytes that are not CP932)
// the box gets the bytes, caption and text alike, as an ANSI box always showed them.
TEST_F(Diagnostics, WithoutTheConversionTheBoxGetsTheBytesAsBefore) {
    struct Case {
        const char* name;
        int failingConversion; // 1 the caption's, 2 the text's, 0 none
        std::string text;      // CP932
    };
    // (Not in the macro: a stringised literal would have to be CP932, which lacks these.)
    const std::string kCaptionIn1252 = u8"ƒ\u0081ƒbƒZ\u0081[ƒW";
    const Case cases[] = {
        {"the caption does not convert", 1, Cp932(u8"パレットの作成に失敗しました")},
        {"the text does not convert", 2, Cp932(u8"パレットの作成に失敗しました")},
        {"the text is not CP932", 0, "BMP[\x85\x40]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::Reset();
        host::SetAnsiCodePage(1252);
        HWND w = StartMainWindow();
        if (c.failingConversion) host::FailCall("MultiByteToWideChar", 0, c.failingConversion);
        ShowMessage("%s", c.text.c_str());
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        const host::MessageBoxRecord& box = host::MessageBoxes()[0];
        EXPECT_EQ(box.function, "MessageBoxA");
        EXPECT_EQ(Bytes(box.text), Bytes(c.text));
        EXPECT_EQ(Bytes(box.caption), Bytes(Cp932(u8"メッセージ")));
        EXPECT_EQ(box.shownCaption, kCaptionIn1252) << "read in code page 1252";
        EXPECT_EQ(box.owner, w);
        EXPECT_EQ(box.type, 0x1030u);
        EXPECT_TRUE(host::JournalWith("MessageBoxW(").empty());
        EXPECT_EQ(AppState.messageBoxUp, 0);
    }
}

TEST_F(Diagnostics, AFailedBoxIsNotShownAgainAnotherWay) {
    host::FailCall("MessageBoxW", 0);
    ShowMessage("x");
    EXPECT_TRUE(host::MessageBoxes().empty());
    EXPECT_TRUE(host::JournalWith("MessageBoxA(").empty());
    EXPECT_EQ(host::JournalWith("MessageBoxW(").size(), 1u);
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
        EXPECT_EQ(host::MessageBoxes()[0].function, "MessageBoxW")
            << "what is kept is whole characters, and the wide buffer holds them all";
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
            EXPECT_EQ(host::MessageBoxes()[0].function, "MessageBoxW") << before;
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
