/*
 * Keeps in static buffers what a signal handler needs to clean up: a path to unlink and a message
 * built beforehand. The setters fill a buffer first and set its flag or length last, while the
 * caller holds the signals blocked. The handler uses and clears both, then raises the same signal
 * again under its default action.
 */
#include "output/stop_signals.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/failure.hpp"

namespace kx::tool {

namespace {

constexpr std::array kStopSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,
                                     SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

// What the handler works with: copies it can read without allocating.
char gPending[PATH_MAX];
volatile sig_atomic_t gHasPending = 0;
char gKeptMessage[2 * PATH_MAX + 128];
volatile sig_atomic_t gKeptLength = 0;

// The handler's mask blocks the raised signal, so it stays pending and takes effect when this
// function returns.
extern "C" void cleanUpAndStop(int signal) {
  const int savedErrno = errno;
  if (gHasPending) ::unlink(gPending);
  gHasPending = 0;
  if (gKeptLength > 0) {
    const ssize_t put = ::write(STDERR_FILENO, gKeptMessage, static_cast<size_t>(gKeptLength));
    (void)put;
  }
  gKeptLength = 0;
  errno = savedErrno;
  // Stop the way the signal would have stopped the tool, so the caller sees it.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void copyForHandler(char *into, std::size_t room, const std::string &text) {
  // The terminating zero needs a place too: with room for 8 bytes, 7 of text fit and 8 are
  // refused.
  if (text.size() >= room) {
    documentError("cannot write " + text + ": " + std::strerror(ENAMETOOLONG));
  }
  std::memcpy(into, text.c_str(), text.size() + 1);
}

}  // namespace

void installStopHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : kStopSignals) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = cleanUpAndStop;
    sigemptyset(&handler.sa_mask);
    // Blocks the other stop signals while the handler runs, so a second one cannot interrupt its
    // unlink or write.
    for (int other : kStopSignals) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal, &handler, nullptr);
  }
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kStopSignals) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

// Putting the earlier mask back, rather than unblocking, lets holds nest: the inner one's end
// leaves the outer one in force.
StopSignalsHeld::~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void setPendingFile(const char *path) {
  // Cleared before the copy, so a path too long to keep throws with nothing pending.
  gHasPending = 0;
  if (!path) return;
  copyForHandler(gPending, sizeof gPending, path);
  gHasPending = 1;
}

void setKeptCopy(const char *copy, const char *target) {
  gKeptLength = 0;
  if (!copy) return;
  const std::string message = std::string("kestxml: stopped while writing ") + target +
                              "; its old text is kept in " + copy + "\n";
  copyForHandler(gKeptMessage, sizeof gKeptMessage, message);
  gKeptLength = static_cast<sig_atomic_t>(message.size());
}

void pausePoint(const char *point) {
  const char *wanted = std::getenv("KESTXML_PAUSE_AT");
  if (wanted && std::strcmp(wanted, point) == 0) ::raise(SIGSTOP);
}

}  // namespace kx::tool
