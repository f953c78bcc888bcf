// The stop signals of a tool's run (writing/tool_run.h): the one place of
// the suite that installs signal handlers, and only for a tool.
#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iterator>

#include "writing/tool_run.h"

namespace writing {

namespace {

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// How many writes are under way, and a stop signal that came meanwhile.
std::atomic<int> writing{0};
volatile std::sig_atomic_t held_signal = 0;
const char* tool_name = "";

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int sig) {
  // The write that went past the limit fails with EFBIG and says so.
  if (sig == SIGXFSZ) return;
  if (writing.load() == 0) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  held_signal = sig;
}

// A signal held during a write ends the run now that its files are whole.
void act_on_held_signal() {
  int sig = held_signal;
  if (sig == 0) return;
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void arrange_stop_signals(const char* tool) {
  tool_name = tool;
  struct sigaction hold {};
  hold.sa_handler = on_stop_signal;
  sigemptyset(&hold.sa_mask);
  // No SA_RESTART: a wait for a folder's lock wakes to look at the signal.
  for (int sig : kHeld) {
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    if (old.sa_handler != SIG_IGN) ::sigaction(sig, &hold, nullptr);
  }
}

void write_tool_files(const std::vector<OutputFile>& files,
                      WriteOptions options) {
  if (!options.note) {
    options.note = [](const std::string& text) {
      std::fprintf(stderr, "%s: %s\n", tool_name, one_line(text).c_str());
    };
  }
  options.stop = [] { return held_signal != 0; };
  ++writing;
  try {
    write_files_atomically(files, options);
  } catch (...) {
    --writing;
    act_on_held_signal();
    throw;
  }
  --writing;
  act_on_held_signal();
}

}  // namespace writing
