#include <new>

#include "dialogue.h"
#include "record_io.h"

int main() {
  try {
    app::run_dialogue();
  } catch (const std::bad_alloc&) {
    // The sample table or a profile's rows could not grow.
    rio::fail_out_of_memory();
  }
}
