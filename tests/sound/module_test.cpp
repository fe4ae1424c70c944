// The module stream with a fake decoder: the streaming thread's block order, stopping,
// restarting and closing, on the stand-in's real threads and its device clock.
#include "tests/sound/sound_fixture.h"

#include <algorithm>

namespace sound_test {
namespace {

class Module : public SoundTest {
  protected:
    // Blocks the device finished, as the serial numbers the decoder wrote into them.
    static std::vector<DWORD> PlayedSerials(bool includeCut = false) {
        std::vector<DWORD> out;
        // FakeDecoder fills a whole block with one serial number, so the first word is enough to
        // tell which render the device played.
        for (const host::PlayedBlock& b : host::PlayedBlocks()) {
            EXPECT_FALSE(b.torn) << "block " << b.first << " changed while it played";
            // A cut block did not play to its end, so it is left out unless the test closes the
            // output early and asks for such blocks too.
            if (!b.cut || includeCut) out.push_back(b.first);
        }
        return out;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& prefix) {
        return (int)std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.compare(0, prefix.size(), prefix) == 0;
        });
    }
};

// The decoder comes from a library built apart: what counts is the order of its table.
TEST_F(Module, TheDecoderTableHoldsReleaseCloseAndRenderInThatOrder) {
    FakeDecoder& decoder = MakeDecoder(1);
    typedef int (*Slot)(ModuleDecoder*, void*, int);
    // The object starts with the pointer to its virtual table, so the three slots can be called by
    // position. Reordering the virtual functions of ModuleDecoder would still compile but write
    // the journal lines in another order.
    void** table = *reinterpret_cast<void***>(static_cast<ModuleDecoder*>(&decoder));
    reinterpret_cast<Slot>(table[0])(&decoder, nullptr, 0);
    reinterpret_cast<Slot>(table[1])(&decoder, nullptr, 0);
    reinterpret_cast<Slot>(table[2])(&decoder, ModuleStream.buffers[1], kModuleRenderCount);
    EXPECT_EQ(host::Journal(), (std::vector<std::string>{"decoder Release()", "decoder Close()",
                                                         "decoder Render(block 1, 16384)"}));
}

// The one word both threads touch.
static_assert(sizeof(ModulePlayer.stopRequested) == 4, "stopRequested is a 32-bit word");
// is_always_lock_free is a compile-time constant for the type, so a platform where the atomic
// needs a lock fails to build instead of failing a test.
static_assert(std::atomic<LONG>::is_always_lock_free, "read and written without a lock");

TEST_F(Module, WithNothingLoadedTheOperationsDoNothing) {
    EXPECT_EQ(StartModule(), 0);
    EXPECT_EQ(StopModule(), 0);
    EXPECT_EQ(CloseModule(), 0);
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
    EXPECT_EQ(host::ThreadsStarted(), 0);
    EXPECT_STREQ(ModulePlayer.name, "MOD Play");
}

TEST_F(Module, BlocksTakeTurnsAndTheThreadEndsWithTheModule) {
    FakeDecoder& decoder = MakeDecoder(5);
    LoadModule(&decoder);
    ASSERT_EQ(StartModule(), 1);
    EXPECT_EQ(ModuleStream.playing, 1);
    EXPECT_EQ(host::Journal().front(), "CreateThread(0, 0, start, arg, 0, id)");
    host::WaitForThreadsEnded();
    // Five blocks take six renders: FakeDecoder notes the buffer before it looks at what is left,
    // so the last call, which returns 0 and ends the thread, is listed too.
    EXPECT_EQ(decoder.Blocks(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    // The count is taken inside Render, before the new block is written, so one queued here makes
    // two after the write.
    for (int queued : decoder.QueuedAtRender())
        EXPECT_LE(queued, 1) << "at most two queued";
    EXPECT_EQ(decoder.IntoPlaying(), std::vector<int>{});
    std::vector<std::string> t = ThreadLines();
    // The first pass: header 0 free at once, blocks 0 and 1 back to back.
    ASSERT_GE(t.size(), 8u);
    EXPECT_EQ(
        std::vector<std::string>(t.begin(), t.begin() + 8),
        (std::vector<std::string>{
            "waveOutUnprepareHeader(hwaveout#1, hdr0, " + std::to_string(sizeof(WAVEHDR)) + ")",
            "decoder Render(block 0, 16384)",
            "waveOutPrepareHeader(hwaveout#1, hdr0, " + std::to_string(sizeof(WAVEHDR)) + ")",
            "waveOutWrite(hwaveout#1, hdr0, " + std::to_string(sizeof(WAVEHDR)) + ")",
            "waveOutUnprepareHeader(hwaveout#1, hdr1, " + std::to_string(sizeof(WAVEHDR)) + ")",
            "decoder Render(block 1, 16384)",
            "waveOutPrepareHeader(hwaveout#1, hdr1, " + std::to_string(sizeof(WAVEHDR)) + ")",
            "waveOutWrite(hwaveout#1, hdr1, " + std::to_string(sizeof(WAVEHDR)) + ")"}));
    EXPECT_EQ(t.back(), "(ends with 0)");
    EXPECT_EQ(host::Time(), 0u) << "the thread's sleeps never move the main thread's clock";
    // Renders three to six each wait for one earlier block to finish: 4 waits of 1000 ms, or 400
    // sleeps of 10 ms. By then blocks 1 to 4 are done and the fifth has just begun.
    EXPECT_GE(host::DeviceTime(), 4 * kBlockMs);
    EXPECT_EQ(Count(t, "waveOutWrite("), 5);
    EXPECT_EQ(Count(t, "Sleep(10)"), 4 * (int)kBlockMs / 10) << "each wait is one block's time";
    EXPECT_EQ(PlayedSerials(), (std::vector<DWORD>{1, 2, 3, 4})) << "the fifth still plays";
    EXPECT_EQ(ModuleStream.playing, 1) << "the thread ended by itself; nothing joined it yet";
    EXPECT_TRUE(host::JournalWith("WaitForSingleObject").empty());
    // StopModule after the thread ended: the join returns at once.
    EXPECT_EQ(StopModule(), 1);
    EXPECT_EQ(ModuleStream.playing, 0);
    EXPECT_EQ(host::JournalWith("WaitForSingleObject("),
              std::vector<std::string>{"WaitForSingleObject(hthread#1, INFINITE)"});
    EXPECT_EQ(host::JournalWith("CloseHandle("),
              std::vector<std::string>{"CloseHandle(hthread#1)"});
    // The request must be cleared after the join; left set, it would end the next thread as well.
    EXPECT_EQ(ModulePlayer.stopRequested.load(), 0);
    EXPECT_EQ(ModuleStream.loaded, 1) << "the output stays open";
    EXPECT_EQ(host::LiveWaveOutDevices(), 1);
}

TEST_F(Module, ADecoderWithNothingToRenderEndsTheThreadWithoutQueueing) {
    FakeDecoder& decoder = MakeDecoder(0);
    LoadModule(&decoder);
    ASSERT_EQ(StartModule(), 1);
    host::WaitForThreadsEnded();
    // The first render returns 0, so the thread leaves before it prepares or writes header 0, and
    // no sleep is needed because no block was ever queued.
    EXPECT_EQ(ThreadLines(),
              (std::vector<std::string>{"waveOutUnprepareHeader(hwaveout#1, hdr0, " +
                                            std::to_string(sizeof(WAVEHDR)) + ")",
                                        "decoder Render(block 0, 16384)", "(ends with 0)"}));
    EXPECT_EQ(StopModule(), 1);
}

TEST_F(Module, ABlockThatFailsToBeQueuedIsSkipped) {
    FakeDecoder& decoder = MakeDecoder(4);
    LoadModule(&decoder);
    host::FailCall("waveOutWrite", MMSYSERR_NOMEM, 2); // the second block
    ASSERT_EQ(StartModule(), 1);
    host::WaitForThreadsEnded();
    // Four blocks still take five renders and the two buffers keep alternating. Serial 2 was
    // rendered but never queued, so header 1 is free at its next turn without a wait.
    EXPECT_EQ(decoder.Blocks(), (std::vector<int>{0, 1, 0, 1, 0}));
    ASSERT_EQ(StopModule(), 1);
    EXPECT_EQ(CloseModule(), 0) << "stopped: nothing to close";
    ModuleStream.playing = 1; // as if playing, to release what is queued
    EXPECT_EQ(CloseModule(), 1);
    // Block 4 is still queued when the output closes, so cut blocks are included; only serial 2 is
    // missing.
    EXPECT_EQ(PlayedSerials(true), (std::vector<DWORD>{1, 3, 4}));
}

TEST_F(Module, StartingTwiceStartsOneThread) {
    FakeDecoder& decoder = MakeDecoder(1);
    LoadModule(&decoder);
    EXPECT_EQ(StartModule(), 1);
    EXPECT_EQ(StartModule(), 0);
    EXPECT_EQ(host::ThreadsStarted(), 1);
    EXPECT_EQ(host::JournalWith("CreateThread(").size(), 1u);
}

TEST_F(Module, AFailedCreateThreadLeavesTheModuleStoppedWithoutAMessage) {
    FakeDecoder& decoder = MakeDecoder(1);
    LoadModule(&decoder);
    host::FailCall("CreateThread", 0);
    EXPECT_EQ(StartModule(), 0);
    EXPECT_EQ(ModuleStream.playing, 0);
    EXPECT_TRUE(host::MessageBoxes().empty());
    EXPECT_TRUE(host::DebugOutput().empty());
    EXPECT_EQ(StopModule(), 0);
}

TEST_F(Module, AStopIsNoticedOnlyOnceTheWaitedForBlockIsFree) {
    host::HoldDeviceClock(true);
    FakeDecoder& decoder = MakeDecoder(100);
    LoadModule(&decoder);
    ASSERT_EQ(StartModule(), 1);
    host::WaitForThreadSleeping(); // blocks 0 and 1 queued, waiting for 0
    EXPECT_EQ(host::QueuedBlocks(ModuleStream.waveOut), 2);
    EXPECT_EQ(decoder.Blocks(), (std::vector<int>{0, 1}));
    DWORD asked = host::DeviceTime();
    EXPECT_EQ(StopModule(), 1);
    // The join let the device play block 0 to its end; then the thread saw the request.
    EXPECT_GE(host::DeviceTime() - asked, kBlockMs);
    EXPECT_EQ(decoder.Blocks(), (std::vector<int>{0, 1})) << "no render after the request";
    std::vector<std::string> t = ThreadLines();
    ASSERT_GE(t.size(), 2u);
    // The thread's last act is to get header 0 back: the request is looked at after the wait and
    // before the render.
    EXPECT_EQ(t[t.size() - 2],
              "waveOutUnprepareHeader(hwaveout#1, hdr0, " + std::to_string(sizeof(WAVEHDR)) + ")");
    EXPECT_EQ(t.back(), "(ends with 0)");
    EXPECT_EQ(host::QueuedBlocks(ModuleStream.waveOut), 1) << "the block queued last plays out";
    EXPECT_EQ(ModulePlayer.stopRequested.load(), 0);
    EXPECT_EQ(host::JournalWith("waveOutReset").size(), 0u);
}

// The thread stops while it waits for block 1, so block 0, queued last, still plays. The new
// thread waits for header 0 before it renders block 0 again.
TEST_F(Module, ARestartedThreadNeverRendersIntoABlockThatStillPlays) {
    host::HoldDeviceClock(true);
    FakeDecoder& decoder = MakeDecoder(100);
    LoadModule(&decoder);
    ASSERT_EQ(StartModule(), 1);
    host::WaitForThreadSleeping();      // waiting for block 0
    host::AdvanceDeviceClock(kBlockMs); // block 0 done: block 0 again, then waiting for 1
    host::WaitForThreadSleeping();
    EXPECT_EQ(decoder.Blocks(), (std::vector<int>{0, 1, 0}));
    // The stop lets block 1 finish, and block 0, written after it with serial 3, starts to play.
    ASSERT_EQ(StopModule(), 1);
    EXPECT_TRUE(host::BlockPlaying(ModuleStream.buffers[0])) << "block 0 was queued last";
    host::ClearJournal();
    ASSERT_EQ(StartModule(), 1);
    host::WaitForThreadSleeping(); // waiting for header 0 before any render
    EXPECT_EQ(decoder.Blocks(), (std::vector<int>{0, 1, 0})) << "nothing rendered yet";
    // Thread 2 is the one from the second start. It begins with header 0 whatever the first thread
    // did last, and the unprepare fails while that block is queued, so it sleeps.
    std::vector<std::string> t = ThreadLines(2);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0],
              "waveOutUnprepareHeader(hwaveout#1, hdr0, " + std::to_string(sizeof(WAVEHDR)) + ")");
    EXPECT_EQ(t[1], "Sleep(10)");
    host::AdvanceDeviceClock(3 * kBlockMs);
    host::WaitForThreadSleeping();
    EXPECT_EQ(CloseModule(), 1);
    EXPECT_EQ(decoder.IntoPlaying(), std::vector<int>{});
    std::vector<DWORD> played = PlayedSerials(true);
    EXPECT_EQ(std::vector<DWORD>(played.begin(), played.begin() + 3),
              (std::vector<DWORD>{1, 2, 3}));
    // Each serial must be one more than the last; a skipped block, a repeat or a render over a
    // queued block would break the run.
    for (size_t i = 1; i < played.size(); ++i)
        EXPECT_EQ(played[i], played[i - 1] + 1) << "in order, once";
}

TEST_F(Module, CloseReleasesTheOutputTheDecoderAndTheLibraryOnce) {
    host::HoldDeviceClock(true);
    FakeDecoder& decoder = MakeDecoder(100);
    LoadModule(&decoder);
    std::string library = host::Name(ModulePlayer.library);
    ASSERT_EQ(StartModule(), 1);
    host::WaitForThreadSleeping();
    host::ClearJournal();
    EXPECT_EQ(CloseModule(), 1);
    EXPECT_EQ(ModuleStream.loaded, 0);
    EXPECT_EQ(ModuleStream.playing, 0);
    std::vector<std::string> main;
    // The streaming thread's own lines may fall anywhere among these, so only the main thread's
    // order is compared.
    for (const std::string& l : host::Journal())
        if (l.rfind("thread#", 0) != 0) main.push_back(l);
    // The join comes first because the thread uses both output and decoder. waveOutReset must
    // precede waveOutClose, which fails while blocks are queued, and the decoder goes before the
    // library that holds its code.
    EXPECT_EQ(main, (std::vector<std::string>{
                        "WaitForSingleObject(hthread#1, INFINITE)", "CloseHandle(hthread#1)",
                        "waveOutReset(hwaveout#1)", "waveOutClose(hwaveout#1)", "decoder Close()",
                        "decoder Release()", "FreeLibrary(" + library + ")"}));
    EXPECT_EQ(host::LiveWaveOutDevices(), 0);
    EXPECT_EQ(host::LiveObjects(), 1) << "only the main window";
    EXPECT_EQ(ModuleStream.decoder, &decoder) << "not cleared";
    host::ClearJournal();
    // The decoder pointer is still set, so the cleared flags alone keep a second close from
    // releasing it again.
    EXPECT_EQ(CloseModule(), 0);
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
}

TEST_F(Module, ClosingAPausedModuleDoesNothing) {
    FakeDecoder& decoder = MakeDecoder(100);
    LoadModule(&decoder);
    ASSERT_EQ(StartModule(), 1);
    ASSERT_EQ(StopModule(), 1);
    host::ClearJournal();
    // CloseModule acts only on a playing module, so after a stop the output, decoder and library
    // all stay held until the module is started again and then closed.
    EXPECT_EQ(CloseModule(), 0);
    EXPECT_EQ(host::Journal(), std::vector<std::string>{});
    EXPECT_EQ(ModuleStream.loaded, 1);
    EXPECT_EQ(host::LiveWaveOutDevices(), 1);
}

TEST_F(Module, PauseResumeAndCloseMediaDriveTheStream) {
    FakeDecoder& decoder = MakeDecoder(100);
    LoadModule(&decoder);
    ResumeMedia();
    EXPECT_EQ(ModuleStream.playing, 1);
    PauseMedia();
    EXPECT_EQ(ModuleStream.playing, 0);
    CloseMedia();
    EXPECT_EQ(ModuleStream.loaded, 1) << "a paused module stays loaded";
    ResumeMedia();
    CloseMedia();
    EXPECT_EQ(ModuleStream.loaded, 0);
    // One thread per resume; the pause joined the first and the last close the second. The decoder
    // may run out of its 100 blocks before the pause, but playing stays 1 until the join, so the
    // result is the same.
    EXPECT_EQ(host::ThreadsStarted(), 2);
    EXPECT_EQ(host::ThreadsRunning(), 0);
    EXPECT_EQ(host::JournalWith("FreeLibrary(").size(), 1u);
}

} // namespace
} // namespace sound_test
