// Sound, media and module state back to how the program starts, for test fixtures. A module
// thread still running is joined first.
#pragma once

#include "sound/cdsound.h"
#include "sound/media.h"

#include <cstring>
#include <new>

// What static termination does to the sound objects (CDPlay first), followed by new ones as
// static initialisation makes them.
inline void TerminateSound() {
    g_DPlay.~CDPlay();
    g_DSound.~CDSound();
    new (&g_DSound) CDSound();
    new (&g_DPlay) CDPlay();
}

inline void ResetSoundState() {
    if (ModuleStream.playing == 1 && ModulePlayer.thread) JoinModuleThread();
    MidiState = MidiStateData{};
    CdState = CdStateData{};
    MovieState = MovieStateData{};
    std::memset(&ModuleStream, 0, sizeof ModuleStream);
    ModulePlayer.thread = nullptr;
    std::memset(ModulePlayer.name, 0, sizeof ModulePlayer.name);
    std::strcpy(ModulePlayer.name, "MOD Play");
    ModulePlayer.library = nullptr;
    ModulePlayer.stopRequested.store(0);
    TerminateSound();
}
