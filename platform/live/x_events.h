// The live source of input: X events on the target window become the messages and key states
// the program reads, and the message calls wait on the X connection and on a wake-up pipe (the
// close request of a signal) when there is nothing. Input is taken only from a window of our
// own; on someone else's only its size, its exposure and its end are followed.
#pragma once

#include "platform/host/events.h"
#include "platform/live/x_connection.h"

#include <X11/Xlib.h>

namespace live {

class MonotonicClock;
class XPresenter;

class XEventSource : public host::EventSource {
  public:
    // `wakeFd`: readable when the program is asked to close (a byte a request).
    void Open(const XTarget& target, XPresenter* presenter, MonotonicClock* clock, int wakeFd);
    void Poll() override;
    bool Wait() override;

  private:
    void Handle(XEvent& e);
    void Key(XKeyEvent& e, bool down);
    void Button(XButtonEvent& e, bool down);
    void FlushMotion();
    void RequestClose();
    void CloseIfRequested();

    XTarget target_;
    XPresenter* presenter_ = nullptr;
    MonotonicClock* clock_ = nullptr;
    int wakeFd_ = -1;
    Atom deleteWindow_ = 0;
    Atom protocols_ = 0;
    bool closeRequested_ = false;
    bool closeSent_ = false;
    bool motionPending_ = false;
    int motionX_ = 0, motionY_ = 0;
    bool keyDown_[256] = {}; // as this source last reported each key
};

} // namespace live
