// What the analyses take in memory: profiles and samples, each under the
// names its caller gave it. The tools read files into these; the Python
// package and the browser build them from arrays. No analysis opens a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/profile_engine.h"
#include "profiles/profile_file.h"
#include "samples/sample_file.h"

namespace samples {

// A profile as the analyses read it: its three columns with the texts they
// were read from (the x column decides the grid and the rows' widths; the
// rows' texts whether a sample wrote this very profile).
struct NamedProfile {
  // In tables, legends and labels (pdstats: the sample's name, the file's
  // name without .prob or .kde).
  std::string name;
  // In messages (pdstats: the file's path as given).
  std::string label;
  profiles::Profile profile;
  std::string x_column;   // one x a line, as written
  std::string row_texts;  // every row's own bytes and an LF
};

// A sample as the analyses read it: its pairs (or values alone) and names.
struct NamedSample {
  std::string name;   // in tables and legends
  std::string label;  // in messages (pdstats: the file's path)
  SamplePairs pairs;
};

// A profile file read whole, named by `label` in messages and by `name` in
// tables; throws suite::Error as profiles::read_profile does.
NamedProfile read_named_profile(const std::string& path, std::string name);

// A profile's text (a .prob or .kde file's bytes) read as its file would be.
NamedProfile named_profile_of_text(const std::string& text, std::string name,
                                   std::string label);

// The rows the engine made, written as pdprofile writes them and read back:
// the numbers every analysis sees are the file's, so that a profile made in
// memory and the file pdprofile writes of it give the same results.
NamedProfile profile_as_written(const std::vector<engine::ProfileRow>& rows,
                                std::string name, std::string label);

}  // namespace samples
