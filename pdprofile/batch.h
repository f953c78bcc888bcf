// pdprofile --range LOW:HIGH SAMPLE...: the profiles of many samples in
// one command, without the dialogue, each file as the dialogue writes it.
#pragma once

namespace pdprofile {

// Profiles every sample named after the range. A bad range, a missing
// sample or one pdprofile cannot read ends the run with one line,
// "pdprofile: ...", and exit status 1; the samples before it are profiled
// whole and a failed sample's earlier profile is left as it was.
[[noreturn]] void run_batch(int argc, const char* const* argv);

}  // namespace pdprofile
