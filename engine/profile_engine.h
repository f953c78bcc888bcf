// The engine's interface to the tools: the grid a profile is computed on,
// the running sums of its rows, taken on while the sample is still read, the
// one call that makes a profile's rows of pairs, the addition whose NaN
// sign the tool's own sums share with the engine's, and the process's one
// pool of threads, which the engine's sums and every loop of the suite
// share.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// a + b where, with two NaN operands, the left one is the result: the sign of
// the NaN in a profile row depends on it, and the compiler may swap the
// operands of a commutative addition.
inline float add_left(float a, float b) { return std::isnan(a) ? a : a + b; }

struct Grid {
  std::vector<float> x;  // every point of the walk, xmin first
  float dx = 0.0f;
  bool step_lost = false;  // the walk stopped where x + dx rounds back to x
};

// The step of the walk from xmin towards xmax: the range over 2048 steps up
// to a range of 400, else over 16384.
struct GridStep {
  float dx;
  int32_t steps;
};
GridStep grid_step(float xmin, float xmax);

// The points from xmin towards xmax, grid_step apart, by repeated addition;
// always at least the row at xmin.
Grid walk_grid(float xmin, float xmax);

// One row of a profile as pdprofile writes it.
struct ProfileRow {
  float x;
  float density;
  float cumulative_percent;
};

// The rows of a profile from its grid and the kernel sums over its n pairs:
// each row's density is its sum over n, the cumulative the left-point
// integral of the densities up to and with the row (grid.dx times each),
// never above 1, in percent.
std::vector<ProfileRow> profile_rows(const Grid& grid,
                                     const std::vector<float>& sums, int32_t n);

// The kernels this machine runs, chosen once at start-up.
struct KernelPlan;
const KernelPlan& kernel_plan();

// The row sums of one profile: pairs arrive in file order in batches, a
// background thread adds each batch to every row's running sum in turn, and
// the sums are ready soon after the last pair. Each row still sums its pairs
// in file order.
class ProfileSums {
 public:
  explicit ProfileSums(const std::vector<float>& x,
                       const KernelPlan& plan = kernel_plan());
  ~ProfileSums();
  ProfileSums(const ProfileSums&) = delete;
  ProfileSums& operator=(const ProfileSums&) = delete;

  // The next pairs of the sample, in file order; they are copied.
  void add_pairs(const float* value, const float* error, size_t count);

  // Waits for every pair given so far; the sum of each row of the grid.
  std::vector<float> finish();

  // The pairs given so far.
  size_t pairs_given() const;

  // Pairs gathered before a batch goes to the background.
  static constexpr size_t kBatchPairs = size_t{1} << 16;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What the kernels are summed over: x itself, or ln x (each kernel summed at
// the log of every point) with every density turned back to one per unit of
// x, over x, before the cumulative adds it.
enum class ProfileScale { Linear, Log };

// The suite's one way from pairs to a profile: every row's kernel sum over
// the pairs in the order feed hands them to the sums (in batches, or one by
// one as a sample is read), then the rows profile_rows makes of the sums
// and the count of pairs.
std::vector<ProfileRow> compute_profile(
    const Grid& grid, const std::function<void(ProfileSums&)>& feed,
    ProfileScale scale = ProfileScale::Linear);

// The same of count pairs in memory.
std::vector<ProfileRow> compute_profile(
    const Grid& grid, const float* value, const float* error, size_t count,
    ProfileScale scale = ProfileScale::Linear);

// The kernel sums alone of count pairs in memory at every x, for a caller
// that makes more of them than one profile's rows; none for no x.
std::vector<float> kernel_sums(const std::vector<float>& x, const float* value,
                               const float* error, size_t count);

// The processors this process may run on (its affinity mask), at least 1.
unsigned usable_cpus();

// Thrown by parallel_for and stop_point once a stop asked for by the
// caller's thread is seen (StopWhen). Not a failure of the work, so no
// std::exception: nothing that reports failures takes it for one.
struct Stopped {};

// While it lives, loops started on this thread (and loops inside them, on
// any thread) start no new item once `asked` is set, and stop_point on
// this thread throws Stopped: for a caller that must be able to end a long
// run early (the Python package, when its user interrupts). Scopes nest;
// the innermost counts. The engine's own sums never stop part way.
class StopWhen {
 public:
  explicit StopWhen(const std::atomic<bool>& asked);
  ~StopWhen();
  StopWhen(const StopWhen&) = delete;
  StopWhen& operator=(const StopWhen&) = delete;

 private:
  const std::atomic<bool>* outer_;
};

// Throws Stopped where a stop was asked of this thread's work; between the
// steps of long work that are not items of a loop.
void stop_point();

// Calls work(k) for every k below count, on up to usable_cpus() threads of
// the pool, each taking the next k when it is done with one (the caller's
// thread is one of them; a loop inside an item takes the workers that are
// free). Each k must compute the same whichever thread runs it, so that
// the result does not depend on the number of threads. A failure is raised
// here once every thread has stopped: that of the lowest k, as a plain loop
// would raise it; no new k is started once one has failed. A stop asked
// (StopWhen) ends the loop as a failure of its next item would, with
// Stopped.
void parallel_for(size_t count, const std::function<void(size_t)>& work);

}  // namespace engine
