// MCI control of the MIDI sequence, CD audio and the movie, the group operations the window
// procedure calls, and the module streaming thread.
#pragma once

#include "platform/winapi.h"

#include <atomic>

// --- MCI media ---
struct MidiStateData {
    int open;
    int loop;
    int playing;
};
struct CdStateData {
    int open;
    int rangeSet;
    int playing;
    char from[16];
    char to[16];
};
struct MovieStateData {
    int open;
    int playing;
};
extern MidiStateData MidiState;
extern CdStateData CdState;
extern MovieStateData MovieState;

// 1 when the guard let the operation act, 0 when it stopped it.
int StopMidi();
int PlayMidi();
int RestartMidi();
int CloseMidi();
int StopCd();
int PlayCd();
int RestartCd();
int CloseCd();
int StopMovie();
int PlayMovie();
int CloseMovie();

void PauseMedia();
void ResumeMedia();
void CloseMedia();
void OnMciNotify();

// --- module stream ---
// The decoder a separately loaded library supplies; its table holds release, close, render.
struct ModuleDecoder {
    virtual int STDMETHODCALLTYPE Release() = 0;
    virtual int STDMETHODCALLTYPE Close() = 0;
    // Renders the next block into `buffer`; 0 when the module has no more data.
    virtual int STDMETHODCALLTYPE Render(void* buffer, int count) = 0;
};

const int kModuleBlockBytes = 0x8000;
const int kModuleRenderCount = 0x4000;

struct ModulePlayerData {
    HANDLE thread;
    char name[12];
    HMODULE library;
    std::atomic<LONG> stopRequested; // the one word both threads touch
};
struct ModuleStreamData {
    int loaded;
    int playing;
    DWORD threadId;
    ModuleDecoder* decoder;
    HWAVEOUT waveOut;
    WAVEHDR headers[2];
    char buffers[2][kModuleBlockBytes];
};
extern ModulePlayerData ModulePlayer;
extern ModuleStreamData ModuleStream;

int StartModule();
int StopModule();
int CloseModule();
void JoinModuleThread();
void ReleaseModuleOutput();
DWORD WINAPI ModuleThreadProc(LPVOID argument);
