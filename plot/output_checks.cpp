/*
 * Refuses a picture path that would replace a profile, first by its ending and then by comparing
 * device and inode numbers with those of the inputs.
 */
#include "plot/output_checks.h"

#include <sys/stat.h>

#include "figure/picture_render.h"
#include "profiles/error.h"

namespace plot {

using profiles::Error;

void refuse_overwriting_inputs(const std::string& output,
                               const std::vector<std::string>& inputs) {
  if (figure::ending_of(output) == "prob") {
    throw Error("will not write a picture to " + output +
                ": names ending in .prob are kept for profiles");
  }
  struct stat out {};
  if (::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode)) return;
  for (const std::string& input : inputs) {
    struct stat in {};
    // An input that cannot be looked up is passed over, since the caller also lists sample files
    // that may not exist.
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
      throw Error("will not write the picture over " + input +
                  ", one of its inputs: give another -o");
    }
  }
}

}  // namespace plot
