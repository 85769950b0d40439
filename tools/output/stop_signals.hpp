// What a stop signal does while a file is being written: the tool's own
// half-made file goes, and a copy of the old text that the tool keeps
// beside a file it is writing through is named, so the user finds it.
// Every signal that stops the tool by default and can be caught counts.
#pragma once

#include <signal.h>

namespace kx::tool {

// Installs the handlers once; a signal the tool was started with ignored
// (nohup, a pipeline's SIGPIPE) stays ignored.
void installStopHandlers();

// Holds the stop signals back while the handler's state changes, so that it
// never sees half of a change.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld &) = delete;
  StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

 private:
  sigset_t previous_;
};

// The file a stop removes (nullptr: none). Call with the signals held.
// Throws a Failure when the path is too long to be kept for the handler.
void setPendingFile(const char *path);

// The copy of target's old text a stop names (nullptr: none). Call with
// the signals held.
void setKeptCopy(const char *copy, const char *target);

// For the tests: stops the tool (SIGSTOP) at the named point of a write
// when KESTXML_PAUSE_AT names it, so a test can send a signal there.
void pausePoint(const char *point);

}  // namespace kx::tool
