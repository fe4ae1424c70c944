// waveOut of the stand-in: an output device that plays queued blocks one after another on the
// sound device's clock, so a block is done once its playing time has passed there.
#include "platform/host/core.h"
#include "platform/host/hostctl.h"
#include "platform/host/threads_model.h"

#include <cstring>
#include <map>

namespace host {
namespace {

// One block in a device's queue. The start and end are milliseconds on the device clock, fixed
// when the block is written and never moved afterwards. The header still belongs to the caller, so
// it and its data must stay valid until Finish has run on the block.
struct Queued {
    WAVEHDR* header;
    DWORD start;
    DWORD end;
    std::vector<uint8_t> written; // the block as it was queued
};

// While the queue holds blocks they follow on without gaps, each one starting at the end of the
// one before.
struct WaveDevice : Object {
    WaveDevice() : Object(Kind::WaveOut) {}
    DWORD bytesPerSecond = 0;
    std::vector<Queued> queue; // in playing order
};

struct WaveState {
    std::vector<WaveDevice*> devices;
    std::vector<PlayedBlock> played;
    std::map<const void*, std::string> names;
};

// Created on first use and never freed, so it can be reached during static initialisation and at
// exit alike.
WaveState& W() {
    static auto* w = new WaveState;
    return *w;
}

// Runs during static initialisation to hook into Reset. The devices are deleted first because the
// state holds plain pointers; the assignment then drops the played blocks and the names as well.
const bool registered = [] {
    OnReset([] {
        for (WaveDevice* d : W().devices)
            delete d;
        W() = WaveState{};
    });
    return true;
}();

// Compares by signed difference so that the clock may wrap: with now 5 and at 0xFFFFFFFE the
// difference is 7, so the time is reached. This holds while the two lie less than 2^31 ms apart.
bool Reached(DWORD now, DWORD at) {
    return (int32_t)(now - at) >= 0;
}

std::string HeaderName(const WAVEHDR* h) {
    auto it = W().names.find(h);
    return it == W().names.end() ? std::string("hdr") : it->second;
}

// Marks the header done and records the block, but leaves the queue alone: callers remove the
// entry afterwards. A cut block keeps the end time planned for it.
void Finish(const Queued& q, bool cut) {
    q.header->dwFlags = (q.header->dwFlags & ~(DWORD)WHDR_INQUEUE) | WHDR_DONE;
    PlayedBlock b;
    b.header = q.header;
    b.data = q.header->lpData;
    b.bytes = (DWORD)q.written.size();
    b.start = q.start;
    b.end = q.end;
    b.cut = cut;
    // The caller's buffer is compared with the copy taken at waveOutWrite, so data changed while
    // the block was queued shows up here.
    b.torn = memcmp(q.written.data(), q.header->lpData, q.written.size()) != 0;
    // The first four bytes, low byte first: 01 02 03 04 gives 0x04030201. Blocks shorter than four
    // bytes give 0.
    b.first = q.written.size() >= 4 ? (DWORD)(q.written[0] | (q.written[1] << 8) |
                                              (q.written[2] << 16) | ((DWORD)q.written[3] << 24))
                                    : 0;
    W().played.push_back(b);
}

// Blocks whose playing time has passed on the device clock are done. Lock() held.
void Settle(WaveDevice* d) {
    DWORD now = DeviceNow();
    // Ends never decrease along the queue, so the loop can stop at the first unfinished block.
    // With ends 100, 250 and 400 and the clock at 250, two blocks finish.
    while (!d->queue.empty() && Reached(now, d->queue.front().end)) {
        // Finish takes a reference into the queue, so the erase has to come after it.
        Finish(d->queue.front(), false);
        d->queue.erase(d->queue.begin());
    }
}

WaveDevice* Device(HWAVEOUT hwo) {
    return FindAs<WaveDevice>(hwo, Kind::WaveOut);
}

// Shared start of the calls that take a header. An injected failure wins over a bad handle, and
// that over a bad header or size. On success the queue has been settled, so callers can test the
// header's flags against the current time.
MMRESULT Checked(const char* call, WaveDevice* d, LPWAVEHDR h, UINT size) {
    long long r;
    if (Failing(call, &r)) return (MMRESULT)r;
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h || size != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    Settle(d);
    return MMSYSERR_NOERROR;
}

} // namespace

void NameAddress(const void* address, const std::string& name) {
    std::lock_guard<HostMutex> g(Lock());
    W().names[address] = name;
}

// Settles each device first, so blocks that ran out since the last call are included. The copy is
// made while the lock is still held.
std::vector<PlayedBlock> PlayedBlocks() {
    std::lock_guard<HostMutex> g(Lock());
    for (WaveDevice* d : W().devices)
        Settle(d);
    return W().played;
}

// Counts the block now sounding as well as those waiting; an unknown handle gives 0.
int QueuedBlocks(HWAVEOUT hwo) {
    std::lock_guard<HostMutex> g(Lock());
    WaveDevice* d = Device(hwo);
    if (!d) return 0;
    Settle(d);
    return (int)d->queue.size();
}

// True from waveOutWrite until the block is done, so a block still waiting behind others counts
// too.
bool BlockPlaying(const void* data) {
    std::lock_guard<HostMutex> g(Lock());
    for (WaveDevice* d : W().devices) {
        Settle(d);
        for (const Queued& q : d->queue)
            if (q.header->lpData == data) return true;
    }
    return false;
}

int LiveWaveOutDevices() {
    std::lock_guard<HostMutex> g(Lock());
    return (int)W().devices.size();
}

} // namespace host

using namespace host;

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT out, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                            DWORD_PTR instance, DWORD flags) {
    std::lock_guard<HostMutex> g(Lock());
    Record("waveOutOpen(out, %d, {%u Hz, %u ch, %u bits}, %#zx, %#zx, %#x)", (int)device,
           format ? format->nSamplesPerSec : 0, format ? format->nChannels : 0,
           format ? format->wBitsPerSample : 0, (size_t)callback, (size_t)instance, flags);
    // Completion is shown only through WHDR_DONE, which the caller has to poll; no callback is
    // ever made.
    if (flags != CALLBACK_NULL) Fatal("waveOutOpen: only CALLBACK_NULL is modelled");
    long long r;
    if (Failing("waveOutOpen", &r)) return (MMRESULT)r;
    // A zero byte rate is refused here because waveOutWrite divides by it.
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->nAvgBytesPerSec == 0)
        return WAVERR_BADFORMAT;
    auto* d = new WaveDevice;
    d->bytesPerSecond = format->nAvgBytesPerSec;
    W().devices.push_back(d);
    *out = reinterpret_cast<HWAVEOUT>(static_cast<Object*>(d));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR h, UINT size) {
    std::lock_guard<HostMutex> g(Lock());
    Record("waveOutPrepareHeader(%s, %s, %u)", HandleName(hwo).c_str(), HeaderName(h).c_str(),
           size);
    MMRESULT m = Checked("waveOutPrepareHeader", Device(hwo), h, size);
    if (m) return m;
    h->dwFlags |= WHDR_PREPARED; // preparing a prepared header changes nothing
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR h, UINT size) {
    std::lock_guard<HostMutex> g(Lock());
    Record("waveOutWrite(%s, %s, %u)", HandleName(hwo).c_str(), HeaderName(h).c_str(), size);
    WaveDevice* d = Device(hwo);
    MMRESULT m = Checked("waveOutWrite", d, h, size);
    if (m) return m;
    // Checked has just settled the queue, so a header whose time has passed is no longer in the
    // queue and can be written again without preparing it anew.
    if (!(h->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    Queued q;
    q.header = h;
    DWORD now = DeviceNow();
    // Joins the block to the last one queued: if that ends at 1047, a write at 1020 starts at
    // 1047. With an empty queue it starts at once.
    q.start = d->queue.empty() ? now : d->queue.back().end;
    // Rounded up to whole milliseconds: 8192 bytes at 176400 bytes a second last 46.4 ms and count
    // as 47. The product needs 64 bits, since 32 would overflow beyond about 4.29 million bytes.
    DWORD ms = (DWORD)(((unsigned long long)h->dwBufferLength * 1000 + d->bytesPerSecond - 1) /
                       d->bytesPerSecond);
    q.end = q.start + ms;
    q.written.assign((const uint8_t*)h->lpData, (const uint8_t*)h->lpData + h->dwBufferLength);
    // WHDR_DONE from an earlier playing must go, or a caller polling it would take the new block
    // for finished.
    h->dwFlags = (h->dwFlags & ~(DWORD)WHDR_DONE) | WHDR_INQUEUE;
    d->queue.push_back(std::move(q));
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR h, UINT size) {
    std::lock_guard<HostMutex> g(Lock());
    Record("waveOutUnprepareHeader(%s, %s, %u)", HandleName(hwo).c_str(), HeaderName(h).c_str(),
           size);
    MMRESULT m = Checked("waveOutUnprepareHeader", Device(hwo), h, size);
    if (m) return m;
    if (h->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    h->dwFlags &= ~(DWORD)WHDR_PREPARED; // a header never prepared: nothing to do
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutReset(HWAVEOUT hwo) {
    std::lock_guard<HostMutex> g(Lock());
    Record("waveOutReset(%s)", HandleName(hwo).c_str());
    long long r;
    if (Failing("waveOutReset", &r)) return (MMRESULT)r;
    WaveDevice* d = Device(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    // Blocks that already ran out are recorded as played in full; only the remainder is marked
    // cut.
    Settle(d);
    for (const Queued& q : d->queue)
        Finish(q, true);
    d->queue.clear();
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI waveOutClose(HWAVEOUT hwo) {
    std::lock_guard<HostMutex> g(Lock());
    Record("waveOutClose(%s)", HandleName(hwo).c_str());
    long long r;
    if (Failing("waveOutClose", &r)) return (MMRESULT)r;
    WaveDevice* d = Device(hwo);
    if (!d) return MMSYSERR_INVALHANDLE;
    Settle(d);
    // A device with blocks left is not closed; the caller waits for them or calls waveOutReset
    // first.
    if (!d->queue.empty()) return WAVERR_STILLPLAYING;
    auto& list = W().devices;
    // The device leaves the list before it is deleted, because PlayedBlocks, BlockPlaying and the
    // Reset hook follow every pointer in it.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == d) list.erase(list.begin() + (long)i);
    delete d;
    return MMSYSERR_NOERROR;
}
