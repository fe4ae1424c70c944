// Test program (not the saver): plays a tiny movie of its own through MCI with the saver's media
// code, the main window as notify window, and writes what happened. Usage:
//   mcimovie.exe DIR LOG
// DIR gets the movie (an uncompressed AVI made here); the exit code is 0 when the notification
// came, Wine's "status MOVIE mode" then began with "st", and CloseMovie closed the movie.
#include "app/framework.h"
#include "sound/media.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

AppStateData AppState; // the saver's state record, without the rest of its shell

namespace {

FILE* logFile;
int notified = 0, stoppedReply = 0, closed = 0;

void Log(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(logFile, format, ap);
    va_end(ap);
    fputc('\n', logFile);
    fflush(logFile);
}

void Put32(std::vector<unsigned char>& v, unsigned x) {
    for (int i = 0; i < 4; ++i)
        v.push_back((unsigned char)(x >> (8 * i)));
}
void Put16(std::vector<unsigned char>& v, unsigned x) {
    v.push_back((unsigned char)x);
    v.push_back((unsigned char)(x >> 8));
}
void PutId(std::vector<unsigned char>& v, const char* id) {
    v.insert(v.end(), id, id + 4);
}
void Patch32(std::vector<unsigned char>& v, size_t at, unsigned x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = (unsigned char)(x >> (8 * i));
}

// An uncompressed AVI: `frames` frames of 32x32 24-bit pixels at 10 frames a second.
std::vector<unsigned char> MakeAvi(int frames) {
    const int w = 32, h = 32, frameBytes = w * h * 3;
    std::vector<unsigned char> v;
    PutId(v, "RIFF");
    Put32(v, 0);
    PutId(v, "AVI ");
    PutId(v, "LIST");
    size_t hdrlSize = v.size();
    Put32(v, 0);
    PutId(v, "hdrl");
    PutId(v, "avih");
    Put32(v, 56);
    Put32(v, 100000);          // microseconds per frame
    Put32(v, frameBytes * 10); // max bytes per second
    Put32(v, 0);
    Put32(v, 0x10); // AVIF_HASINDEX
    Put32(v, frames);
    Put32(v, 0);
    Put32(v, 1); // streams
    Put32(v, frameBytes);
    Put32(v, w);
    Put32(v, h);
    for (int i = 0; i < 4; ++i)
        Put32(v, 0);
    PutId(v, "LIST");
    size_t strlSize = v.size();
    Put32(v, 0);
    PutId(v, "strl");
    PutId(v, "strh");
    Put32(v, 56);
    PutId(v, "vids");
    PutId(v, "DIB ");
    Put32(v, 0);
    Put16(v, 0);
    Put16(v, 0);
    Put32(v, 0);
    Put32(v, 1);  // scale
    Put32(v, 10); // rate
    Put32(v, 0);
    Put32(v, frames);
    Put32(v, frameBytes);
    Put32(v, 0xFFFFFFFF);
    Put32(v, 0);
    Put16(v, 0);
    Put16(v, 0);
    Put16(v, w);
    Put16(v, h);
    PutId(v, "strf");
    Put32(v, 40);
    Put32(v, 40);
    Put32(v, w);
    Put32(v, h);
    Put16(v, 1);
    Put16(v, 24);
    Put32(v, 0); // BI_RGB
    Put32(v, frameBytes);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 0);
    Patch32(v, strlSize, (unsigned)(v.size() - strlSize - 4));
    Patch32(v, hdrlSize, (unsigned)(v.size() - hdrlSize - 4));
    PutId(v, "LIST");
    size_t moviSize = v.size();
    Put32(v, 0);
    size_t movi = v.size();
    PutId(v, "movi");
    std::vector<unsigned> offsets;
    for (int f = 0; f < frames; ++f) {
        offsets.push_back((unsigned)(v.size() - movi));
        PutId(v, "00db");
        Put32(v, frameBytes);
        for (int i = 0; i < frameBytes; ++i)
            v.push_back((unsigned char)(f * 40 + (i % 3) * 60));
    }
    Patch32(v, moviSize, (unsigned)(v.size() - moviSize - 4));
    PutId(v, "idx1");
    Put32(v, 16 * frames);
    for (int f = 0; f < frames; ++f) {
        PutId(v, "00db");
        Put32(v, 0x10); // AVIIF_KEYFRAME
        Put32(v, offsets[f]);
        Put32(v, frameBytes);
    }
    Patch32(v, 4, (unsigned)(v.size() - 8));
    return v;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == MM_MCINOTIFY) {
        Log("MM_MCINOTIFY 0x%x device %ld", (unsigned)wParam, (long)lParam);
        if (wParam == MCI_NOTIFY_SUCCESSFUL) {
            notified = 1;
            char mode[32] = "";
            MCIERROR e = mciSendStringA("status MOVIE mode", mode, sizeof mode, nullptr);
            Log("status MOVIE mode: %lu \"%s\"", (unsigned long)e, mode);
            stoppedReply = mode[0] == 's' && mode[1] == 't';
            OnMciNotify();
            Log("after OnMciNotify: open %d playing %d movieShown %d", MovieState.open,
                MovieState.playing, AppState.movieShown);
            // A query to a medium that is not open: what is left in the reply buffer is what the
            // saver's notification reads again.
            strcpy(mode, "stopped");
            e = mciSendStringA("status MOVIE mode", mode, sizeof mode, nullptr);
            Log("status MOVIE mode after the close: %lu, buffer \"%s\"", (unsigned long)e, mode);
            closed = MovieState.open == 0 && AppState.movieShown == 0 && e != 0;
            PostQuitMessage(0);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    logFile = fopen(argv[2], "w");
    if (!logFile) return 2;
    std::string movie = std::string(argv[1]) + "\\movie.avi";
    std::vector<unsigned char> avi = MakeAvi(5);
    FILE* f = fopen(movie.c_str(), "wb");
    if (!f || fwrite(avi.data(), 1, avi.size(), f) != avi.size()) return 2;
    fclose(f);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MciMovieTest";
    RegisterClassA(&wc);
    AppState.hWnd = CreateWindowExA(0, "MciMovieTest", "mci", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                    0, 200, 200, nullptr, nullptr, wc.hInstance, nullptr);

    // What the saver's notification finds with nothing open: results and reply buffers.
    const char* queries[] = {"status MIDI mode", "status cdaudio mode", "status MOVIE mode"};
    for (const char* q : queries) {
        char reply[32] = "carried";
        MCIERROR r = mciSendStringA(q, reply, sizeof reply, nullptr);
        Log("nothing open: %s: %lu, buffer \"%s\"", q, (unsigned long)r, reply);
    }

    std::string open = "open \"" + movie + "\" type avivideo alias MOVIE";
    MCIERROR e = mciSendStringA(open.c_str(), nullptr, 0, nullptr);
    Log("%s: %lu", open.c_str(), (unsigned long)e);
    if (e) return 1;
    // What opening and showing the movie would leave behind.
    MovieState.open = 1;
    AppState.movieShown = 1;
    Log("PlayMovie %d", PlayMovie());

    SetTimer(AppState.hWnd, 1, 15000, nullptr); // no notification by then: give up
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER) {
            Log("no notification after 15 s");
            break;
        }
        DispatchMessageA(&msg);
    }
    int rc = notified && stoppedReply && closed ? 0 : 1;
    Log("notified %d, stopped reply %d, closed %d", notified, stoppedReply, closed);
    Log("exit %d", rc);
    fclose(logFile);
    return rc;
}
