// The sound device objects: CDSound (DirectSound and 32 voices) and CDPlay (the COM bracket
// and one player interface). One global instance of each, defined with the display object.
#pragma once

#include "platform/winapi.h"

const int kVoiceCount = 32;

class CDSound {
  public:
    CDSound();
    ~CDSound();
    CDSound(const CDSound&) = delete;
    CDSound& operator=(const CDSound&) = delete;

    int Init();
    void ReleaseVoice(WORD voice); // 0..31; the caller keeps to that range
    void ReleaseAll();

    // Fields, in this order.
    IDirectSound* directSound;
    IDirectSoundBuffer* voiceBuffers[kVoiceCount];
    char voiceNames[kVoiceCount][MAX_PATH];
};

// The player: any COM interface whose stop operation takes no arguments.
struct IPlayer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};

class CDPlay {
  public:
    CDPlay();
    ~CDPlay();
    CDPlay(const CDPlay&) = delete;
    CDPlay& operator=(const CDPlay&) = delete;

    // Fields, in this order.
    IPlayer* player;
    int playing;
    DWORD reserved[16]; // for player operations this program does not have
};

extern CDSound g_DSound;
extern CDPlay g_DPlay;
