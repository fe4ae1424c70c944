// Fixture of the sound tests: a fresh stand-in and fresh sound state, a main window for the
// notifications, and the test-only set-up the program itself never does: media marked open,
// a module "loaded" with a fake decoder, a fake player.
#pragma once

#include "app/framework.h"
#include "sound/cdsound.h"
#include "sound/media.h"
#include "tests/support/fixture.h"
#include "tests/support/sound_state.h"
#include "tests/support/text.h"
#include "tests/support/windows.h"

#include <atomic>
#include <memory>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace sound_test {

// A decoder that renders `blocks` blocks, each filled with its serial number (1, 2, ...) as
// 32-bit words, then reports the end. It notes which buffer each render got and whether the
// device was still playing from it; every call goes to the journal too.
class FakeDecoder : public ModuleDecoder {
  public:
    explicit FakeDecoder(int blocks) : left(blocks) {}
    int STDMETHODCALLTYPE Release() override {
        host::Note("decoder Release()");
        return 0;
    }
    int STDMETHODCALLTYPE Close() override {
        host::Note("decoder Close()");
        return 0;
    }
    int STDMETHODCALLTYPE Render(void* buffer, int count) override {
        std::lock_guard<std::mutex> g(m);
        int block = buffer == ModuleStream.buffers[0]   ? 0
                    : buffer == ModuleStream.buffers[1] ? 1
                                                        : -1;
        host::Note("decoder Render(block " + std::to_string(block) + ", " + std::to_string(count) +
                   ")");
        blocks.push_back(block);
        if (host::BlockPlaying(buffer)) intoPlaying.push_back((int)blocks.size() - 1);
        queuedAtRender.push_back(host::QueuedBlocks(ModuleStream.waveOut));
        if (left <= 0) return 0;
        --left;
        ++serial;
        uint32_t* words = static_cast<uint32_t*>(buffer);
        for (int i = 0; i < kModuleBlockBytes / 4; ++i)
            words[i] = serial;
        return 1;
    }
    std::vector<int> Blocks() {
        std::lock_guard<std::mutex> g(m);
        return blocks;
    }
    std::vector<int> IntoPlaying() {
        std::lock_guard<std::mutex> g(m);
        return intoPlaying;
    }
    std::vector<int> QueuedAtRender() {
        std::lock_guard<std::mutex> g(m);
        return queuedAtRender;
    }
    void SetLeft(int n) {
        std::lock_guard<std::mutex> g(m);
        left = n;
    }

  private:
    std::mutex m;
    int left;
    uint32_t serial = 0;
    std::vector<int> blocks;      // 0 or 1 per render, in order
    std::vector<int> intoPlaying; // renders into a block the device still played
    std::vector<int> queuedAtRender;
};

// A player whose calls go to the journal.
class FakePlayer : public IPlayer {
  public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        host::Note("player Release()");
        return --refs;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        host::Note("player Stop()");
        return S_OK;
    }
    ULONG refs = 1;
};

// 32,768 bytes a second: one block plays for exactly 1000 ms of the device clock.
const DWORD kBlockMs = 1000;

class SoundTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ResetSoundState();
        InitFramework();
        AppState.hWnd = testing_support::MakeWindow("SoundTest", testing_support::PlainProc, "t",
                                                    WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
        host::ClearJournal();
    }
    void TearDown() override {
        ResetSoundState();
        host::HoldDeviceClock(false);
    }

    // A decoder that lives until after TearDown has joined any thread still using it.
    FakeDecoder& MakeDecoder(int blocks) {
        decoders.push_back(std::make_unique<FakeDecoder>(blocks));
        return *decoders.back();
    }
    std::vector<std::unique_ptr<FakeDecoder>> decoders;

    // What loading a module would leave: library, decoder, an open device, header k on block k.
    static void LoadModule(ModuleDecoder* decoder) {
        WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 8192, 32768, 4, 16, 0};
        ASSERT_EQ(waveOutOpen(&ModuleStream.waveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL),
                  (MMRESULT)MMSYSERR_NOERROR);
        for (int k = 0; k < 2; ++k) {
            ModuleStream.headers[k] = WAVEHDR{};
            ModuleStream.headers[k].lpData = ModuleStream.buffers[k];
            ModuleStream.headers[k].dwBufferLength = kModuleBlockBytes;
            host::NameAddress(&ModuleStream.headers[k], "hdr" + std::to_string(k));
        }
        ModuleStream.decoder = decoder;
        ModulePlayer.library = host::NewLibrary();
        ModuleStream.loaded = 1;
        host::ClearJournal();
    }

    // The first thread of the test ("thread#1"), its lines without the name.
    static std::vector<std::string> ThreadLines(unsigned serial = 1) {
        return host::ThreadJournal(serial);
    }
    // The MCI commands sent since the journal was cleared, as "text|notify".
    static std::vector<std::string> Commands() {
        std::vector<std::string> out;
        for (const std::string& line : host::JournalWith("mciSendStringA("))
            out.push_back(line);
        return out;
    }
    static std::string Cmd(const std::string& text, HWND notify = nullptr) {
        return "mciSendStringA(\"" + text + "\", 0, 0, " + host::Name(notify) + ")";
    }
    static std::string Status(const std::string& device) {
        return "mciSendStringA(\"status " + device + " mode\", buf, 32, 0)";
    }
    static std::vector<std::string> MessageTexts() {
        std::vector<std::string> out;
        for (auto& b : host::MessageBoxes())
            out.push_back(b.text);
        return out;
    }
};

} // namespace sound_test
