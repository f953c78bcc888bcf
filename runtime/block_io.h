// Moving bytes between a connection's block buffer and the system.
#pragma once

namespace runtime {

struct fcb;

// Writes the filled part of the block out (all of it, retrying short writes)
// and cuts a truncate-pending file after its first write; a regular file
// written from its start is replaced whole instead (block_io.cpp says how).
// Returns 0, or the
// failure: a system error number or a run-time code. The block is emptied
// either way, so a failed block is never written twice.
int physical_write(fcb& f);

// Ends the replacement of a file by its temporary one (fcb::temp_name): the
// temporary file renamed over the old when `keep`, else removed and the old
// file left as it was. Returns 0 or a system error number.
int finish_replacement(fcb& f, bool keep);

// Writes out pending output; returns as physical_write does.
int flush_output(fcb& f);

}  // namespace runtime
