// Test program (not the saver): streams a module through the saver's own streaming thread and
// real waveOut, with a decoder of ours whose every block holds one level, its serial number
// times 1000, on both channels. Usage:
//   modstream.exe tone LOG      two blocks through plain waveOut (the capture path alone)
//   modstream.exe stream LOG    start, stop, start again and close the module stream
//   modstream.exe analyse WAV LOG   the levels in a captured WAV file, in order
// LOG gets one line per event; the exit code is 0 when the program saw what it expects.
#include "sound/media.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kRate = 22050;
const int kBlockFrames = kModuleBlockBytes / 4; // 16-bit stereo
const int kLevelStep = 1000;
FILE* logFile;

void Log(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vfprintf(logFile, format, ap);
    va_end(ap);
    fputc('\n', logFile);
    fflush(logFile);
}

void FillLevel(void* buffer, int serial) {
    short* s = static_cast<short*>(buffer);
    for (int i = 0; i < kBlockFrames * 2; ++i)
        s[i] = (short)(serial * kLevelStep);
}

// Renders blocks 1..total, then reports the end of the module.
class LevelDecoder : public ModuleDecoder {
  public:
    explicit LevelDecoder(int count) : total(count > 64 ? 64 : count) {}
    int STDMETHODCALLTYPE Release() override { return 0; }
    int STDMETHODCALLTYPE Close() override { return 0; }
    int STDMETHODCALLTYPE Render(void* buffer, int count) override {
        if (count != kModuleRenderCount) Log("render count %d", count);
        if (rendered >= total) return 0;
        int block = buffer == ModuleStream.buffers[0] ? 0 : 1;
        blocks[rendered] = block;
        FillLevel(buffer, ++rendered);
        Log("render %d block %d at %lu", rendered, block, (unsigned long)GetTickCount());
        return 1;
    }
    volatile LONG rendered = 0;
    int total;
    int blocks[64] = {}; // the block each render went to, in order
};

WAVEFORMATEX Format() {
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kRate * 4;
    return f;
}

int Tone() {
    HWAVEOUT out;
    WAVEFORMATEX f = Format();
    MMRESULT r = waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL);
    Log("waveOutOpen %u", r);
    if (r) return 1;
    static char blocks[2][kModuleBlockBytes];
    WAVEHDR h[2] = {};
    for (int k = 0; k < 2; ++k) {
        FillLevel(blocks[k], k + 1);
        h[k].lpData = blocks[k];
        h[k].dwBufferLength = kModuleBlockBytes;
        waveOutPrepareHeader(out, &h[k], sizeof h[k]);
        waveOutWrite(out, &h[k], sizeof h[k]);
    }
    DWORD start = GetTickCount();
    while (!(h[1].dwFlags & WHDR_DONE) && GetTickCount() - start < 10000)
        Sleep(5);
    Log("tone done after %lu ms", (unsigned long)(GetTickCount() - start));
    for (int k = 0; k < 2; ++k)
        waveOutUnprepareHeader(out, &h[k], sizeof h[k]);
    waveOutClose(out);
    return (h[1].dwFlags & WHDR_DONE) ? 0 : 1;
}

// The order in which waveOut hands the headers back (WOM_DONE), kept by its callback, which
// may call no waveOut function itself.
const int kMaxDone = 64;
WAVEHDR* volatile doneHeaders[kMaxDone];
volatile LONG doneCount = 0;

void CALLBACK WaveDone(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR) {
    if (message != WOM_DONE) return;
    LONG i = InterlockedIncrement(&doneCount) - 1;
    if (i < kMaxDone) doneHeaders[i] = reinterpret_cast<WAVEHDR*>(param1);
}

int Stream() {
    const int total = 12;
    LevelDecoder decoder(total);
    WAVEFORMATEX f = Format();
    MMRESULT r = waveOutOpen(&ModuleStream.waveOut, WAVE_MAPPER, &f, (DWORD_PTR)WaveDone, 0,
                             CALLBACK_FUNCTION);
    Log("waveOutOpen %u", r);
    if (r) return 1;
    for (int k = 0; k < 2; ++k) {
        ModuleStream.headers[k].lpData = ModuleStream.buffers[k];
        ModuleStream.headers[k].dwBufferLength = kModuleBlockBytes;
    }
    ModuleStream.decoder = &decoder;
    ModuleStream.loaded = 1;
    Log("start %d", StartModule());
    while (decoder.rendered < 5)
        Sleep(5);
    Log("stop %d after %ld blocks", StopModule(), (long)decoder.rendered);
    // Started again at once, while block 0, queued last, still plays.
    Log("restart with block 0 %s",
        (ModuleStream.headers[0].dwFlags & WHDR_INQUEUE) ? "still playing" : "already done");
    Log("start %d", StartModule());
    // The module ends by itself; the last blocks play out before the close.
    while (WaitForSingleObject(ModulePlayer.thread, 0) != WAIT_OBJECT_0)
        Sleep(5);
    DWORD start = GetTickCount();
    while (doneCount < total && GetTickCount() - start < 10000)
        Sleep(5);
    MMTIME position = {};
    position.wType = TIME_BYTES;
    waveOutGetPosition(ModuleStream.waveOut, &position, sizeof position);
    Log("position %lu bytes (%d blocks rendered)", (unsigned long)position.u.cb,
        (int)decoder.rendered);
    Log("close %d", CloseModule());

    int ok = decoder.rendered == total && position.u.cb == (DWORD)total * kModuleBlockBytes;
    char order[kMaxDone * 2 + 1] = "";
    LONG done = doneCount < kMaxDone ? doneCount : kMaxDone;
    for (LONG i = 0; i < done; ++i) {
        int k = doneHeaders[i] == &ModuleStream.headers[0]   ? 0
                : doneHeaders[i] == &ModuleStream.headers[1] ? 1
                                                             : 9;
        strcat(order, k == 0 ? "0" : k == 1 ? "1" : "?");
        if (i >= total || k != decoder.blocks[i]) ok = 0; // back in the order rendered, once
    }
    if (doneCount != total) ok = 0;
    Log("done order %s %s", order, ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}

// The captured file: RIFF WAVE, 16-bit or float samples; channel 0 is read as levels.
int Analyse(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        Log("cannot open %s", path);
        return 1;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.insert(data.end(), chunk, chunk + n);
    fclose(f);
    if (data.size() < 44 || memcmp(&data[0], "RIFF", 4) || memcmp(&data[8], "WAVE", 4)) {
        Log("not a WAV file (%u bytes)", (unsigned)data.size());
        return 1;
    }
    int tag = 0, channels = 0, rate = 0, bits = 0;
    size_t pos = 12, samples = 0, dataAt = 0;
    while (pos + 8 <= data.size()) {
        unsigned size = data[pos + 4] | data[pos + 5] << 8 | data[pos + 6] << 16 |
                        (unsigned)data[pos + 7] << 24;
        if (!memcmp(&data[pos], "fmt ", 4)) {
            tag = data[pos + 8] | data[pos + 9] << 8;
            channels = data[pos + 10] | data[pos + 11] << 8;
            rate = data[pos + 12] | data[pos + 13] << 8 | data[pos + 14] << 16;
            bits = data[pos + 22] | data[pos + 23] << 8;
        } else if (!memcmp(&data[pos], "data", 4)) {
            dataAt = pos + 8;
            break;
        }
        pos += 8 + size;
    }
    if (!dataAt || !channels || (bits != 16 && bits != 32)) {
        Log("unreadable format tag %d channels %d bits %d", tag, channels, bits);
        return 1;
    }
    size_t frameBytes = (size_t)channels * bits / 8;
    samples = (data.size() - dataAt) / frameBytes;
    Log("format tag %d, %d channels, %d Hz, %d bits, %u frames", tag, channels, rate, bits,
        (unsigned)samples);
    // Runs of one level; silence (level 0) between them is Wine's padding.
    std::vector<int> levels;
    std::vector<long> lengths;
    int current = 0;
    long length = 0;
    for (size_t i = 0; i <= samples; ++i) {
        int level = 0;
        if (i < samples) {
            const unsigned char* p = &data[dataAt + i * frameBytes];
            double v;
            if (bits == 16) {
                v = (short)(p[0] | p[1] << 8);
            } else if (tag == 3 || tag == 0xFFFE) {
                float x;
                memcpy(&x, p, 4);
                v = x * 32768.0;
            } else {
                v = (int)(p[0] | p[1] << 8 | p[2] << 16 | (unsigned)p[3] << 24) / 65536.0;
            }
            level = (int)floor(v / kLevelStep + 0.5);
        }
        if (level == current) {
            ++length;
            continue;
        }
        if (current != 0) {
            levels.push_back(current);
            lengths.push_back(length);
        }
        current = level;
        length = 1;
    }
    long expected = (long)((double)kBlockFrames * rate / kRate + 0.5);
    int ok = 1;
    for (size_t i = 0; i < levels.size(); ++i) {
        Log("block %d: %ld frames", levels[i], lengths[i]);
        if (levels[i] != (int)i + 1) ok = 0;         // in order, none twice, none missing
        if (labs(lengths[i] - expected) > 2) ok = 0; // whole and untorn
    }
    Log("%u blocks, %ld frames each expected: %s", (unsigned)levels.size(), expected,
        ok ? "ok" : "WRONG");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* logPath = argv[argc - 1];
    logFile = fopen(logPath, "w");
    if (!logFile) return 2;
    int rc = 2;
    if (!strcmp(argv[1], "tone"))
        rc = Tone();
    else if (!strcmp(argv[1], "stream"))
        rc = Stream();
    else if (!strcmp(argv[1], "analyse") && argc == 4)
        rc = Analyse(argv[2]);
    Log("exit %d", rc);
    fclose(logFile);
    return rc;
}
