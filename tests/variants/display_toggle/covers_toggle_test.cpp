// Alt+Enter with other monitors: in the window the covers go and every monitor shows the
// desktop; back to full screen they cover the other monitors where the mode put them.
#include "tests/shell/covers_fixture.h"

namespace display_test {
namespace {

using CoversToggle = CoversTest;

TEST_F(CoversToggle, TheCoversGoWithFullScreenAndComeBackWithIt) {
    const std::vector<std::string> running = {"-1024,0,0,768", "640,0,1664,768"};
    auto altEnter = [] { SendMessageA(AppState.hWnd, WM_SYSKEYUP, VK_RETURN, 0x20000001); };
    Script script = {
        {400, [&] { EXPECT_EQ(Shown(), running); }},
        {500,
         [&] {
             altEnter();
             ASSERT_FALSE(g_DDraw.coopFlags & DDSCL_FULLSCREEN);
             EXPECT_EQ(Shown(), std::vector<std::string>{});
             EXPECT_EQ(RectTexts(host::MonitorRects()).at(2), "1024,0,2048,768");
         }},
        {600,
         [&] {
             altEnter();
             ASSERT_TRUE(g_DDraw.coopFlags & DDSCL_FULLSCREEN);
             EXPECT_EQ(Shown(), running);
             ExpectManners();
         }},
    };
    EXPECT_EQ(RunSaver(host::Platform::Windows, {{-1024, 0, 0, 768}, {1024, 0, 2048, 768}}, script),
              0);
    EXPECT_TRUE(endedByEscape);
}

} // namespace
} // namespace display_test
