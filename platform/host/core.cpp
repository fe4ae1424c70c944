// Journal, faults, virtual clock, object registry and pixel memory of the stand-in.
#include "platform/host/core.h"
#include "platform/host/clock.h"
#include "platform/host/hostctl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace host {

namespace {

struct Fault {
    std::string call;
    long long result;
    int countdown; // fires when it reaches 1
    bool persistent;
};

struct Scheduled {
    DWORD at;
    unsigned long long order;
    std::function<void()> action;
};

struct State {
    std::vector<std::string> journal;
    std::vector<Fault> faults; // faultsScheduled follows its size
    DWORD now = 0;
    std::vector<Scheduled> scheduled;
    unsigned long long scheduleOrder = 0;
    std::set<const Object*> objects;
    std::map<Kind, unsigned> serials;
    Desktop desktop;
    Platform platform = Platform::Windows;
};

State& S() {
    static State* s = new State; // never destroyed: product statics may call in at exit
    return *s;
}

std::vector<std::function<void()>>& ResetHooks() {
    static auto* hooks = new std::vector<std::function<void()>>;
    return *hooks;
}

// Elapsed virtual time from `from` to `to`, wrapping like the 32-bit counter.
DWORD Since(DWORD from, DWORD to) { return to - from; }

// After every change of the fault list, under the lock.
void FaultsChanged() {
    faultsScheduled.store((int)S().faults.size(), std::memory_order_release);
}

} // namespace

std::atomic<bool> journalOn{true};
std::atomic<int> faultsScheduled{0};

HostMutex& Lock() {
    static auto* m = new HostMutex;
    return *m;
}

namespace {
thread_local unsigned currentThreadSerial = 0;
FILE* journalEcho = nullptr;
} // namespace

unsigned CurrentThreadSerial() { return currentThreadSerial; }
void SetCurrentThreadSerial(unsigned serial) { currentThreadSerial = serial; }

void Record(const char* fmt, ...) {
    if (!Journaling()) return;
    char buf[1024];
    int used = 0;
    if (currentThreadSerial) used = snprintf(buf, sizeof buf, "thread#%u: ", currentThreadSerial);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf + used, sizeof buf - (size_t)used, fmt, ap);
    va_end(ap);
    std::lock_guard<HostMutex> g(Lock());
    S().journal.emplace_back(buf);
    if (journalEcho) {
        fprintf(journalEcho, "%s\n", buf);
        fflush(journalEcho);
    }
}

void Note(const std::string& line) { Record("%s", line.c_str()); }

void EchoJournal(FILE* out) {
    std::lock_guard<HostMutex> g(Lock());
    journalEcho = out;
}

std::vector<std::string> ThreadJournal(unsigned serial) {
    std::lock_guard<HostMutex> g(Lock());
    std::string prefix = "thread#" + std::to_string(serial) + ": ";
    std::vector<std::string> out;
    for (auto& line : S().journal)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

bool FailingScheduled(const char* call, long long* result) {
    std::lock_guard<HostMutex> g(Lock());
    auto& faults = S().faults;
    for (size_t i = 0; i < faults.size(); ++i) {
        Fault& f = faults[i];
        if (f.call != call) continue;
        if (f.countdown > 1) {
            --f.countdown;
            continue;
        }
        *result = f.result;
        if (!f.persistent) {
            faults.erase(faults.begin() + (long)i);
            FaultsChanged();
        }
        return true;
    }
    return false;
}

void Fatal(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    fprintf(stderr, "host stand-in: ");
    vfprintf(stderr, fmt, ap);
    fprintf(stderr, "\n");
    va_end(ap);
    fflush(stderr);
    abort();
}

DWORD Now() {
    if (Clock* machine = MachineClock()) return machine->Milliseconds();
    std::lock_guard<HostMutex> g(Lock());
    return S().now;
}

namespace {
// The earliest action due within `window` ms of now, or none.
bool NextDue(DWORD window, size_t* index) {
    auto& sch = S().scheduled;
    bool found = false;
    for (size_t i = 0; i < sch.size(); ++i) {
        DWORD d = Since(S().now, sch[i].at);
        if (d > window) continue;
        if (!found || d < Since(S().now, sch[*index].at) ||
            (d == Since(S().now, sch[*index].at) && sch[i].order < sch[*index].order)) {
            *index = i;
            found = true;
        }
    }
    return found;
}

void RunAt(size_t index) {
    Scheduled item = std::move(S().scheduled[index]);
    S().scheduled.erase(S().scheduled.begin() + (long)index);
    S().now = item.at;
    item.action();
}
} // namespace

void Advance(DWORD ms) {
    std::lock_guard<HostMutex> g(Lock());
    DWORD target = S().now + ms;
    for (;;) {
        size_t i = 0;
        if (!NextDue(Since(S().now, target), &i)) break;
        RunAt(i);
    }
    S().now = target;
}

bool RunDueActions() {
    std::lock_guard<HostMutex> g(Lock());
    bool ran = false;
    size_t i = 0;
    while (NextDue(0, &i)) {
        RunAt(i);
        ran = true;
    }
    return ran;
}

bool RunNextAction() {
    std::lock_guard<HostMutex> g(Lock());
    size_t i = 0;
    if (!NextDue(0xFFFFFFFFu, &i)) return false;
    RunAt(i);
    return true;
}

void OnReset(std::function<void()> fn) { ResetHooks().push_back(std::move(fn)); }

const char* KindName(Kind k) {
    switch (k) {
    case Kind::Window: return "Window";
    case Kind::Dc: return "DC";
    case Kind::Bitmap: return "Bitmap";
    case Kind::Region: return "Region";
    case Kind::Brush: return "Brush";
    case Kind::Palette: return "Palette";
    case Kind::Icon: return "Icon";
    case Kind::Cursor: return "Cursor";
    case Kind::Menu: return "Menu";
    case Kind::Memory: return "Memory";
    case Kind::DirectDraw: return "DirectDraw";
    case Kind::Surface: return "Surface";
    case Kind::Clipper: return "Clipper";
    case Kind::DDPalette: return "DDPalette";
    case Kind::Com: return "Com";
    case Kind::Module: return "Module";
    case Kind::Thread: return "Thread";
    case Kind::WaveOut: return "WaveOut";
    case Kind::Monitor: return "Monitor";
    }
    return "?";
}

Object::Object(Kind k, bool isStock) : kind(k), stock(isStock) {
    std::lock_guard<HostMutex> g(Lock());
    serial = ++S().serials[k];
    S().objects.insert(this);
}

Object::~Object() {
    std::lock_guard<HostMutex> g(Lock());
    S().objects.erase(this);
}

Object* Find(const void* handle) {
    if (!handle) return nullptr;
    std::lock_guard<HostMutex> g(Lock());
    auto it = S().objects.find(static_cast<const Object*>(handle));
    return it == S().objects.end() ? nullptr : const_cast<Object*>(*it);
}

std::string HandleName(const void* handle) {
    if (!handle) return "0";
    Object* o = Find(handle);
    if (!o) {
        char buf[32];
        snprintf(buf, sizeof buf, "%#lx", (unsigned long)(uintptr_t)handle);
        return buf;
    }
    static const char* prefixes[] = {
        "hwnd", "hdc",  "hbm",  "hrgn",  "hbr", "hpal", "hicon",   "hcur",     "hmenu",   "hmem",
        "dd",   "surf", "clip", "ddpal", "com", "hmod", "hthread", "hwaveout", "hmonitor"};
    return std::string(prefixes[(int)o->kind]) + "#" + std::to_string(o->serial);
}

const Desktop& GetDesktop() { return S().desktop; }

// ---- pixel memory ----

PixelBuffer::PixelBuffer(int w, int h, int bitsPerPixel)
    : width(w), height(h), bpp(bitsPerPixel) {
    pitch = ((w * (bpp / 8)) + 3) & ~3;
    bits.assign((size_t)pitch * (size_t)h + 4, 0); // +4: a 32-bit read of the last pixel stays inside
    if (bpp == 8) palette = std::make_shared<std::vector<PALETTEENTRY>>(256, PALETTEENTRY{0, 0, 0, 0});
}

uint32_t PixelBuffer::Read(int x, int y) const {
    const uint8_t* p = &bits[(size_t)y * pitch + (size_t)x * (bpp / 8)];
    switch (bpp) {
    case 8: return p[0];
    case 16: return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
    case 24: return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
    default: return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    }
}

void PixelBuffer::Write(int x, int y, uint32_t v) {
    ForgetDrawn(); // a pixel at a time: rectangles would not pay
    uint8_t* p = &bits[(size_t)y * pitch + (size_t)x * (bpp / 8)];
    int bytes = bpp / 8;
    for (int i = 0; i < bytes; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

COLORREF PixelBuffer::ToColor(uint32_t v) const {
    switch (bpp) {
    case 8: {
        const PALETTEENTRY& e = (*palette)[v & 0xFF];
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    case 16: return RGB(((v >> 11) & 0x1F) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3);
    default: return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
}

uint32_t PixelBuffer::FromColor(COLORREF c) const {
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    switch (bpp) {
    case 8: {
        int best = 0;
        long bestDist = -1;
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = (*palette)[i];
            long dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
            long d = dr * dr + dg * dg + db * db;
            if (bestDist < 0 || d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        return (uint32_t)best;
    }
    case 16: return (uint32_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    default: return (uint32_t)((r << 16) | (g << 8) | b);
    }
}

namespace {

// Pixels stored little-endian are the host's own words: whole-word loads and stores.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words are little-endian");

// A native value as the bytes of one pixel.
struct PixelBytes {
    PixelBytes(uint32_t value, size_t size) : size(size) {
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (uint8_t)(value >> (8 * i));
        for (size_t i = 1; i < size; ++i)
            alike = alike && bytes[i] == bytes[0];
    }
    uint8_t bytes[4] = {0, 0, 0, 0};
    size_t size;
    bool alike = true; // every byte the same: black above all, one memset
};

// `total` bytes (whole pixels) of one value: the first pixel, then copied onwards in
// doubling runs.
void FillBytes(uint8_t* p, size_t total, const PixelBytes& v) {
    if (v.alike) {
        memset(p, v.bytes[0], total);
        return;
    }
    memcpy(p, v.bytes, v.size);
    for (size_t done = v.size; done < total;) {
        size_t n = std::min(done, total - done);
        memcpy(p + done, p, n);
        done += n;
    }
}

// A source colour key as the values a pixel of `bpp` bits can take in it: a value v is keyed
// when v - low <= span (unsigned). None when the range is empty or above every such value.
struct KeyRange {
    bool any;
    uint32_t low;
    uint32_t span;
};

// The values a pixel of `bpp` bits can hold.
uint32_t ValueMask(int bpp) { return bpp == 32 ? 0xFFFFFFFFu : (1u << bpp) - 1; }

KeyRange RangeOf(uint32_t low, uint32_t high, int bpp) {
    uint32_t top = ValueMask(bpp);
    if (low > high || low > top) return KeyRange{false, 0, 0};
    return KeyRange{true, low, std::min(high, top) - low};
}

// One row of a keyed copy in 8, 16 or 32-bit words, a vector of pixels at a time: each
// destination pixel keeps its value where the source's is keyed and takes the source's
// elsewhere, with no branch on the pixels. One is the usual one-colour key.
template <class Word, bool One>
void KeyedRow(uint8_t* d, const uint8_t* s, int count, Word low, Word span) {
    typedef Word Vec __attribute__((vector_size(16)));
    constexpr int kLanes = (int)(sizeof(Vec) / sizeof(Word));
    const Vec lo = Vec{} + low, sp = Vec{} + span;
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        Vec sv, dv;
        memcpy(&sv, s + (size_t)i * sizeof(Word), sizeof sv);
        memcpy(&dv, d + (size_t)i * sizeof(Word), sizeof dv);
        Vec keyed = One ? (Vec)(sv == lo) : (Vec)((Vec)(sv - lo) <= sp);
        Vec out = (dv & keyed) | (sv & ~keyed);
        memcpy(d + (size_t)i * sizeof(Word), &out, sizeof out);
    }
    for (; i < count; ++i) {
        Word v, dv;
        memcpy(&v, s + (size_t)i * sizeof(Word), sizeof v);
        memcpy(&dv, d + (size_t)i * sizeof(Word), sizeof dv);
        Word out = (Word)(v - low) <= span ? dv : v;
        memcpy(d + (size_t)i * sizeof(Word), &out, sizeof out);
    }
}

// 24-bit pixels are three bytes each: put together, chosen and taken apart again.
void KeyedRow24(uint8_t* d, const uint8_t* s, int count, uint32_t low, uint32_t span) {
    for (int i = 0; i < count; ++i, d += 3, s += 3) {
        uint32_t v = (uint32_t)s[0] | ((uint32_t)s[1] << 8) | ((uint32_t)s[2] << 16);
        uint32_t was = (uint32_t)d[0] | ((uint32_t)d[1] << 8) | ((uint32_t)d[2] << 16);
        uint32_t lands = 0u - (uint32_t)(v - low > span); // all ones where the source shows
        uint32_t out = (v & lands) | (was & ~lands);
        d[0] = (uint8_t)out;
        d[1] = (uint8_t)(out >> 8);
        d[2] = (uint8_t)(out >> 16);
    }
}

template <class Word>
void KeyedRows(uint8_t* d, size_t dPitch, const uint8_t* s, size_t sPitch, int width, int height,
               const KeyRange& key) {
    Word low = (Word)key.low, span = (Word)key.span;
    for (int row = 0; row < height; ++row, d += dPitch, s += sPitch) {
        if (span == 0)
            KeyedRow<Word, true>(d, s, width, low, span);
        else
            KeyedRow<Word, false>(d, s, width, low, span);
    }
}

} // namespace

void PixelBuffer::FillRect(int x0, int y0, int x1, int y1, uint32_t v) {
    if (x0 >= x1 || y0 >= y1) return;
    PixelBytes pixel(v, (size_t)(bpp / 8));
    const uint32_t value = v & ValueMask(bpp);
    if (x0 == 0 && y0 == 0 && x1 == width && y1 == height) {
        drawnKnown = true;
        background = value;
        drawn.clear();
    } else if (!drawnKnown || value != background) {
        NoteDrawn(x0, y0, x1, y1); // a fill with the background keeps what is known true
    }
    size_t rowBytes = pixel.size * (size_t)(x1 - x0), rows = (size_t)(y1 - y0);
    uint8_t* first = At(x0, y0);
    if (rowBytes == (size_t)pitch) { // whole rows without padding lie end to end: one span
        FillBytes(first, rowBytes * rows, pixel);
        return;
    }
    FillBytes(first, rowBytes, pixel);
    for (size_t row = 1; row < rows; ++row) {
        uint8_t* p = first + row * (size_t)pitch;
        if (pixel.alike)
            memset(p, pixel.bytes[0], rowBytes);
        else
            memcpy(p, first, rowBytes);
    }
}

void PixelBuffer::CopyRect(int x, int y, const PixelBuffer& from, int fromX, int fromY, int w,
                           int h, bool keyed, uint32_t keyLow, uint32_t keyHigh) {
    if (w <= 0 || h <= 0) return;
    NoteDrawn(x, y, x + w, y + h);
    size_t bytes = (size_t)(bpp / 8), rowBytes = bytes * (size_t)w;
    const uint8_t* s = from.At(fromX, fromY);
    size_t sPitch = (size_t)from.pitch;
    // Within one buffer, a block that overlaps its source is copied from the source as it was.
    std::vector<uint8_t> before;
    if (&from == this && std::abs(x - fromX) < w && std::abs(y - fromY) < h) {
        before.resize(rowBytes * (size_t)h);
        for (int row = 0; row < h; ++row)
            memcpy(&before[(size_t)row * rowBytes], s + (size_t)row * sPitch, rowBytes);
        s = before.data();
        sPitch = rowBytes;
    }
    uint8_t* d = At(x, y);
    size_t dPitch = (size_t)pitch;
    KeyRange key = keyed ? RangeOf(keyLow, keyHigh, bpp) : KeyRange{false, 0, 0};
    if (!key.any) {
        for (int row = 0; row < h; ++row)
            memcpy(d + (size_t)row * dPitch, s + (size_t)row * sPitch, rowBytes);
        return;
    }
    switch (bytes) {
    case 1:
        KeyedRows<uint8_t>(d, dPitch, s, sPitch, w, h, key);
        break;
    case 2:
        KeyedRows<uint16_t>(d, dPitch, s, sPitch, w, h, key);
        break;
    case 3:
        for (int row = 0; row < h; ++row)
            KeyedRow24(d + (size_t)row * dPitch, s + (size_t)row * sPitch, w, key.low, key.span);
        break;
    default:
        KeyedRows<uint32_t>(d, dPitch, s, sPitch, w, h, key);
        break;
    }
}

void PixelBuffer::Fill(uint32_t v) {
    FillRect(0, 0, width, height, v);
}

void PixelBuffer::NoteDrawn(int x0, int y0, int x1, int y1) {
    if (!drawnKnown) return;
    // A frame of the saver adds 64; far more and comparing everything is as cheap.
    constexpr size_t kMostDrawn = 256;
    if (drawn.size() >= kMostDrawn) {
        ForgetDrawn();
        return;
    }
    drawn.push_back(RECT{x0, y0, x1, y1});
}

// ---- control API ----

void Reset() {
    std::lock_guard<HostMutex> g(Lock());
    for (auto& fn : ResetHooks()) fn();
    State& s = S();
    s.journal.clear();
    journalOn.store(true, std::memory_order_release);
    s.faults.clear();
    FaultsChanged();
    s.now = 0;
    s.scheduled.clear();
    // Forgotten, not freed (a program may still hold them), but kept reachable: a whole
    // suite in one process is no leak of the stand-in's.
    static auto* forgotten = new std::vector<const Object*>;
    forgotten->insert(forgotten->end(), s.objects.begin(), s.objects.end());
    s.objects.clear();
    s.serials.clear();
    s.desktop = Desktop{};
    s.platform = Platform::Windows;
}

std::vector<std::string> Journal() {
    std::lock_guard<HostMutex> g(Lock());
    return S().journal;
}
void SetJournaling(bool on) {
    std::lock_guard<HostMutex> g(Lock());
    journalOn.store(on, std::memory_order_release);
}
void ClearJournal() {
    std::lock_guard<HostMutex> g(Lock());
    S().journal.clear();
}

std::vector<std::string> JournalWith(const std::string& prefix) {
    std::lock_guard<HostMutex> g(Lock());
    std::vector<std::string> out;
    for (auto& line : S().journal)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

int JournalFind(const std::string& prefix, int from) {
    std::lock_guard<HostMutex> g(Lock());
    auto& j = S().journal;
    for (size_t i = (size_t)std::max(from, 0); i < j.size(); ++i)
        if (j[i].compare(0, prefix.size(), prefix) == 0) return (int)i;
    return -1;
}

void FailCall(const std::string& call, long long result, int nth, bool persistent) {
    std::lock_guard<HostMutex> g(Lock());
    S().faults.push_back(Fault{call, result, nth < 1 ? 1 : nth, persistent});
    FaultsChanged();
}

int FaultsPending() {
    std::lock_guard<HostMutex> g(Lock());
    return (int)S().faults.size();
}

void ClearFaults() {
    std::lock_guard<HostMutex> g(Lock());
    S().faults.clear();
    FaultsChanged();
}

void SetTime(DWORD ms) {
    std::lock_guard<HostMutex> g(Lock());
    S().now = ms;
}

DWORD Time() { return Now(); }

void At(DWORD ms, std::function<void()> action) {
    std::lock_guard<HostMutex> g(Lock());
    S().scheduled.push_back(Scheduled{ms, S().scheduleOrder++, std::move(action)});
}

int LiveObjects() {
    std::lock_guard<HostMutex> g(Lock());
    int n = 0;
    for (const Object* o : S().objects)
        if (!o->stock) ++n;
    return n;
}

std::vector<std::string> LiveObjectList() {
    std::lock_guard<HostMutex> g(Lock());
    std::vector<std::string> out;
    for (const Object* o : S().objects)
        if (!o->stock) out.push_back(std::string(KindName(o->kind)) + "#" + std::to_string(o->serial));
    std::sort(out.begin(), out.end());
    return out;
}

void SetPlatform(Platform platform) {
    std::lock_guard<HostMutex> g(Lock());
    S().platform = platform;
}

Platform CurrentPlatform() {
    std::lock_guard<HostMutex> g(Lock());
    return S().platform;
}

void SetDesktop(int width, int height, int bitsPerPixel, int planes) {
    std::lock_guard<HostMutex> g(Lock());
    if (planes < 1 || bitsPerPixel % planes != 0)
        Fatal("SetDesktop: %d bits per pixel do not make %d planes", bitsPerPixel, planes);
    S().desktop = Desktop{width, height, bitsPerPixel, planes};
}

} // namespace host
