// A reader's own unit: opened and closed as the OPEN and CLOSE of a unit of
// the table are, where reading it touches nothing of the table.
#include "reader_unit.h"

#include <utility>

#include "error_report.h"
#include "settings.h"

namespace rio {

namespace {

// A reader's statement frame. The options and the tab size are the run's,
// read once under the statement lock; a file is opened without it (a
// FIFO's open waits for its writer).
std::unique_ptr<ReaderUnit::State> own_state(int32_t unit,
                                             RecordBounds bounds) {
  {
    runtime::IoLock lock;
    runtime::read_options_once();
    runtime::read_tab_size_once();
  }
  auto state = std::make_unique<ReaderUnit::State>();
  state->stmt.unit = unit;
  state->stmt.rules = {true, bounds.longest, bounds.nul_longest};
  return state;
}

}  // namespace

ReaderUnit::ReaderUnit(int32_t unit, std::string_view name, RecordBounds bounds,
                       Action action)
    : state_(own_state(unit, bounds)) {
  runtime::io_comm& stmt = state_->stmt;
  state_->file = runtime::run_own_statement(
      stmt, runtime::StmtKind::Open, [&](runtime::io_comm& s) {
        return runtime::open_own_file(s, name, action == Action::Read);
      });
  stmt.file = state_->file.get();
}

ReaderUnit::ReaderUnit(int32_t unit, Text source, RecordBounds bounds)
    : state_(own_state(unit, bounds)) {
  state_->file =
      runtime::own_memory_connection(unit, source.label, source.text);
  state_->stmt.file = state_->file.get();
}

ReaderUnit::~ReaderUnit() {
  if (state_->file) runtime::close_own_file(*state_->file);
}

void ReaderUnit::close() {
  if (!state_->file) return;
  std::unique_ptr<runtime::fcb> file = std::move(state_->file);
  runtime::io_comm& stmt = state_->stmt;
  stmt.file = nullptr;
  runtime::run_own_statement(stmt, runtime::StmtKind::Close,
                             [&](runtime::io_comm& s) {
                               int failure = runtime::close_own_file(*file);
                               if (failure != 0) runtime::_ioerr(failure, s);
                             });
}

RecordPlace ReaderUnit::last_record_place() const {
  const runtime::fcb* f = state_->file.get();
  return f ? runtime::record_place_of(*f) : RecordPlace{};
}

void ReaderUnit::keep_records(bool on) {
  if (runtime::fcb* f = state_->file.get()) runtime::keep_records_of(*f, on);
}

std::vector<RecordPlace> ReaderUnit::take_kept_records() {
  runtime::fcb* f = state_->file.get();
  return f ? runtime::take_kept_records_of(*f) : std::vector<RecordPlace>{};
}

}  // namespace rio

namespace runtime {

rio::RecordPlace record_place_of(const fcb& f) {
  return {f.records_read, std::string(f.last_record)};
}

void keep_records_of(fcb& f, bool on) {
  f.keeps_records = on;
  if (!on) f.kept_records.clear();
}

std::vector<rio::RecordPlace> take_kept_records_of(fcb& f) {
  std::vector<rio::RecordPlace> places;
  places.reserve(f.kept_records.size());
  for (auto& [line, text] : f.kept_records) {
    places.push_back({line, std::move(text)});
  }
  f.kept_records.clear();
  return places;
}

}  // namespace runtime
