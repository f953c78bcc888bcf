/*
 * Gathers pairs into batches and adds them to one running sum per grid point on a background
 * thread while the caller supplies more. Full batches pass through a mutex-guarded queue, and the
 * first one starts the worker. The sums have no lock: the caller touches them only while no worker
 * exists, or once the queue is empty and the worker idle. Finishing moves the sums out, so it
 * comes last.
 */
#include "profile_engine.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "kernel_plan.h"
#include "pair_columns.h"
#include "row_sums.h"

namespace engine {

struct ProfileSums::State {
  // Held by reference, as is the plan: both must outlive this object.
  const std::vector<float>& x;
  const KernelPlan& plan;
  std::vector<float> sums;
  PairColumns pending;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<PairColumns> queue;
  // True while a batch has left the queue but is not yet in the sums; an empty queue alone does
  // not mean done.
  bool busy = false;
  bool out_of_memory = false;
  bool closing = false;
  size_t given = 0;
  std::thread worker;

  State(const std::vector<float>& grid, const KernelPlan& kernels)
      : x(grid), plan(kernels), sums(grid.size(), 0.0f) {}

  void add_batch(const PairColumns& batch, unsigned spare_cpus) {
    compute_row_sums(x, sums, batch.view(), plan, spare_cpus);
  }
  void send_pending();
  void work();
};

ProfileSums::ProfileSums(const std::vector<float>& x, const KernelPlan& plan)
    : state_(std::make_unique<State>(x, plan)) {}

ProfileSums::~ProfileSums() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->closing = true;
  }
  state_->ready.notify_all();
  if (state_->worker.joinable()) state_->worker.join();
}

void ProfileSums::add_pairs(const float* value, const float* error,
                            size_t count) {
  state_->given += count;
  for (size_t j = 0; j < count; ++j) {
    state_->pending.add(value[j], error[j]);
    // 70000 pairs from empty send one batch of 65536 and leave 4464 pending for finish().
    if (state_->pending.size() == kBatchPairs) state_->send_pending();
  }
}

void ProfileSums::State::send_pending() {
  if (!worker.joinable()) {
    try {
      worker = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to spare: the batch is added here and now.
      add_batch(pending, 0);
      pending = PairColumns{};
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(pending));
  }
  // A moved-from vector's content is unspecified, so the columns are made empty anew.
  pending = PairColumns{};
  ready.notify_all();
}

// Batches are added one after the other, so each row's sum keeps file order.
void ProfileSums::State::work() {
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    ready.wait(lock, [this] { return closing || !queue.empty(); });
    // Tested before the queue is, so destruction drops batches still waiting; one already being
    // added is completed first.
    if (closing) return;
    PairColumns batch = std::move(queue.front());
    queue.pop_front();
    busy = true;
    lock.unlock();
    try {
      // One processor is left to the thread that reads the sample.
      add_batch(batch, 1);
    } catch (const std::bad_alloc&) {
      out_of_memory = true;  // reported from the reading thread
    }
    lock.lock();
    // Cleared under the lock after out_of_memory is written, so finish() sees that flag once it
    // sees busy false.
    busy = false;
    ready.notify_all();
  }
}

std::vector<float> ProfileSums::finish() {
  State& s = *state_;
  if (s.worker.joinable()) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.ready.wait(lock, [&s] { return s.queue.empty() && !s.busy; });
    if (s.out_of_memory) throw std::bad_alloc();
  }
  // The last, partial batch: a small sample never leaves this thread.
  if (!s.pending.empty()) {
    s.add_batch(s.pending, 0);
    s.pending = PairColumns{};
  }
  return std::move(s.sums);
}

size_t ProfileSums::pairs_given() const { return state_->given; }

std::vector<float> kernel_sums(const std::vector<float>& x, const float* value,
                               const float* error, size_t count) {
  if (x.empty()) return {};
  ProfileSums sums(x);
  sums.add_pairs(value, error, count);
  return sums.finish();
}

}  // namespace engine
