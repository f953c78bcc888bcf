// Moving bytes between a connection's block buffer and the system.
#pragma once

namespace rt {

struct fcb;

// Writes the filled part of the block out (all of it, retrying short writes)
// and cuts a truncate-pending file after its first write. Returns 0, or the
// failure: a system error number or a run-time code. The block is emptied
// either way, so a failed block is never written twice.
int physical_write(fcb& f);

// Writes out pending output; returns as physical_write does.
int flush_output(fcb& f);

}  // namespace rt
