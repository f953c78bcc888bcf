#include "python/src/calls.h"

#include <pthread.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

#include "python/src/core.h"
#include "statistics/parallel.h"

namespace pymod {

namespace {

// The interpreter's main thread, as threading.main_thread() names it; set
// at import (and in a child made by fork, whose one thread it then is).
unsigned long main_thread_ident = 0;

// One call's work, handed to the thread that runs it.
struct Call {
  const std::function<void()>* work = nullptr;
  std::atomic<bool> stop{false};
  std::promise<void> ended;
};

// The work, heeding the call's stop; its failure, if any.
std::exception_ptr work_of(Call& call) {
  statistics::StopWhen asked(call.stop);
  try {
    (*call.work)();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void tell_end(std::promise<void>& ended, const std::exception_ptr& failure) {
  if (failure) {
    ended.set_exception(failure);
  } else {
    ended.set_value();
  }
}

// The thread the main thread's calls run on, kept from one call to the
// next: a thread costs more to start than many a call takes. Only the
// main thread hands it work, one call at a time; a call made while it has
// one (from a signal's handler run during a check) gets a thread of its
// own.
class Helper {
 public:
  // The helper, started at the first call; null where no thread can be
  // had.
  static Helper* get() {
    static const bool forgotten_at_fork = [] {
      // A child made by fork has none of its parent's threads.
      ::pthread_atfork(nullptr, nullptr, [] {
        kept() = nullptr;
        main_thread_ident = PyThread_get_thread_ident();
      });
      return true;
    }();
    (void)forgotten_at_fork;
    if (kept() == nullptr) {
      auto* made = new Helper;
      try {
        std::thread([made] { made->serve(); }).detach();
      } catch (const std::system_error&) {
        delete made;
        return nullptr;
      }
      kept() = made;
    }
    return kept();
  }

  // Hands it the call; false while it has another.
  bool take(Call& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (call_ != nullptr) return false;
    call_ = &call;
    wake_.notify_one();
    return true;
  }

 private:
  static Helper*& kept() {
    static Helper* helper = nullptr;  // never stopped: it waits for work
    return helper;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return call_ != nullptr; });
      Call* call = call_;
      lock.unlock();
      std::exception_ptr failure = work_of(*call);
      // Free for the next call before this one is said to have ended; the
      // call is not touched after.
      std::promise<void> ended = std::move(call->ended);
      lock.lock();
      call_ = nullptr;
      lock.unlock();
      tell_end(ended, failure);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Call* call_ = nullptr;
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
  call.work = &work;
  std::future<void> ended = call.ended.get_future();
  std::thread own;
  Helper* helper = Helper::get();
  if (helper == nullptr || !helper->take(call)) {
    try {
      own = std::thread([&call] { tell_end(call.ended, work_of(call)); });
    } catch (const std::system_error&) {
      // No thread to be had: the work runs here, to its end.
      py::gil_scoped_release free;
      work();
      return;
    }
  }
  PyThreadState* released = PyEval_SaveThread();
  bool interrupted = false;
  bool stepping = static_cast<bool>(step);
  auto next_check = std::chrono::steady_clock::now() + kSignalCheck;
  for (;;) {
    bool waited = !stepping;
    if (stepping) {
      stepping = step(false);
      if (ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        break;
    } else if (ended.wait_for(kSignalCheck) == std::future_status::ready) {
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
  if (own.joinable()) own.join();
  PyEval_RestoreThread(released);
  if (interrupted) throw py::error_already_set();
  ended.get();
}

UnitsHeld::UnitsHeld() {
  while (!record_lock().try_lock_for(kSignalCheck / 2))
    statistics::stop_point();
}

UnitsHeld::~UnitsHeld() { record_lock().unlock(); }

}  // namespace pymod
