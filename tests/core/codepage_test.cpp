// The stand-in's texts between code pages: MultiByteToWideChar from CP932, MessageBoxW, and
// what a box shows under the system's ANSI code page.
#include "tests/support/fixture.h"
#include "tests/support/text.h"

#include <string>
#include <vector>

using testing_support::Bytes;
using testing_support::Cp932;

namespace {

using StandInCodePages = HostTest;

// Copies exactly n units and does not stop at a zero, so a comparison also covers the terminator
// and the filler behind it; n must stay within the buffer.
std::u16string Units(const WCHAR* wide, int n) {
    return std::u16string(wide, wide + n);
}

TEST_F(StandInCodePages, MultiByteToWideCharConvertsCp932IntoTheBufferItIsGiven) {
    const std::string text = Cp932(u8"メッセージ"); // 10 bytes, 5 characters
    struct Case {
        const char* name;
        int bytes;
        int units;
        int result;
        std::u16string written; // the buffer's start afterwards ('#' untouched)
    };
    // A source length of -1 takes the terminator along, so five characters give 6. A length of 4
    // covers two double-byte characters and gives 2 with no zero. With room for 5 the result is 0,
    // yet those five units are expected in the buffer.
    const Case cases[] = {
        {"the whole text and its zero", -1, 16, 6, std::u16string(u"メッセージ") + u'\0' + u"#"},
        {"the size it needs", -1, 0, 6, u"######"},
        {"a length: no zero", 4, 16, 2, u"メッ#"},
        {"a buffer one unit short gets what fits", -1, 5, 0, u"メッセージ#"},
        {"a buffer of exactly the size", -1, 6, 6, std::u16string(u"メッセージ") + u'\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WCHAR wide[16];
        // Refilled for each case, so that units left by an earlier one cannot pass for a fresh
        // write.
        std::fill(wide, wide + 16, u'#');
        // A size of 0 goes with a null buffer and only asks for the size needed, which is why that
        // case expects nothing but filler.
        EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text.c_str(), c.bytes,
                                      c.units ? wide : nullptr, c.units),
                  c.result);
        EXPECT_EQ(Units(wide, (int)c.written.size()), c.written);
    }
    // Entry 0 is the first case's call. 0x8 is MB_ERR_INVALID_CHARS, and the text is logged as its
    // raw CP932 bytes.
    EXPECT_EQ(host::JournalWith("MultiByteToWideChar(")[0],
              "MultiByteToWideChar(932, 0x8, \"" + text + "\", -1, wide, 16)");
}

TEST_F(StandInCodePages, MultiByteToWideCharRefusesWhatIsNotCp932AndFailsOnRequest) {
    WCHAR wide[8];
    struct Case {
        const char* name;
        const char* text;
        int bytes;
        int units;
    };
    // In the first row the byte after 0x81 is the string's own zero, which is no trail byte. In
    // the second the length of 1 ends the text right after the lead byte.
    const Case cases[] = {
        {"a lead byte without its trail", "a\x81", -1, 8},
        {"a lead byte before the zero", "\x82", 1, 8},
        {"a pair CP932 leaves undefined", "\x85\x40", -1, 8},
        {"no text", nullptr, -1, 8},
        {"an empty length", "a", 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, c.text, c.bytes, wide, c.units),
                  0);
    }
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a", -1, nullptr, 8), 0)
        << "a size without a buffer";
    // The requested failure is used up by one call: the next returns 0, and the same call after it
    // converts again and returns 2, the letter and its zero.
    host::FailCall("MultiByteToWideChar", 0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a", -1, wide, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a", -1, wide, 8), 2);
}

// The box for a missing sound device, as each call shows it on a Japanese and on an English
// Windows: the ANSI box reads its bytes in the system's code page, the Unicode box reads right.
TEST_F(StandInCodePages, AnAnsiBoxReadsItsBytesInTheSystemCodePageAUnicodeBoxReadsRight) {
    const std::string text = u8"DirectSoundの構築に失敗しました。";
    const std::string caption = u8"メッセージ";
    // CP932 read as 1252: 0x8D and 0x81 are the C1 controls of the same value.
    const std::string garbledText = u8"DirectSound‚Ì\u008D\\’z‚ÉŽ¸”s‚µ‚Ü‚µ‚½\u0081B";
    // Each CP932 byte becomes one character: the first kana is 0x83 0x81, shown as ƒ and U+0081,
    // so the five characters turn into ten.
    const std::string garbledCaption = u8"ƒ\u0081ƒbƒZ\u0081[ƒW";
    struct Case {
        UINT codePage;
        bool wide;
        const std::string& shownText;
        const std::string& shownCaption;
    };
    const Case cases[] = {
        {932, false, text, caption},
        {932, true, text, caption},
        {1252, false, garbledText, garbledCaption},
        {1252, true, text, caption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + (c.wide ? " MessageBoxW" : " MessageBoxA"));
        // Each case starts from an empty record, which the count of one box below relies on.
        host::Reset();
        host::SetAnsiCodePage(c.codePage);
        if (c.wide) {
            WCHAR wideText[64], wideCaption[16];
            // A result of 0 could leave the array unfilled, so the test stops before the box reads
            // it.
            ASSERT_GT(MultiByteToWideChar(932, 0, Cp932(text).c_str(), -1, wideText, 64), 0);
            ASSERT_GT(MultiByteToWideChar(932, 0, Cp932(caption).c_str(), -1, wideCaption, 16), 0);
            EXPECT_EQ(MessageBoxW(nullptr, wideText, wideCaption, MB_ICONWARNING), IDOK);
        } else {
            EXPECT_EQ(
                MessageBoxA(nullptr, Cp932(text).c_str(), Cp932(caption).c_str(), MB_ICONWARNING),
                IDOK);
        }
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        const host::MessageBoxRecord& box = host::MessageBoxes()[0];
        EXPECT_EQ(box.function, c.wide ? "MessageBoxW" : "MessageBoxA");
        EXPECT_EQ(Bytes(box.shownText), Bytes(c.shownText));
        EXPECT_EQ(Bytes(box.shownCaption), Bytes(c.shownCaption));
        EXPECT_EQ(Bytes(box.text), Bytes(Cp932(text))) << "the program's bytes, either way";
        EXPECT_EQ(Bytes(box.caption), Bytes(Cp932(caption)));
        EXPECT_EQ(box.type, (UINT)MB_ICONWARNING);
    }
    // Two cases call MessageBoxW, but the reset before the last one leaves a single line. It holds
    // the text in UTF-8, and 0x30 is MB_ICONWARNING.
    EXPECT_EQ(
        host::JournalWith("MessageBoxW("),
        std::vector<std::string>{"MessageBoxW(0, L\"" + text + "\", L\"" + caption + "\", 0x30)"});
}

TEST_F(StandInCodePages, MessageBoxWKeepsWhatCp932CannotHoldOnlyInItsUtf8) {
    const WCHAR text[] = u"5 €";
    EXPECT_EQ(MessageBoxW(nullptr, text, nullptr, MB_OK), IDOK);
    host::FailCall("MessageBoxW", 0);
    EXPECT_EQ(MessageBoxW(nullptr, text, nullptr, MB_OK), 0);
    ASSERT_EQ(host::MessageBoxes().size(), 1u) << "a failed box shows nothing";
    const host::MessageBoxRecord& box = host::MessageBoxes()[0];
    EXPECT_EQ(box.shownText, "5 \xE2\x82\xAC"); // the euro sign, in UTF-8
    // CP932 has no euro sign, so a question mark takes its place.
    EXPECT_EQ(box.text, "5 ?");
    EXPECT_EQ(box.shownCaption, "Error") << "no caption: the system's";
    EXPECT_EQ(box.caption, "Error");
}

} // namespace
