// The sound device and the player object: start-up, release orders, COM bracket.
#include "display/cddraw.h"
#include "tests/sound/sound_fixture.h"

#include <cstdlib>
#include <new>

namespace sound_test {
namespace {

using testing_support::Cp932;

// A CDSound in zeroed storage, as the global lives.
struct ZeroedSound {
    // The array is zeroed before the constructor body runs, so a member that CDSound's constructor
    // does not set reads as zero, as it would in a global. The alignas is needed because placement
    // new requires storage aligned for CDSound, which a plain byte array does not promise.
    alignas(CDSound) unsigned char storage[sizeof(CDSound)] = {};
    CDSound* object = nullptr;
    ZeroedSound() { object = new (storage) CDSound(); }
    // Placement new has no matching delete, so the destructor is called by hand; the bytes go away
    // with the ZeroedSound itself.
    ~ZeroedSound() { object->~CDSound(); }
};

class SoundDevice : public SoundTest {};

TEST_F(SoundDevice, ANewObjectReleasesNothingAndHoldsNoNames) {
    ZeroedSound s;
    EXPECT_EQ(s.object->directSound, nullptr);
    for (int i = 0; i < kVoiceCount; ++i)
        EXPECT_EQ(s.object->voiceBuffers[i], nullptr);
    // No Init came before this, so there is neither a device nor a voice buffer to release. The
    // empty journal shows that null pointers are skipped rather than called through.
    s.object->ReleaseAll();
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
    for (int i = 0; i < kVoiceCount; ++i)
        EXPECT_EQ(s.object->voiceNames[i][0], '\0') << i;
}

TEST_F(SoundDevice, ReleasingAnEmptyVoiceOnlyEmptiesItsName) {
    ZeroedSound s;
    // Slot 7 gets a name but keeps its null buffer. The name must be cleared even though there is
    // nothing to stop or release.
    strcpy(s.object->voiceNames[7], "shot.wav");
    s.object->ReleaseVoice(7);
    EXPECT_EQ(s.object->voiceNames[7][0], '\0');
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
}

TEST_F(SoundDevice, VoicesGoInAscendingOrderBeforeTheDeviceAndOnlyOnce) {
    ZeroedSound s;
    ASSERT_EQ(s.object->Init(), 1);
    const int voices[] = {31, 0, 12};
    for (int v : voices) {
        // The buffers are put straight into the array, so the test needs no sound files.
        s.object->voiceBuffers[v] = host::NewSoundBuffer();
        strcpy(s.object->voiceNames[v], ("voice" + std::to_string(v)).c_str());
    }
    // Init's own calls are dropped here, because the comparison below is against the complete
    // journal.
    host::ClearJournal();
    s.object->ReleaseAll();
    // Stop then Release per voice, voices 0, 12, 31, then the device.
    EXPECT_EQ(host::Journal(), (std::vector<std::string>{
                                   "IDirectSoundBuffer::Stop()", "IDirectSoundBuffer::Release()",
                                   "IDirectSoundBuffer::Stop()", "IDirectSoundBuffer::Release()",
                                   "IDirectSoundBuffer::Stop()", "IDirectSoundBuffer::Release()",
                                   "IDirectSound::Release()"}));
    for (int v : voices) {
        EXPECT_EQ(s.object->voiceBuffers[v], nullptr);
        EXPECT_EQ(s.object->voiceNames[v][0], '\0');
    }
    EXPECT_EQ(s.object->directSound, nullptr);
    // The three buffers and the device must all be gone; the window is the one object left in the
    // count.
    EXPECT_EQ(host::LiveObjects(), 1) << "only the main window";
    host::ClearJournal();
    // The first pass set the pointers to null, which is what keeps this one from calling Release
    // on objects already given up.
    s.object->ReleaseAll();
    EXPECT_EQ(host::Journal(), std::vector<std::string>{}) << "a second release finds nothing";
}

TEST_F(SoundDevice, InitMakesTheDefaultDeviceAtTheNormalLevelForTheMainWindow) {
    ZeroedSound s;
    EXPECT_EQ(s.object->Init(), 1);
    // The whole journal is compared, so an additional call made by Init would fail the test. The
    // 0x1 is DSSCL_NORMAL, and the null first argument of DirectSoundCreate selects the default
    // device.
    EXPECT_EQ(host::Journal(),
              (std::vector<std::string>{"DirectSoundCreate(0, out, 0)",
                                        "IDirectSound::SetCooperativeLevel(" +
                                            host::Name(AppState.hWnd) + ", 0x1)"}));
    EXPECT_NE(s.object->directSound, nullptr);
    EXPECT_TRUE(host::MessageBoxes().empty());
}

TEST_F(SoundDevice, AFailedInitReportsItsStepAndTheDeviceIsReleasedOnceAtDestruction) {
    struct Case {
        const char* call;
        const char* message;
        // Tells whether directSound is still set after the failure. It is null when creation
        // itself failed, but set when the device was made and then refused the cooperative level.
        bool deviceKept;
    };
    const Case cases[] = {
        {"DirectSoundCreate", u8"DirectSoundの構築に失敗しました。", false},
        {"IDirectSound::SetCooperativeLevel", u8"DirectSoundの協調レベル設定が拒否されました。",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Allocated on the heap so that delete can run the destructor at a chosen point, between
        // the two counts of Release calls.
        auto* s = new ZeroedSound;
        host::ClearJournal();
        host::FailCall(c.call, DSERR_NODRIVER);
        // The number of boxes is taken first, so the check below asks for exactly one more
        // whatever was recorded earlier. Being an ASSERT, it also guarantees that back() has an
        // element to return.
        size_t boxes = host::MessageBoxes().size();
        EXPECT_EQ(s->object->Init(), 0);
        ASSERT_EQ(host::MessageBoxes().size(), boxes + 1);
        const host::MessageBoxRecord& box = host::MessageBoxes().back();
        EXPECT_EQ(box.text, Cp932(c.message));
        EXPECT_EQ(box.caption, Cp932(u8"メッセージ"));
        EXPECT_EQ(s->object->directSound != nullptr, c.deviceKept);
        EXPECT_EQ(host::JournalWith("IDirectSound::Release").size(), 0u) << "not released at once";
        delete s; // static termination
        // A kept device is released by the destructor, once; where creation failed there is no
        // device, so the count stays at 0.
        EXPECT_EQ(host::JournalWith("IDirectSound::Release").size(), c.deviceKept ? 1u : 0u);
        EXPECT_EQ(host::LiveObjects(), 1) << "only the main window";
    }
}

class PlayerObject : public SoundTest {};

TEST_F(PlayerObject, ConstructionInitialisesComAndDestructionAlwaysUninitialises) {
    struct Case {
        bool player;
        int playing;
        std::vector<std::string> calls; // at destruction
    };
    const Case cases[] = {
        {false, 0, {"CoUninitialize()"}},
        {true, 0, {"player Release()", "CoUninitialize()"}},
        {true, 1, {"player Stop()", "player Release()", "CoUninitialize()"}},
    };
    for (const Case& c : cases) {
        // The lists hold 1, 2 and 3 calls, so their size is enough to tell the cases apart in a
        // failure message.
        SCOPED_TRACE(c.calls.size());
        host::ClearJournal();
        // COM initialisation is counted per thread and may already be above zero, so the test
        // compares with this starting value instead of a fixed number.
        int before = host::ComInitCount();
        auto* play = new CDPlay;
        EXPECT_EQ(host::Journal(), std::vector<std::string>{"CoInitialize(0)"});
        EXPECT_EQ(host::ComInitCount(), before + 1);
        EXPECT_EQ(play->player, nullptr);
        EXPECT_EQ(play->playing, 0);
        FakePlayer fake;
        if (c.player) play->player = &fake;
        play->playing = c.playing;
        // Leaves the construction call out, so that the journal holds just what the destructor
        // does.
        host::ClearJournal();
        // The destructor is called apart from the deallocation. The raw operator delete at the end
        // of the loop frees memory without destroying again, where a plain delete would run the
        // destructor twice.
        play->~CDPlay();
        // CoUninitialize comes last in all three lists, since a COM object has to be released
        // while COM is still initialised. Stop appears only with playing at 1, and before Release.
        EXPECT_EQ(host::Journal(), c.calls);
        EXPECT_EQ(play->player, nullptr);
        EXPECT_EQ(play->playing, 0);
        EXPECT_EQ(fake.refs, c.player ? 0u : 1u) << "released exactly once";
        EXPECT_EQ(host::ComInitCount(), before);
        ::operator delete(play);
    }
}

// Static termination destroys the devices in reverse order of their definition: the player
// (and COM) first, then the sound device, then the display. Seen from a child process that
// ends for real, its journal echoed to stderr.
void EndWithDevicesInUse() {
    host::Reset();
    InitFramework();
    AppState.hWnd = testing_support::MakeWindow("Dying", testing_support::PlainProc, "t", WS_POPUP,
                                                0, 0, 10, 10);
    // An abort does not end with exit code 0, so a failed setup fails the death test instead of
    // passing for a clean end.
    if (DirectDrawCreate(nullptr, &g_DDraw.dd, nullptr) != DD_OK) std::abort();
    if (!g_DSound.Init()) std::abort();
    g_DSound.voiceBuffers[3] = host::NewSoundBuffer();
    g_DPlay.player = new FakePlayer; // left to the process's end
    g_DPlay.playing = 1;
    // Echoing starts after the setup, so the calls that created the devices stay out of the stderr
    // text the pattern is matched against.
    host::EchoJournal(stderr);
    // std::exit runs the destructors of static objects, which is what is being watched; abort or
    // _exit would skip them.
    std::exit(0);
}

// The threadsafe style runs the test binary afresh for the child, so its globals are newly
// constructed and not inherited in a used state. The pattern fixes the order of the calls, while
// the .* before IDirectDraw::Release lets other text come ahead of it.
TEST(StaticTermination, DestroysThePlayerFirstThenTheSoundThenTheDisplay) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(EndWithDevicesInUse(), ::testing::ExitedWithCode(0),
                "player Stop\\(\\)\nplayer Release\\(\\)\nCoUninitialize\\(\\)\n"
                "IDirectSoundBuffer::Stop\\(\\)\nIDirectSoundBuffer::Release\\(\\)\n"
                "IDirectSound::Release\\(\\)\n.*IDirectDraw::Release\\(\\)");
}

} // namespace
} // namespace sound_test
