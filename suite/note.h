// What a run has to tell beside its result (rows left out, a sample not
// found, names told apart), as a value: the tools print each on a line of
// standard error, the Python package gives them to the caller.
#pragma once

#include <string>
#include <vector>

namespace suite {

struct Note {
  // What the note is about, as the caller named it (a sample, a profile, a
  // file); empty where it is about the whole run.
  std::string subject;
  // The whole note, the line pdstats prints of it on standard error.
  std::string text;
};

using Notes = std::vector<Note>;

}  // namespace suite
