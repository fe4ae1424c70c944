// Where the message calls get what they retrieve, and how they wait when there is nothing:
// the actions a test scheduled on the virtual clock (the default), or a live source (a window
// system's events) that a live program installs. The queue, the sending and the default
// window procedure are the model's in both cases; a source only hands input over.
#pragma once

namespace host {

class EventSource {
  public:
    virtual ~EventSource() = default;
    // Hands over what has arrived or is due by now (posts input, sends messages), without
    // blocking.
    virtual void Poll() = 0;
    // Blocks until something arrives or falls due and hands it over; false when nothing
    // ever can (the caller then fails loudly rather than wait forever).
    virtual bool Wait() = 0;
};

// From now on the message calls take their input from `source`; null goes back to the
// scheduled actions.
void SetEventSource(EventSource* source);

// The source in force, for the message calls of the model.
void PollEvents();
bool WaitForEvents();

} // namespace host
