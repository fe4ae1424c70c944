// The live platform's message boxes and debugger lines: standard error, in UTF-8.
#include "app/diag.h"
#include "platform/live/messages.h"
#include "tests/support/fixture.h"
#include "tests/support/text.h"

#include <cstdio>
#include <string>

namespace {

using testing_support::Cp932;

std::string Contents(FILE* f) {
    fflush(f);
    rewind(f);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    return out;
}

class LiveMessages : public HostTest {};

// The same line whichever box the program showed: the Unicode one, or the bytes where the
// conversion failed.
TEST_F(LiveMessages, AMessageBoxIsWrittenInUtf8AndAnsweredAtOnce) {
    const struct {
        const char* box;
        bool converts;
    } cases[] = {{"MessageBoxW", true}, {"MessageBoxA", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        host::Reset();
        if (!c.converts) host::FailCall("MultiByteToWideChar", 0);
        FILE* f = tmpfile();
        ASSERT_NE(f, nullptr);
        live::ReportMessageBoxes(f);
        ShowMessage(Cp932(u8"DirectSoundの構築に失敗しました。").c_str());
        EXPECT_EQ(Contents(f), u8"hanerukao: メッセージ: DirectSoundの構築に失敗しました。\n");
        ASSERT_EQ(host::MessageBoxes().size(), 1u) << "the box itself as the model keeps it";
        EXPECT_EQ(host::MessageBoxes()[0].function, c.box);
        fclose(f);
    }
}

TEST_F(LiveMessages, DebuggerLinesOneALine) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    live::ReportDebugLines(f);
    DebugLog(Cp932(u8"%dbitカラーで起動します\n").c_str(), 16);
    EXPECT_EQ(Contents(f), u8"hanerukao: debug: 16bitカラーで起動します\n");
    fclose(f);
}

} // namespace
