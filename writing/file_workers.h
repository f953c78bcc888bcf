// The threads that stage a large set's files (writing/atomic_file.h): the
// page cache takes one thread's copy at about 1 GB/s, and several threads'
// copies at once several times that. Internal to the writer.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

namespace writing {

// Asked by a file's step between its pieces: true ends the step with
// WriteStopped.
using StopAsk = std::function<bool()>;

// The first failure of a run of steps: the step's number and what it threw
// (none when every step was done).
struct StepFailure {
  std::size_t at = 0;
  std::exception_ptr failure;
};

// How many threads, the calling one among them, stage `files` files of
// `bytes` bytes in all: one for a small set; for a large one at most one a
// mebibyte, one a processor the process may run on, and kMostFileWorkers.
std::size_t file_workers_for(std::size_t files, std::size_t bytes);
inline constexpr std::size_t kMostFileWorkers = 8;

// Calls step(k, stop) for every k below count, on the calling thread and
// workers - 1 threads of its own, each taking the next k when it is done
// with one; returns once every thread is done. `stop` is asked on the
// calling thread only (a caller's stop need not be safe from several
// threads). Once a step fails no new k is taken, and the steps under way
// are done; once `stop` says stop, the steps under way are stopped too
// (WriteStopped). The failure returned is the lowest k's: for a step that
// fails wherever it runs, the one a single thread would meet first. The
// threads take no signal: every signal stays with the run's own threads.
StepFailure run_file_steps(
    std::size_t count, std::size_t workers, const StopAsk& stop,
    const std::function<void(std::size_t, const StopAsk&)>& step);

}  // namespace writing
