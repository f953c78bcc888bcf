// pdprofile._core: the module the Python package stands on. The suite's
// failures become the package's exceptions (pdprofile/_errors.py) with the
// message the commands print; nothing here ever ends the interpreter.
#include <pybind11/pybind11.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>

#include "python/src/calls.h"
#include "python/src/core.h"
#include "record_io.h"
#include "samples/sample_file.h"
#include "suite/error.h"

namespace pymod {

std::timed_mutex& record_lock() {
  static std::timed_mutex lock;
  return lock;
}

std::vector<engine::ProfileRow> profile_rows_of(const py::handle& array) {
  auto rows =
      py::array_t<float, py::array::c_style | py::array::forcecast>::ensure(
          array);
  if (!rows || rows.ndim() != 2 || rows.shape(1) != 3)
    throw py::value_error("a profile's rows are an n x 3 float32 array");
  std::vector<engine::ProfileRow> out(static_cast<std::size_t>(rows.shape(0)));
  static_assert(sizeof(engine::ProfileRow) == 3 * sizeof(float));
  if (!out.empty())
    std::memcpy(out.data(), rows.data(),
                out.size() * sizeof(engine::ProfileRow));
  return out;
}

py::list notes_of(const suite::Notes& notes) {
  py::list out;
  for (const suite::Note& note : notes)
    out.append(py::make_tuple(note.subject, note.text));
  return out;
}

void check_one_sample_each(std::size_t samples, std::size_t profiles) {
  if (samples != profiles) {
    throw py::value_error("one sample for each profile, not " +
                          std::to_string(samples) + " for " +
                          std::to_string(profiles));
  }
}

Column::Column(const py::array& array, const char* what) {
  if (array.ndim() != 1) {
    throw py::value_error(std::string(what) + " must be one-dimensional, not " +
                          std::to_string(array.ndim()) + "-dimensional");
  }
  py::dtype type = array.dtype();
  // '=' is this machine's order; '<' and '>' say it outright.
  char order = std::endian::native == std::endian::little ? '>' : '<';
  bool native = type.byteorder() != order;
  if (native && type.num() == py::dtype::of<float>().num()) {
    is_double_ = false;
  } else if (native && type.num() == py::dtype::of<double>().num()) {
    is_double_ = true;
  } else {
    throw py::type_error(std::string(what) +
                         " must hold float32 or float64 in this machine's "
                         "byte order");
  }
  data_ = array.data();
  stride_ = array.strides(0);
  size_ = static_cast<std::size_t>(array.shape(0));
}

bool Column::packed() const {
  bool aligned = reinterpret_cast<std::uintptr_t>(data_) % alignof(float) == 0;
  return !is_double_ && stride_ == sizeof(float) && aligned;
}

void Column::copy(std::size_t first, std::size_t count, float* out) const {
  if (packed()) {
    std::memcpy(out, floats() + first, count * sizeof(float));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) out[i] = at(first + i);
}

std::vector<float> vector_of(const Column& column) {
  std::vector<float> out(column.size());
  column.copy(0, column.size(), out.data());
  return out;
}

namespace {

// The package's exception classes, kept for the life of the process.
struct Exceptions {
  py::handle error, sample_error, sample_not_found;
};

Exceptions& exceptions() {
  static Exceptions classes;
  return classes;
}

void raise_sample_error(const samples::SampleReadError& e) {
  const Exceptions& classes = exceptions();
  // A file that is not there is also Python's FileNotFoundError.
  bool missing = e.line() == 0 && e.finding() == std::strerror(ENOENT);
  py::handle type = missing ? classes.sample_not_found : classes.sample_error;
  py::object instance =
      type(e.what(), e.file(), e.line(), e.finding());  // NOLINT(*)
  PyErr_SetObject(type.ptr(), instance.ptr());
}

// By value, as pybind11 calls its translators.
void translate(std::exception_ptr failure) {  // NOLINT(performance-*)
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const samples::SampleReadError& e) {
    raise_sample_error(e);
  } catch (const suite::Error& e) {
    PyErr_SetString(exceptions().error.ptr(), e.what());
  } catch (const rio::ReadFailure& e) {
    // Bindings name the file where they can; this is the last resort.
    PyErr_SetString(exceptions().error.ptr(), e.message.c_str());
  }
}

}  // namespace

}  // namespace pymod

PYBIND11_MODULE(_core, m) {
  namespace py = pybind11;
  m.doc() =
      "The suite's sample reader, profile engine, pdstats' and pdplot's "
      "cores; use the pdprofile package, which documents each function.";
  // A failure of the record interface is an exception, never a report and
  // the end of the process.
  rio::set_failures_throw(true);
  pymod::note_main_thread();
  py::module_ errors = py::module_::import("pdprofile._errors");
  pymod::Exceptions& classes = pymod::exceptions();
  classes.error = py::object(errors.attr("Error")).release();
  classes.sample_error = py::object(errors.attr("SampleError")).release();
  classes.sample_not_found =
      py::object(errors.attr("SampleNotFoundError")).release();
  py::register_exception_translator(pymod::translate);

  m.attr("version") = PDPROFILE_VERSION;

  pymod::bind_samples(m);
  pymod::bind_profiles(m);
  pymod::bind_stats(m);
  pymod::bind_profile_verbs(m);
  pymod::bind_plot(m);
  pymod::bind_kde_mda(m);
  pymod::bind_unmix(m);
}
