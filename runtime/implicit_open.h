// Connections the tool itself never asks for: a read or write on a unit that
// no OPEN connected (a file of a default name, or of a name asked for on the
// console), unit 9 standing for the console, and scratch files.
#pragma once

#include <cstdint>

namespace runtime {

struct fcb;
struct io_comm;

// Connects the statement's unit to a file of its own.
fcb& _implicit_open(io_comm& stmt);

// The console stream unit 9 stands for (for_default), or 0 when it is a
// unit of its own.
int32_t unit9_stream(int32_t for_default);

// Makes f's file an exclusive one with an unpredictable name, removed at its
// close; returns its descriptor, or -1 with errno set.
int create_scratch_file(fcb& f);

}  // namespace runtime
