#include "python/src/calls.h"

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <system_error>
#include <thread>

#include "python/src/core.h"
#include "statistics/parallel.h"

namespace pymod {

namespace {

// The interpreter's main thread, as threading.main_thread() names it; set
// once at import, read only after.
unsigned long main_thread_ident = 0;

// One call's work on its thread and what the main thread knows of it.
struct Call {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
};

// The interpreter lock is held; true where a signal's handler raised, the
// exception then set.
bool signal_raised(PyThreadState*& released) {
  PyEval_RestoreThread(released);
  bool raised = PyErr_CheckSignals() != 0;
  released = PyEval_SaveThread();
  return raised;
}

}  // namespace

void note_main_thread() {
  namespace py = pybind11;
  py::object main = py::module_::import("threading").attr("main_thread")();
  main_thread_ident = main.attr("ident").cast<unsigned long>();
}

bool on_main_thread() {
  return main_thread_ident != 0 &&
         PyThread_get_thread_ident() == main_thread_ident;
}

void run_released(const std::function<void()>& work,
                  const MainThreadStep& step) {
  if (!on_main_thread()) {
    py::gil_scoped_release free;
    work();
    return;
  }
  Call call;
  std::thread runner;
  try {
    runner = std::thread([&call, &work] {
      stats::StopWhen asked(call.stop);
      try {
        work();
      } catch (...) {
        call.failure = std::current_exception();
      }
      std::lock_guard<std::mutex> lock(call.mutex);
      call.done = true;
      call.ended.notify_all();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, to its end.
    py::gil_scoped_release free;
    work();
    return;
  }
  PyThreadState* released = PyEval_SaveThread();
  bool interrupted = false;
  bool stepping = static_cast<bool>(step);
  auto next_check = std::chrono::steady_clock::now() + kSignalCheck;
  for (;;) {
    bool waited = !stepping;
    if (stepping) {
      stepping = step(false);
      std::lock_guard<std::mutex> lock(call.mutex);
      if (call.done) break;
    } else {
      std::unique_lock<std::mutex> lock(call.mutex);
      if (call.ended.wait_for(lock, kSignalCheck, [&] { return call.done; }))
        break;
    }
    // A step may come back at once (data to pass on): the checks keep
    // their pace.
    auto now = std::chrono::steady_clock::now();
    if (interrupted || (!waited && now < next_check)) continue;
    next_check = now + kSignalCheck;
    if (signal_raised(released)) {
      interrupted = true;
      call.stop = true;
      if (stepping) stepping = step(true);
    }
  }
  runner.join();
  PyEval_RestoreThread(released);
  if (interrupted) throw py::error_already_set();
  if (call.failure) std::rethrow_exception(call.failure);
}

UnitsHeld::UnitsHeld() {
  while (!record_lock().try_lock_for(kSignalCheck / 2)) stats::stop_point();
}

UnitsHeld::~UnitsHeld() { record_lock().unlock(); }

}  // namespace pymod
