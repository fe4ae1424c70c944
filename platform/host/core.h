// Shared machinery of the stand-in's modules: journal, faults, virtual clock, object
// registry and pixel memory. Included by platform/host/*.cpp only.
#pragma once

#include "platform/host/win32_types.h"

#include <atomic>
#include <cstdarg>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

// A recursive lock that a thread can let go of whole while it blocks: a main thread that waits
// for another thread (WaitForSingleObject) may be deep inside a stand-in call that sent a
// window message, and the other thread must still get into the stand-in meanwhile.
class HostMutex {
  public:
    void lock() {
        if (owner_.load() == std::this_thread::get_id()) {
            ++depth_;
            return;
        }
        m_.lock();
        owner_.store(std::this_thread::get_id());
        depth_ = 1;
    }
    bool try_lock() {
        if (owner_.load() == std::this_thread::get_id()) {
            ++depth_;
            return true;
        }
        if (!m_.try_lock()) return false;
        owner_.store(std::this_thread::get_id());
        depth_ = 1;
        return true;
    }
    void unlock() {
        if (--depth_ == 0) {
            owner_.store(std::thread::id());
            m_.unlock();
        }
    }
    // Lets go of every level the calling thread holds; returns how many, for Reacquire.
    int ReleaseAll() {
        if (owner_.load() != std::this_thread::get_id()) return 0;
        int held = depth_;
        depth_ = 0;
        owner_.store(std::thread::id());
        m_.unlock();
        return held;
    }
    void Reacquire(int held) {
        if (held == 0) return;
        m_.lock();
        owner_.store(std::this_thread::get_id());
        depth_ = held;
    }

  private:
    std::mutex m_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0; // touched only by the owner
};

// One lock for the stand-in's shared state; threads of the product may call in.
HostMutex& Lock();

// Read on every call without the lock, so that a call with no line to write and no fault to
// fire pays one flag test: whether the journal is on, and how many faults are scheduled.
// Written under the lock by the control API.
extern std::atomic<bool> journalOn;
extern std::atomic<int> faultsScheduled;

// Whether calls are recorded (host::SetJournaling); callers may skip building costly
// arguments when not.
inline bool Journaling() {
    return journalOn.load(std::memory_order_acquire);
}
// Whether any fault is scheduled (FailCall); with none, Failing answers at once.
inline bool FaultsScheduled() {
    return faultsScheduled.load(std::memory_order_acquire) != 0;
}
// Appends one line to the journal, printf-style, e.g. "IDirectDraw::Flip(0x0, 0x1)". A line
// made on a thread that CreateThread started begins with that thread's name ("thread#1: ").
void Record(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The serial of the stand-in thread running the caller (set by CreateThread's thread), 0 on
// any other thread.
unsigned CurrentThreadSerial();
void SetCurrentThreadSerial(unsigned serial);

// True when a fault scheduled for `call` (the journal name, e.g. "IDirectDraw::SetDisplayMode")
// fires now; *result then holds the value to return.
bool FailingScheduled(const char* call, long long* result);
inline bool Failing(const char* call, long long* result) {
    return FaultsScheduled() && FailingScheduled(call, result);
}

// Convenience: returns the scheduled fault's value as an HRESULT, or DD_OK-like 0 when none.
inline bool FailingHr(const char* call, HRESULT* hr) {
    long long r = 0;
    if (!Failing(call, &r)) return false;
    *hr = (HRESULT)r;
    return true;
}

// A call outside the model, or a scenario that would hang: print and abort.
[[noreturn]] void Fatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Virtual clock (milliseconds, wraps at 2^32). Advancing runs the actions scheduled with At().
DWORD Now();
void Advance(DWORD ms);
// Runs every scheduled action that is due at the current time. True when one ran.
bool RunDueActions();
// Moves the clock to the next scheduled action and runs it; false when none is scheduled.
bool RunNextAction();

// Each module registers what Reset() must clear.
void OnReset(std::function<void()> fn);

// Objects behind handles and COM pointers. Every one is counted while alive; stock objects
// (the stand-in's own, never released by the product) are not.
enum class Kind {
    Window,
    Dc,
    Bitmap,
    Region,
    Brush,
    Palette,
    Icon,
    Cursor,
    Menu,
    Memory,
    DirectDraw,
    Surface,
    Clipper,
    DDPalette,
    Com,
    Module,
    Thread,
    WaveOut,
    Monitor,
};
const char* KindName(Kind k);

struct Object {
    explicit Object(Kind k, bool stock = false);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    Kind kind;
    bool stock;
    unsigned serial; // 1, 2, ... per kind, for journal lines ("hwnd#1")
};

// The object behind a handle when it is alive and of that kind, else null.
Object* Find(const void* handle);
template <class T> T* FindAs(const void* handle, Kind k) {
    Object* o = Find(handle);
    return (o && o->kind == k) ? static_cast<T*>(o) : nullptr;
}

// Pixel memory in the formats the saver meets: 8-bit indexed, 16-bit 565, 24-bit BGR,
// 32-bit X8R8G8B8. Rows are top-down, `pitch` bytes apart.
struct PixelBuffer {
    PixelBuffer(int w, int h, int bitsPerPixel);
    int width;
    int height;
    int bpp;
    int pitch;
    std::vector<uint8_t> bits;
    // Colour table of 8-bit buffers (256 entries); shared so a palette change shows at once.
    std::shared_ptr<std::vector<PALETTEENTRY>> palette;

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t Read(int x, int y) const;        // native pixel value
    void Write(int x, int y, uint32_t value); // native pixel value, masked to bpp
    COLORREF ToColor(uint32_t value) const;   // native value -> COLORREF
    uint32_t FromColor(COLORREF c) const;     // COLORREF -> native value (nearest index at 8 bits)
    COLORREF GetColor(int x, int y) const { return ToColor(Read(x, y)); }
    void SetColor(int x, int y, COLORREF c) { Write(x, y, FromColor(c)); }
    void Fill(uint32_t value);

    // What is known of the pixels without reading them, kept by the writes above: when
    // `drawnKnown`, every pixel outside the `drawn` rectangles holds `background`. A fill of
    // the whole buffer starts it anew; other fills and copies add their rectangle; single
    // pixels, too many rectangles and a Lock (ForgetDrawn) make it unknown. Lets a presenter
    // compare only where a frame can differ from the one before.
    bool drawnKnown = true;
    uint32_t background = 0;
    std::vector<RECT> drawn;
    void ForgetDrawn() {
        drawnKnown = false;
        drawn.clear();
    }

    uint8_t* At(int x, int y) { return &bits[(size_t)y * pitch + (size_t)x * (bpp / 8)]; }
    const uint8_t* At(int x, int y) const {
        return &bits[(size_t)y * pitch + (size_t)x * (bpp / 8)];
    }
    // The blits' work, a row at a time. [x0, x1) x [y0, y1) takes the native value (masked
    // to bpp); an empty rectangle changes nothing.
    void FillRect(int x0, int y0, int x1, int y1, uint32_t value);
    // Copies the width x height block of `from` (same depth) at (fromX, fromY) to (x, y),
    // leaving out source values in [keyLow, keyHigh] when keyed. `from` may be this buffer:
    // the block is read as it was before the copy.
    void CopyRect(int x, int y, const PixelBuffer& from, int fromX, int fromY, int width,
                  int height, bool keyed, uint32_t keyLow, uint32_t keyHigh);

  private:
    void NoteDrawn(int x0, int y0, int x1, int y1);
};

// A device context. Which module makes it says what it draws on: a window's paint DC (no
// pixels modelled), the screen, a memory DC with a selected bitmap, or a surface's DC.
struct Dc : Object {
    enum class Type { Screen, Window, Memory, Surface };
    explicit Dc(Type t) : Object(Kind::Dc), type(t) {}
    Type type;
    HWND window = nullptr;                 // Window DCs
    std::shared_ptr<PixelBuffer> target;   // pixels drawn on; null when not modelled
    HGDIOBJ bitmap = nullptr;              // Memory DCs: the selected bitmap
    void* owner = nullptr;                 // Surface DCs: the surface that handed it out
    bool hasClip = false;                  // SelectClipRgn
    RECT clip = {0, 0, 0, 0};
    int rop2 = 13;                         // R2_COPYPEN
};

// The configured desktop (SetDesktop): size for the system metrics, depth for the screen.
struct Desktop {
    int width = 1024;
    int height = 768;
    int bpp = 16;
    int planes = 1; // GetDeviceCaps reports bpp / planes bits in each
};
const Desktop& GetDesktop();

// "hwnd#1" style names for journal lines; "0" for null.
std::string HandleName(const void* handle);

} // namespace host
