// What the parts of the Python module share: numpy arrays made from the
// suite's vectors without a copy, numpy columns read in place, and the one
// lock around the record interface.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/profile_engine.h"
#include "suite/note.h"

namespace pymod {

namespace py = pybind11;

// The record interface keeps one table of units for the process. Every call
// that opens a unit of it holds this lock (UnitsHeld, calls.h), taken with
// the interpreter's lock released; a sample is read through a reader's unit
// of its own, outside the table, and needs none.
std::timed_mutex& record_lock();

// Throws a Python ValueError unless there is one sample a profile.
void check_one_sample_each(std::size_t samples, std::size_t profiles);

// A profile's rows as Python hands them over, an (n, 3) float32 array of
// x, density and cumulative percent, copied; a Python ValueError for any
// other shape.
std::vector<engine::ProfileRow> profile_rows_of(const py::handle& array);

// A result's notes as Python takes them: (subject, text) a note.
py::list notes_of(const suite::Notes& notes);

// A vector handed to numpy as it is: the array owns it from now on.
template <class T>
py::array_t<T> numpy_of(std::vector<T>&& v) {
  auto owned = std::make_unique<std::vector<T>>(std::move(v));
  py::capsule owner(owned.get(),
                    [](void* p) { delete static_cast<std::vector<T>*>(p); });
  std::vector<T>* kept = owned.release();
  return py::array_t<T>({static_cast<py::ssize_t>(kept->size())},
                        {static_cast<py::ssize_t>(sizeof(T))}, kept->data(),
                        owner);
}

// One column of floats as numpy holds it, float32 or float64 at any
// stride, read in place. Reading needs no interpreter lock once made.
class Column {
 public:
  // Throws a Python ValueError or TypeError naming `what` for an array
  // that is not one-dimensional float32 or float64.
  Column(const py::array& array, const char* what);

  std::size_t size() const { return size_; }
  float at(std::size_t i) const {
    const char* p = static_cast<const char*>(data_) +
                    static_cast<std::ptrdiff_t>(i) * stride_;
    if (is_double_) {
      double d = 0;
      std::memcpy(&d, p, sizeof d);
      // The rounding pdprofile gives a number it reads.
      return static_cast<float>(d);
    }
    float f = 0;
    std::memcpy(&f, p, sizeof f);
    return f;
  }
  // Whether the floats lie packed and aligned, to be read as they are.
  bool packed() const;
  // Those floats; only when packed.
  const float* floats() const { return static_cast<const float*>(data_); }
  // Copies `count` floats from `first` on into `out`.
  void copy(std::size_t first, std::size_t count, float* out) const;

 private:
  const void* data_;
  std::ptrdiff_t stride_;
  std::size_t size_;
  bool is_double_;
};

// The floats of a column as a vector: the one copy, for the library calls
// that take vectors.
std::vector<float> vector_of(const Column& column);

void bind_samples(py::module_& m);
void bind_profiles(py::module_& m);
void bind_stats(py::module_& m);
void bind_profile_verbs(py::module_& m);
void bind_plot(py::module_& m);
void bind_kde_mda(py::module_& m);
void bind_unmix(py::module_& m);

}  // namespace pymod
