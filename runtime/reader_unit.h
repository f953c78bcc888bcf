// What a reader's own unit holds: its connection, outside the unit table,
// and a statement frame of its own, so that its statements take no
// process-wide lock.
#pragma once

#include <memory>

#include "record_io.h"
#include "statement.h"
#include "unit_table.h"

namespace rio {

struct ReaderUnit::State {
  runtime::io_comm stmt;
  std::unique_ptr<runtime::fcb> file;
};

}  // namespace rio

namespace runtime {

// Where a connection's reading left off, and the records it keeps for a
// checker: for the units of the table and a reader's own alike.
rio::RecordPlace record_place_of(const fcb& f);
void keep_records_of(fcb& f, bool on);
std::vector<rio::RecordPlace> take_kept_records_of(fcb& f);

}  // namespace runtime
