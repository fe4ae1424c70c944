// Threads of the stand-in: CreateThread runs a real thread, WaitForSingleObject joins it, and
// a thread's Sleep runs on the sound device's clock, free-running or held by the test.
#include "platform/host/core.h"
#include "platform/host/clock.h"
#include "platform/host/hostctl.h"
#include "platform/host/threads_model.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace host {
namespace {

struct ThreadObject : Object {
    ThreadObject() : Object(Kind::Thread) {}
    std::thread runner;
    // Guarded by M():
    bool ended = false;
    bool sleeping = false; // blocked in Sleep while the clock is held
    DWORD wakeAt = 0;
    bool closed = false;
};

struct ThreadState {
    DWORD deviceNow = 0;
    bool held = false;
    int started = 0;
    std::vector<ThreadObject*> threads; // every thread since Reset, until closed and ended
};

// Lock order: Lock() may be held when M() is taken, never the other way round.
std::mutex& M() {
    static auto* m = new std::mutex;
    return *m;
}
std::condition_variable& Cv() {
    static auto* cv = new std::condition_variable;
    return *cv;
}
ThreadState& T() {
    static auto* t = new ThreadState;
    return *t;
}
thread_local ThreadObject* currentThread = nullptr;

bool Reached(DWORD now, DWORD at) {
    return (int32_t)(now - at) >= 0;
}

// A watchdog for waits on other threads: a model fault must abort, not hang the test run.
std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(30);
}

// Wakes held sleepers whose time has come. M() held.
void WakeDue() {
    for (ThreadObject* t : T().threads)
        if (t->sleeping && Reached(T().deviceNow, t->wakeAt)) t->sleeping = false;
    Cv().notify_all();
}

void Forget(ThreadObject* t) {
    {
        std::lock_guard<std::mutex> g(M());
        auto& list = T().threads;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == t) list.erase(list.begin() + (long)i);
    }
    if (t->runner.joinable()) t->runner.join();
    delete t;
}

const bool registered = [] {
    OnReset([] {
        std::vector<ThreadObject*> all;
        {
            std::lock_guard<std::mutex> g(M());
            for (ThreadObject* t : T().threads)
                if (!t->ended)
                    Fatal("Reset while thread#%u still runs: nothing joined it", t->serial);
            all = T().threads;
        }
        for (ThreadObject* t : all)
            Forget(t);
        std::lock_guard<std::mutex> g(M());
        T() = ThreadState{};
    });
    return true;
}();

} // namespace

DWORD DeviceNow() {
    if (Clock* machine = MachineClock()) return machine->Milliseconds(); // a real device plays
    std::lock_guard<std::mutex> g(M());
    return T().deviceNow;
}

bool DeviceSleep(DWORD ms) {
    ThreadObject* self = currentThread;
    if (!self) return false;
    std::unique_lock<std::mutex> lk(M());
    if (!T().held) {
        T().deviceNow += ms;
        WakeDue();
        return true;
    }
    self->wakeAt = T().deviceNow + ms;
    self->sleeping = true;
    Cv().notify_all();
    Cv().wait(lk, [self] { return !self->sleeping; });
    if (!Reached(T().deviceNow, self->wakeAt)) T().deviceNow = self->wakeAt; // released from hold
    return true;
}

void HoldDeviceClock(bool held) {
    std::lock_guard<std::mutex> g(M());
    T().held = held;
    if (!held)
        for (ThreadObject* t : T().threads)
            t->sleeping = false;
    Cv().notify_all();
}

void AdvanceDeviceClock(DWORD ms) {
    std::lock_guard<std::mutex> g(M());
    T().deviceNow += ms;
    WakeDue();
}

DWORD DeviceTime() {
    return DeviceNow();
}

void WaitForThreadSleeping() {
    std::unique_lock<std::mutex> lk(M());
    if (!T().held) Fatal("WaitForThreadSleeping: the device clock is not held");
    auto any = [] {
        for (ThreadObject* t : T().threads)
            if (t->sleeping) return true;
        return false;
    };
    if (!Cv().wait_until(lk, Deadline(), any)) Fatal("WaitForThreadSleeping: no thread ever slept");
}

void WaitForThreadsEnded() {
    std::unique_lock<std::mutex> lk(M());
    auto allEnded = [] {
        for (ThreadObject* t : T().threads)
            if (!t->ended) return false;
        return true;
    };
    if (!Cv().wait_until(lk, Deadline(), allEnded))
        Fatal("WaitForThreadsEnded: a thread never ended");
}

int ThreadsStarted() {
    std::lock_guard<std::mutex> g(M());
    return T().started;
}

int ThreadsRunning() {
    std::lock_guard<std::mutex> g(M());
    int n = 0;
    for (ThreadObject* t : T().threads)
        if (!t->ended) ++n;
    return n;
}

} // namespace host

using namespace host;

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                           LPTHREAD_START_ROUTINE start, LPVOID argument, DWORD flags,
                           LPDWORD threadId) {
    Record("CreateThread(%s, %zu, start, %s, %#x, %s)", security ? "sa" : "0", (size_t)stackSize,
           argument ? "arg" : "0", flags, threadId ? "id" : "0");
    if (currentThread) Fatal("CreateThread from a stand-in thread is not modelled");
    if (flags != 0) Fatal("CreateThread: only threads that run at once are modelled");
    long long r;
    if (Failing("CreateThread", &r)) return nullptr;
    auto* t = new ThreadObject;
    unsigned serial = t->serial;
    if (threadId) *threadId = 0x1000 + serial;
    {
        std::lock_guard<std::mutex> g(M());
        T().threads.push_back(t);
        ++T().started;
    }
    t->runner = std::thread([t, start, argument, serial] {
        SetCurrentThreadSerial(serial);
        currentThread = t;
        DWORD result = start(argument);
        Record("(ends with %u)", result);
        std::lock_guard<std::mutex> g(M());
        t->ended = true;
        Cv().notify_all();
    });
    return static_cast<Object*>(t);
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    Record("WaitForSingleObject(%s, %s)", HandleName(handle).c_str(),
           milliseconds == INFINITE ? "INFINITE" : std::to_string(milliseconds).c_str());
    auto* t = FindAs<ThreadObject>(handle, Kind::Thread);
    if (!t) {
        Record("host: WaitForSingleObject on a handle that is not a live thread");
        return WAIT_FAILED;
    }
    if (milliseconds != INFINITE) Fatal("WaitForSingleObject: only INFINITE waits are modelled");
    if (t == currentThread) Fatal("WaitForSingleObject: thread#%u waits for itself", t->serial);
    // The caller may be inside a stand-in call that sent a message (a display given back
    // activates the window, which stops the music): the thread must get in to end.
    int held = Lock().ReleaseAll();
    std::unique_lock<std::mutex> lk(M());
    auto deadline = Deadline();
    while (!t->ended) {
        // The device plays on while the caller waits: a thread held in Sleep gets its time.
        if (T().held && t->sleeping && !Reached(T().deviceNow, t->wakeAt)) {
            T().deviceNow = t->wakeAt;
            WakeDue();
        } else if (T().held && t->sleeping) {
            WakeDue();
        }
        if (Cv().wait_until(lk, deadline) == std::cv_status::timeout && !t->ended)
            Fatal("WaitForSingleObject: thread#%u never ends", t->serial);
    }
    lk.unlock(); // Lock() before M(), never the other way round
    Lock().Reacquire(held);
    return WAIT_OBJECT_0;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    Record("CloseHandle(%s)", HandleName(handle).c_str());
    auto* t = FindAs<ThreadObject>(handle, Kind::Thread);
    if (!t) {
        Record("host: CloseHandle on a handle that is not live");
        return FALSE;
    }
    bool ended;
    {
        std::lock_guard<std::mutex> g(M());
        ended = t->ended;
        t->closed = true;
    }
    // A running thread goes on without its handle; Reset then finds it unjoined.
    if (ended) Forget(t);
    return TRUE;
}
