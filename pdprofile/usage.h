// What the command line can ask for instead of the dialogue: the usage text
// or the version. Every other argument is ignored, as it always was.
#pragma once

namespace pdprofile {

enum class Request { Dialogue, Usage, Version, Batch };

// A first argument --range (or --range=...) asks for the batch; else the
// first argument that is --help or --version decides; none asks for the
// dialogue.
Request requested_by(int argc, const char* const* argv);

// Each writes its text to the console and ends the run with exit status 0.
[[noreturn]] void show_usage();
[[noreturn]] void show_version();

}  // namespace pdprofile
