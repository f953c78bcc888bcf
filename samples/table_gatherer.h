// The samples of a table as they are gathered, each grain's pair checked
// as the floats pdprofile is to read, and every grain or row left out told
// in a note. Internal to the sample_tables library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "samples/table_columns.h"
#include "samples/table_import.h"

namespace samples::table {

// The texts of one grain, as the table has them.
struct Grain {
  std::string_view value, error, name;
};

// The samples as they are gathered, each grain's pair checked.
class Gatherer {
 public:
  Gatherer(const std::string& path, char separator, bool values_only,
           std::vector<std::string>& notes)
      : path_(path),
        separator_(separator),
        values_only_(values_only),
        notes_(notes) {}

  // Adds the grain to the sample; false, with a note, where it is left
  // out. `what` names the value in the notes ("value", "206Pb/238U age").
  bool add(const std::string& sample, int64_t line, const Grain& grain,
           const ErrorRule& rule, const char* what = "value");

  // The table has a grain column: every grain gets its name.
  void name_grains() { named_ = true; }
  // Notes of grains left out name them too (those of best ages).
  void tell_grains() { tell_grains_ = true; }

  // A row or grain left out, told: "PATH:LINE: left out of SAMPLE: WHY".
  void left_out(int64_t line, const std::string& sample, const std::string& why,
                std::string_view grain = {});

  // A note on a line of the table.
  void note(int64_t line, const std::string& text);

  // The sample of that name, begun where it is new.
  TableSample& sample_named(const std::string& name);

  // The samples gathered, in the order they first appear.
  TableRead finish(std::string layout);

  // A sample's name as the table has it, less the bytes that would cut a
  // note or a line of the table of what was written (told once a name).
  std::string sample_name(std::string name, int64_t line);

 private:
  static bool needs_mending(std::string_view name);

  // LF, CR and NUL as "_", told where `what` is given.
  void mend(std::string& name, int64_t line, const char* what,
            const char* where);

  // A name is written as it stands after one blank: only the bytes that
  // would end or cut its line are mended, and a name that reads as a number
  // is written after "#" (sample_file_text), told once a table.
  void add_name(TableSample& s, int64_t line, std::string name);

  const std::string& path_;
  char separator_;
  bool values_only_;
  bool named_ = false;
  bool tell_grains_ = false;
  bool numbered_told_ = false;
  std::vector<std::string>& notes_;
  std::vector<TableSample> samples_;
  std::map<std::string, std::size_t> index_;
  std::size_t last_ = 0;
  std::set<std::string> mended_;
};

}  // namespace samples::table
