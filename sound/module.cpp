// Module music: a thread of its own renders blocks through the module's decoder and queues
// them on waveOut, two blocks taking turns; the main thread starts, stops and closes it.
#include "sound/media.h"

ModulePlayerData ModulePlayer = {nullptr, "MOD Play", nullptr, {0}};
ModuleStreamData ModuleStream;

namespace {

const UINT kHeaderSize = sizeof(WAVEHDR); // 32 bytes on 32-bit Windows

// Waits until header k's block has finished playing and frees the header.
void WaitForBlock(int k) {
    while (waveOutUnprepareHeader(ModuleStream.waveOut, &ModuleStream.headers[k], kHeaderSize) !=
           MMSYSERR_NOERROR)
        Sleep(10);
}

} // namespace

int StartModule() {
    if (!ModuleStream.loaded || ModuleStream.playing != 0) return 0;
    ModulePlayer.thread =
        CreateThread(nullptr, 0, ModuleThreadProc, ModulePlayer.name, 0, &ModuleStream.threadId);
    if (!ModulePlayer.thread) return 0; // no message: the music just does not play
    ModuleStream.playing = 1;
    return 1;
}

// The device stays open and the block queued last plays out.
int StopModule() {
    if (!ModuleStream.loaded || ModuleStream.playing != 1) return 0;
    JoinModuleThread();
    ModuleStream.playing = 0;
    return 1;
}

int CloseModule() {
    if (!ModuleStream.loaded || ModuleStream.playing != 1) return 0;
    JoinModuleThread();
    ReleaseModuleOutput();
    ModuleStream.playing = 0;
    ModuleStream.loaded = 0;
    return 1;
}

// The wait orders everything the thread did before whatever the caller does next with the
// device and the decoder.
void JoinModuleThread() {
    ModulePlayer.stopRequested.store(1);
    WaitForSingleObject(ModulePlayer.thread, INFINITE);
    CloseHandle(ModulePlayer.thread);
    ModulePlayer.stopRequested.store(0);
}

// Runs once per loaded module (CloseModule clears loaded); the fields are not cleared.
void ReleaseModuleOutput() {
    waveOutReset(ModuleStream.waveOut);
    waveOutClose(ModuleStream.waveOut);
    if (ModuleStream.decoder) {
        ModuleStream.decoder->Close();
        ModuleStream.decoder->Release();
    }
    if (ModulePlayer.library) FreeLibrary(ModulePlayer.library); // only after the decoder is done
}

// A thread started again after a stop begins with block 0, but the previous thread may have
// queued block 0 last and left it playing. So the thread first waits until header 0 is free,
// as it waits for every block it reuses: it never renders into a block the device still
// plays. On the first start header 0 was never prepared and is free at once.
DWORD WINAPI ModuleThreadProc(LPVOID) {
    int k = 0;
    WaitForBlock(k);
    for (;;) {
        if (!ModuleStream.decoder->Render(ModuleStream.buffers[k], kModuleRenderCount)) break;
        // A block that fails to be queued is lost; streaming goes on.
        waveOutPrepareHeader(ModuleStream.waveOut, &ModuleStream.headers[k], kHeaderSize);
        waveOutWrite(ModuleStream.waveOut, &ModuleStream.headers[k], kHeaderSize);
        k = 1 - k;
        WaitForBlock(k); // at most two blocks queued: the one just written and this one
        if (ModulePlayer.stopRequested.load()) break;
    }
    return 0;
}
