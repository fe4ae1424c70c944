// The media as the window procedure drives them: activation and minimising, the close,
// MCI notifications, the frame driver while a movie covers the window, and the start-up's
// sound step.
#include "app/shell.h"
#include "tests/display/display_fixture.h"
#include "tests/sound/sound_fixture.h"

#include <algorithm>

namespace sound_test {
namespace {

using testing_support::Cp932;

// Builds on the display tests' fixture rather than SoundTest, so it has to reset the sound state
// and the device clock itself.
class MediaInShell : public display_test::DisplayTest {
  protected:
    void SetUp() override {
        display_test::DisplayTest::SetUp();
        ResetSoundState();
    }
    void TearDown() override {
        // Sound first: the streaming thread has to be joined before decoder, a member of the
        // fixture, is destroyed, and the clock is released so that it is not left held for the
        // next test.
        ResetSoundState();
        host::HoldDeviceClock(false);
        display_test::DisplayTest::TearDown();
    }
    // WinMain's start-up up to the frame loop, with every medium open and playing and a module
    // streaming (held on the device clock).
    void StartSaverWithMedia() {
        host::SetDesktop(1024, 768, 16);
        host::SetCommandLine({"/s"});
        InitFramework();
        ASSERT_TRUE(CreateMainWindow(host::Instance()));
        ASSERT_TRUE(g_DDraw.Init());
        ASSERT_TRUE(g_DSound.Init());
        InitApplication();
        MSG m;
        // Messages left over from creating the window are handled now; otherwise the first
        // RunFrame of a test would meet them.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        // The three media are marked open and playing directly, and 0, the MCI success code, is
        // prepared for the commands they will send.
        MidiState = MidiStateData{1, 0, 1};
        CdState = CdStateData{1, 0, 1, "", ""};
        MovieState = MovieStateData{1, 1};
        const char* ok[] = {"stop MIDI",    "play MIDI notify",    "close MIDI",
                            "stop cdaudio", "play cdaudio notify", "close cdaudio",
                            "stop MOVIE",   "play MOVIE notify",   "close MOVIE"};
        for (const char* t : ok)
            host::AnswerMci(t, 0);
        // Held before the thread starts, so it queues two blocks and then sleeps, leaving the
        // module playing for as long as a test needs.
        host::HoldDeviceClock(true);
        decoder = std::make_unique<FakeDecoder>(1000);
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 8192, 32768, 4, 16, 0};
        ASSERT_EQ(waveOutOpen(&ModuleStream.waveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL),
                  0u);
        for (int k = 0; k < 2; ++k) {
            ModuleStream.headers[k].lpData = ModuleStream.buffers[k];
            ModuleStream.headers[k].dwBufferLength = kModuleBlockBytes;
        }
        ModuleStream.decoder = decoder.get();
        ModulePlayer.library = host::NewLibrary();
        ModuleStream.loaded = 1;
        ASSERT_EQ(StartModule(), 1);
        host::WaitForThreadSleeping();
        // Cleared last, so that the CreateThread line of this set-up does not count as a start in
        // MediaCalls.
        host::ClearJournal();
    }
    // Main-thread lines that are MCI commands, module joins or thread starts, in order.
    static std::vector<std::string> MediaCalls() {
        std::vector<std::string> out;
        for (const std::string& l : host::Journal()) {
            // rfind at position 0 tests for a prefix. Lines of other threads begin with thread#
            // and so match none of the branches.
            if (l.rfind("mciSendStringA(\"", 0) == 0) {
                size_t end = l.find('"', 16);
                std::string text = l.substr(16, end - 16);
                // The last argument is the notify window, written as 0 when there is none: play
                // MIDI notify with a window becomes play MIDI notify|main, while stop MIDI stays
                // as it is.
                bool notify = l.compare(l.size() - 3, 3, " 0)") != 0;
                out.push_back(text + (notify ? "|main" : ""));
            } else if (l.rfind("WaitForSingleObject(", 0) == 0) {
                out.push_back("join");
            } else if (l.rfind("CreateThread(", 0) == 0) {
                out.push_back("start");
            } else if (l.rfind("waveOutClose(", 0) == 0) {
                out.push_back("waveOutClose");
            }
        }
        return out;
    }
    std::unique_ptr<FakeDecoder> decoder;
};

// The module is handled between the CD and the movie, so its join or start stands third in both
// lists.
const std::vector<std::string> kStops = {"stop MIDI", "stop cdaudio", "join", "stop MOVIE"};
const std::vector<std::string> kPlays = {"play MIDI notify|main", "play cdaudio notify|main",
                                         "start", "play MOVIE notify|main"};

TEST_F(MediaInShell, DeactivationAndMinimisingStopEveryMedium) {
    for (bool minimise : {false, true}) {
        SCOPED_TRACE(minimise ? "minimised" : "deactivated");
        StartSaverWithMedia();
        if (minimise)
            host::Minimize(AppState.hWnd);
        else
            host::SwitchAway();
        EXPECT_EQ(AppState.active, 0);
        EXPECT_EQ(MediaCalls(), kStops);
        EXPECT_EQ(MidiState.playing + CdState.playing + MovieState.playing + ModuleStream.playing,
                  0);
        EXPECT_EQ(host::ThreadsRunning(), 0);
        // A fresh fixture for the second way. The last SetUp is paired with the TearDown that
        // GoogleTest runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(MediaInShell, ReactivationPlaysAgainAfterTheSurfacesAreRestored) {
    StartSaverWithMedia();
    host::TakeDisplay();
    host::ClearJournal();
    host::GiveBackDisplay(); // the saver's window is activated again
    EXPECT_EQ(MediaCalls(), kPlays);
    int firstPlay = host::JournalFind("mciSendStringA(\"play MIDI");
    int lastDisplay = -1;
    const auto& j = host::Journal();
    // The last line of any DirectDraw interface, surfaces included, so the check below means that
    // no such call follows the first play.
    for (int i = 0; i < (int)j.size(); ++i)
        if (j[i].rfind("IDirectDraw", 0) == 0) lastDisplay = i;
    EXPECT_NE(host::JournalFind("OutputDebugStringA(\"BUFFER LOST"), -1);
    EXPECT_GT(firstPlay, lastDisplay) << "the surfaces first";
    EXPECT_EQ(AppState.active, 1);
    EXPECT_EQ(ModuleStream.playing, 1);
}

TEST_F(MediaInShell, AfterTheCloseWasRequestedActivationLeavesTheMediaAlone) {
    StartSaverWithMedia();
    AppState.closing = 1;
    host::SwitchAway();
    host::SwitchBack();
    EXPECT_EQ(MediaCalls(), std::vector<std::string>{});
    EXPECT_EQ(ModuleStream.playing, 1);
}

TEST_F(MediaInShell, DestroyingTheWindowClosesTheMediaBeforeTheSlotsAreReleased) {
    StartSaverWithMedia();
    RequestClose();
    EXPECT_EQ(MediaCalls(), (std::vector<std::string>{"stop MIDI", "close MIDI", "stop cdaudio",
                                                      "close cdaudio", "join", "waveOutClose"}))
        << "the movie is not closed";
    // FreeLibrary is the module's last release, and the module is the last medium closed. -1 means
    // not found, so the check against it keeps the comparison after it from passing without the
    // line.
    int lastMedia = host::JournalFind("FreeLibrary(");
    int firstSlot = host::JournalFind("IDirectDrawSurface::Release()");
    EXPECT_NE(lastMedia, -1);
    EXPECT_GT(firstSlot, lastMedia);
    EXPECT_LT(host::JournalFind("FreeLibrary("), host::JournalFind("PostQuitMessage("));
    EXPECT_EQ(MovieState.open, 1);
    EXPECT_EQ(ModuleStream.loaded, 0);
}

TEST_F(MediaInShell, OnlyASuccessfulNotificationAsksTheMedia) {
    StartSaverWithMedia();
    // The named codes are 2, 4 and 8, and 0x10 is outside the set; anything but
    // MCI_NOTIFY_SUCCESSFUL, 1, must be ignored.
    for (WPARAM code : {(WPARAM)MCI_NOTIFY_SUPERSEDED, (WPARAM)MCI_NOTIFY_ABORTED,
                        (WPARAM)MCI_NOTIFY_FAILURE, (WPARAM)0x10}) {
        EXPECT_EQ(SendMessageA(AppState.hWnd, MM_MCINOTIFY, code, 1), 0);
        EXPECT_TRUE(host::MciCalls().empty()) << code;
    }
    // The handler asks all three media for their mode rather than relying on the device id in
    // lParam, here 7.
    EXPECT_EQ(SendMessageA(AppState.hWnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 7), 0);
    EXPECT_EQ(MediaCalls(), (std::vector<std::string>{"status MIDI mode", "status cdaudio mode",
                                                      "status MOVIE mode"}));
}

TEST_F(MediaInShell, FramesArePresentedAgainOnceTheMovieHasEnded) {
    StartSaverWithMedia();
    AppState.movieShown = 1;
    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(host::JournalFind("IDirectDrawSurface::Flip("), -1) << "the movie covers the window";
    host::AnswerMci("status MOVIE mode", 0, "stopped");
    // Posted and not sent, so RunFrame has to dispatch it. The handler finds the movie stopped,
    // closes it and clears movieShown, and the same call goes on to flip.
    host::PostInput(AppState.hWnd, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 3);
    host::ClearJournal();
    EXPECT_EQ(RunFrame(), 1);
    EXPECT_EQ(MovieState.open, 0);
    EXPECT_EQ(AppState.movieShown, 0);
    EXPECT_GT(host::JournalFind("IDirectDrawSurface::Flip("),
              host::JournalFind("mciSendStringA(\"close MOVIE\""));
}

// A failed rebuild on reactivation closes the window in the middle of the resume: WM_DESTROY's
// CloseModule does nothing for the paused module, and resuming afterwards would start a
// streaming thread that nothing joins before the program ends. The resume is left out once
// the window is gone.
TEST_F(MediaInShell, AFailedRebuildOnReactivationStartsNoMediaAfterTheWindowIsGone) {
    StartSaverWithMedia();
    // The switch away already pauses the media and joins the first thread, so any thread seen
    // later would come from the resume.
    host::SwitchAway();
    EXPECT_EQ(host::ThreadsRunning(), 0);
    host::TakeDisplay(); // not given back: the rebuild fails
    host::ClearJournal();
    host::SwitchBack();
    EXPECT_FALSE(IsWindow(AppState.hWnd));
    EXPECT_EQ(AppState.active, 1) << "the remaining steps still run";
    ASSERT_FALSE(host::MessageBoxes().empty());
    EXPECT_EQ(host::MessageBoxes().back().text,
              Cp932(u8"バッファが復元できません\nアプリケーションを終了します\n"));
    // A resume would have raised this to 2.
    EXPECT_EQ(host::ThreadsStarted(), 1) << "only the thread of the start";
    EXPECT_EQ(host::ThreadsRunning(), 0);
    EXPECT_EQ(ModuleStream.playing, 0);
    // WM_DESTROY closes the CD, which closes whenever it is open; nothing is played afterwards.
    EXPECT_EQ(MediaCalls(), (std::vector<std::string>{"stop cdaudio", "close cdaudio"}));
    EXPECT_EQ(RunFrame(), 0);
}

// The same path without the shell: after the close found the module paused, a resume starts a
// thread, and only an explicit stop would ever join it.
TEST_F(MediaInShell, AResumeAfterTheCloseOfAPausedModuleStartsAThreadNothingJoins) {
    StartSaverWithMedia();
    PauseMedia();
    // The close finds the module paused and leaves it loaded, which is all the resume needs to
    // start it again.
    CloseMedia();
    ResumeMedia();
    EXPECT_EQ(host::ThreadsRunning(), 1);
    EXPECT_EQ(ModuleStream.loaded, 1);
    EXPECT_EQ(StopModule(), 1); // the test joins it
}

// Runs WinMain as a whole instead of StartSaverWithMedia, to check the order of the start-up and
// its failures.
class SoundStartup : public MediaInShell {
  protected:
    static int RunWinMain() {
        host::SetCommandLine({"/s"});
        // WinMain returns only when its loop ends, so Escape is posted at 1000 ms to end the
        // saver. A failed start may have no window left by then, hence the test.
        host::At(1000, [] {
            if (IsWindow(AppState.hWnd)) host::PostInput(AppState.hWnd, WM_KEYDOWN, VK_ESCAPE, 1);
        });
        host::ClearJournal();
        return WinMain(host::Instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
    }
};

TEST_F(SoundStartup, TheSoundDeviceIsTheLastDeviceStep) {
    EXPECT_EQ(RunWinMain(), 0);
    int mode = host::JournalFind("IDirectDraw::SetDisplayMode(");
    int create = host::JournalFind("DirectSoundCreate(0, out, 0)");
    int level = host::JournalFind("IDirectSound::SetCooperativeLevel(hwnd#1, 0x1)");
    // The Sleep(50) stands for the frame loop, so it has to follow both sound calls.
    int frames = host::JournalFind("Sleep(50)");
    EXPECT_GT(create, mode);
    EXPECT_EQ(level, create + 1);
    EXPECT_GT(frames, level);
    EXPECT_TRUE(host::MessageBoxes().empty());
}

TEST_F(SoundStartup, AFailedSoundDeviceEndsTheStartWithItsMessage) {
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"DirectSoundCreate", u8"DirectSoundの構築に失敗しました。"},
        {"IDirectSound::SetCooperativeLevel", u8"DirectSoundの協調レベル設定が拒否されました。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case starts from a fresh fixture, as the case before it has run a complete WinMain.
        TearDown();
        SetUp();
        host::FailCall(c.call, DSERR_NODRIVER);
        EXPECT_EQ(RunWinMain(), 0);
        ASSERT_EQ(host::MessageBoxes().size(), 1u);
        EXPECT_EQ(host::MessageBoxes()[0].text, Cp932(c.message));
        EXPECT_EQ(host::MessageBoxes()[0].caption, Cp932(u8"メッセージ"));
        EXPECT_EQ(host::JournalFind("Sleep(50)"), -1) << "no frame runs";
        EXPECT_EQ(host::JournalFind("IDirectDrawSurface::Flip("), -1) << "never flips";
        EXPECT_EQ(AppState.frameInterval, 0) << "InitApplication never ran";
        ResetSoundState(); // static termination
        // Without DirectSoundCreate there is no object to release; when only the cooperative level
        // is refused the object exists and must be released exactly once.
        EXPECT_EQ(host::JournalWith("IDirectSound::Release()").size(),
                  std::string(c.call) == "DirectSoundCreate" ? 0u : 1u);
    }
}

} // namespace
} // namespace sound_test
