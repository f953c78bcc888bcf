// How the module runs the suite's work: without the interpreter lock, and
// on the interpreter's main thread answerable to the user's Ctrl-C. There
// the work runs on a thread of its own while the main thread checks for
// signals every 50 ms; once a check raises (KeyboardInterrupt), the work
// is asked to stop (statistics::StopWhen: the suite's loops start no new item)
// and the exception is raised when it has. Work started on any other
// thread runs to its end, as Python's own calls there do. Nothing here
// installs a signal handler: Python's own have the signals.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>

namespace pymod {

// The time between two checks for signals.
inline constexpr std::chrono::milliseconds kSignalCheck{50};

// What the main thread does while the work runs, in place of waiting: one
// step of at most kSignalCheck each call. `stop` is true once, when the
// work is asked to stop. False once it has nothing more to do (the main
// thread then waits). It must not throw: the work is still running.
using MainThreadStep = std::function<bool(bool stop)>;

// Runs `work` as above; called with the interpreter lock held, which it
// gives back while the work runs. Throws py::error_already_set for an
// exception a signal's handler raised; the work's own failure otherwise.
// `work` must not touch Python objects.
void run_released(const std::function<void()>& work,
                  const MainThreadStep& step = {});

// The record interface's lock (see record_lock), taken so that a stop
// asked meanwhile is heeded (statistics::Stopped) rather than waited out.
class UnitsHeld {
 public:
  UnitsHeld();
  ~UnitsHeld();
  UnitsHeld(const UnitsHeld&) = delete;
  UnitsHeld& operator=(const UnitsHeld&) = delete;
};

// Remembers which thread is the interpreter's main one; at import.
void note_main_thread();

// Whether this is that thread; with the interpreter lock held.
bool on_main_thread();

}  // namespace pymod
