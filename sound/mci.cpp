// MCI command strings for the MIDI sequence (alias MIDI), CD audio (cdaudio) and the movie
// (alias MOVIE). Only play commands ask for a notification, to the main window.
#include "sound/media.h"

#include "app/framework.h"

#include <cstring>

MidiStateData MidiState;
CdStateData CdState;
MovieStateData MovieState;

namespace {

// Results are not examined, except by CloseMovie.
MCIERROR Send(const char* command) {
    return mciSendStringA(command, nullptr, 0, nullptr);
}
MCIERROR SendNotify(const char* command) {
    return mciSendStringA(command, nullptr, 0, AppState.hWnd);
}

bool Stopped(const char* mode) {
    return mode[0] == 's' && mode[1] == 't';
}

} // namespace

int StopMidi() {
    if (!MidiState.open || MidiState.playing != 1) return 0;
    Send("stop MIDI");
    MidiState.playing = 0;
    return 1;
}

int PlayMidi() {
    if (!MidiState.open || MidiState.playing != 0) return 0;
    SendNotify("play MIDI notify");
    MidiState.playing = 1;
    return 1;
}

int RestartMidi() {
    if (!MidiState.open || MidiState.playing != 1) return 0;
    if (MidiState.loop)
        SendNotify("play MIDI from 0 notify");
    else
        CloseMidi();
    return 1;
}

int CloseMidi() {
    if (!MidiState.open || MidiState.playing != 1) return 0;
    Send("stop MIDI");
    Send("close MIDI");
    MidiState.playing = 0;
    MidiState.open = 0;
    return 1;
}

int StopCd() {
    if (!CdState.open || CdState.playing != 1) return 0;
    Send("stop cdaudio");
    CdState.playing = 0;
    return 1;
}

int PlayCd() {
    if (!CdState.open || CdState.playing != 0) return 0;
    SendNotify("play cdaudio notify");
    CdState.playing = 1;
    return 1;
}

int RestartCd() {
    if (!CdState.open || CdState.playing != 1) return 0;
    if (CdState.rangeSet) {
        // Positions of at most 15 characters make at most 59.
        char command[64];
        wsprintfA(command, "play cdaudio from %s to %s notify", CdState.from, CdState.to);
        SendNotify(command);
    } else {
        CloseCd();
    }
    return 1;
}

int CloseCd() {
    if (!CdState.open) return 0;
    Send("stop cdaudio");
    Send("close cdaudio");
    CdState.playing = 0;
    CdState.open = 0;
    return 1;
}

int StopMovie() {
    if (!MovieState.open || !MovieState.playing) return 0;
    Send("stop MOVIE");
    MovieState.playing = 0;
    return 1;
}

int PlayMovie() {
    if (!MovieState.open || MovieState.playing != 0) return 0;
    SendNotify("play MOVIE notify");
    MovieState.playing = 1;
    return 1;
}

// The only operation that looks at MCI's results; the window is uncovered either way.
int CloseMovie() {
    if (!MovieState.open) return 0;
    if (Send("stop MOVIE") == 0) MovieState.playing = 0;
    if (Send("close MOVIE") == 0) MovieState.open = 0;
    AppState.movieShown = 0;
    return 1;
}

void PauseMedia() {
    StopMidi();
    StopCd();
    StopModule();
    StopMovie();
}

void ResumeMedia() {
    PlayMidi();
    PlayCd();
    StartModule();
    PlayMovie();
}

// The movie is not closed here.
void CloseMedia() {
    CloseMidi();
    CloseCd();
    CloseModule();
}

// Every medium is asked at every notification. The reply buffer is cleared once: a query that
// writes nothing leaves the previous reply to be read again, and the guards decide.
void OnMciNotify() {
    char mode[32];
    memset(mode, 0, sizeof mode);
    mciSendStringA("status MIDI mode", mode, sizeof mode, nullptr);
    if (Stopped(mode)) RestartMidi();
    mciSendStringA("status cdaudio mode", mode, sizeof mode, nullptr);
    if (Stopped(mode)) RestartCd();
    mciSendStringA("status MOVIE mode", mode, sizeof mode, nullptr);
    if (Stopped(mode)) CloseMovie();
}
