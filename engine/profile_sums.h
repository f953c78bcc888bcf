// The row sums of one profile, taken on while the sample is still being
// read: pairs arrive in file order in batches, a background thread adds each
// batch to every row's running sum in turn, and the sums are ready soon
// after the last pair. Each row still sums its pairs in file order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "row_sums.h"

namespace app {

class ProfileSums {
 public:
  ProfileSums(const std::vector<float>& x, KernelPath path);
  ~ProfileSums();
  ProfileSums(const ProfileSums&) = delete;
  ProfileSums& operator=(const ProfileSums&) = delete;

  // The next pairs of the sample, in file order; they are copied.
  void add_pairs(const float* value, const float* error, size_t count);

  // Waits for every pair given so far; the sum of each row of the grid.
  std::vector<float> finish();

  // Pairs gathered before a batch goes to the background.
  static constexpr size_t batch_pairs = size_t{1} << 16;

 private:
  struct Batch {
    std::vector<float> mu, sigma, s2;
  };
  void send_pending();
  void work();
  static void add_batch(const std::vector<float>& x, std::vector<float>& sums,
                        const Batch& batch, KernelPath path, unsigned spare_cpus);

  const std::vector<float>& x_;
  KernelPath path_;
  std::vector<float> sums_;
  Batch pending_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Batch> queue_;
  bool busy_ = false;
  bool out_of_memory_ = false;
  bool closing_ = false;
  std::thread worker_;
};

}  // namespace app
