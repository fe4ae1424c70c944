// The DirectSound device with its voices, and the player object that brackets COM.
#include "sound/cdsound.h"

#include "app/diag.h"
#include "app/framework.h"

// voiceNames is left alone: the global lives in zeroed storage, so every name starts empty.
CDSound::CDSound() : directSound(nullptr) {
    for (IDirectSoundBuffer*& buffer : voiceBuffers)
        buffer = nullptr;
}

CDSound::~CDSound() {
    ReleaseAll();
}

int CDSound::Init() {
    if (DirectSoundCreate(nullptr, &directSound, nullptr) != DS_OK) {
        ShowMessage("DirectSoundの構築に失敗しました。");
        return 0;
    }
    // On refusal the device stays in directSound; ReleaseAll releases it once.
    if (directSound->SetCooperativeLevel(AppState.hWnd, DSSCL_NORMAL) != DS_OK) {
        ShowMessage("DirectSoundの協調レベル設定が拒否されました。");
        return 0;
    }
    return 1;
}

void CDSound::ReleaseVoice(WORD voice) {
    voiceNames[voice][0] = '\0';
    if (voiceBuffers[voice]) {
        voiceBuffers[voice]->Stop();
        voiceBuffers[voice]->Release();
        voiceBuffers[voice] = nullptr;
    }
}

// The voices always go before the device that made them.
void CDSound::ReleaseAll() {
    for (WORD voice = 0; voice < kVoiceCount; ++voice)
        ReleaseVoice(voice);
    if (directSound) {
        directSound->Release();
        directSound = nullptr;
    }
}

CDPlay::CDPlay() {
    CoInitialize(nullptr); // its result is not examined
    player = nullptr;
    playing = 0;
}

CDPlay::~CDPlay() {
    if (playing) player->Stop(); // a running player is stopped before it is released
    playing = 0;
    if (player) {
        player->Release();
        player = nullptr;
    }
    CoUninitialize();
}
