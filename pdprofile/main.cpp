/*
 * Sends the command line to the usage text, the version, the dialogue or the batch. No case needs
 * a break, because each of the four calls ends the run itself.
 */
#include <new>

#include "pdprofile/batch.h"
#include "pdprofile/dialogue.h"
#include "pdprofile/usage.h"
#include "record_io.h"

int main(int argc, char** argv) {
  try {
    switch (pdprofile::requested_by(argc, argv)) {
      case pdprofile::Request::Usage:
        pdprofile::show_usage();
      case pdprofile::Request::Version:
        pdprofile::show_version();
      case pdprofile::Request::Dialogue:
        pdprofile::run_dialogue();
      case pdprofile::Request::Batch:
        pdprofile::run_batch(argc, argv);
    }
  } catch (const std::bad_alloc&) {
    // The sample table or a profile's rows could not grow.
    rio::fail_out_of_memory();
  }
}
