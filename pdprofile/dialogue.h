// The console dialogue: banner, then one pass per sample name until "stop".
#pragma once

namespace pdprofile {

[[noreturn]] void run_dialogue();

}  // namespace pdprofile
