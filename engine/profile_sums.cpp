#include "profile_sums.h"

#include <new>
#include <system_error>
#include <utility>

namespace app {

ProfileSums::ProfileSums(const std::vector<float>& x, KernelPath path)
    : x_(x), path_(path), sums_(x.size(), 0.0f) {}

ProfileSums::~ProfileSums() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  ready_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ProfileSums::add_batch(const std::vector<float>& x,
                            std::vector<float>& sums, const Batch& batch,
                            KernelPath path, unsigned spare_cpus) {
  PairArrays pairs{batch.mu.data(), batch.sigma.data(), batch.s2.data(),
                   batch.mu.size()};
  compute_row_sums(x, sums, pairs, path, spare_cpus);
}

void ProfileSums::add_pairs(const float* value, const float* error,
                            size_t count) {
  for (size_t j = 0; j < count; ++j) {
    pending_.mu.push_back(value[j]);
    pending_.sigma.push_back(error[j]);
    // The one step of the kernel that is the same at every row.
    pending_.s2.push_back(error[j] * error[j]);
    if (pending_.mu.size() == batch_pairs) send_pending();
  }
}

void ProfileSums::send_pending() {
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to spare: the batch is added here and now.
      add_batch(x_, sums_, pending_, path_, 0);
      pending_ = Batch{};
      return;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(pending_));
  }
  pending_ = Batch{};
  ready_.notify_all();
}

// Batches are added one after the other, so each row's sum keeps file order.
void ProfileSums::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (closing_) return;
    Batch batch = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    try {
      // One processor is left to the thread that reads the sample.
      add_batch(x_, sums_, batch, path_, 1);
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;  // reported from the reading thread
    }
    lock.lock();
    busy_ = false;
    ready_.notify_all();
  }
}

std::vector<float> ProfileSums::finish() {
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return queue_.empty() && !busy_; });
    if (out_of_memory_) throw std::bad_alloc();
  }
  // The last, partial batch: a small sample never leaves this thread.
  if (!pending_.mu.empty()) {
    add_batch(x_, sums_, pending_, path_, 0);
    pending_ = Batch{};
  }
  return std::move(sums_);
}

}  // namespace app
