#include <new>

#include "pdprofile/batch.h"
#include "pdprofile/dialogue.h"
#include "pdprofile/usage.h"
#include "record_io.h"

int main(int argc, char** argv) {
  try {
    switch (app::requested_by(argc, argv)) {
      case app::Request::Usage:
        app::show_usage();
      case app::Request::Version:
        app::show_version();
      case app::Request::Dialogue:
        app::run_dialogue();
      case app::Request::Batch:
        app::run_batch(argc, argv);
    }
  } catch (const std::bad_alloc&) {
    // The sample table or a profile's rows could not grow.
    rio::fail_out_of_memory();
  }
}
