// The one guard of every output the suite's companions write: told what a
// run reads, it refuses any output that would replace an input, a sample
// beside a profile, a profile, or another output of the same run, before
// anything is written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace writing {

// What an output is, for the endings kept for profiles and KDEs: only a
// profile may be named *.prob, only a KDE or its record *.kde and
// *.kde.settings.
enum class OutputKind { Other, Profile, Kde };

class OutputGuard {
 public:
  // A file the run reads: a sample, a table.
  void add_input(const std::string& path);
  // A profile the run reads: it, and the sample file of its name beside it
  // (whether that is there or not: a file written there would be taken for
  // the sample later); for a KDE also its record (kde_record_path).
  void add_profile(const std::string& path);

  // Throws suite::Error, one line, when `path` may not be written: a
  // name ending in ".prob", ".kde" or ".kde.settings" (unless the output is
  // of that kind), or the same file as an input, a
  // sample beside a profile or an earlier output (by identity: any path to
  // it, links followed; names to be made as same_file compares them). `noun`
  // names the output ("picture", "table") and `option` the option that gave it.
  // The output is then remembered.
  void check_output(const std::string& path, const std::string& noun,
                    const std::string& option,
                    OutputKind kind = OutputKind::Other);

 private:
  struct Known {
    std::string path;     // as given
    std::string profile;  // the profile it is the sample of, if it is one
    std::string noun;     // for an output: what it holds
  };
  // Each path's identity (as same_file tells files apart) to its first
  // place in inputs_ or outputs_; for a file still to be made also its
  // folded name.
  struct Ids {
    std::unordered_map<std::string, std::size_t> exact, folded;
  };
  static void add(std::vector<Known>& known, Ids& ids, Known entry);
  // The place of the file `path` names among `known`, if there; `folded`
  // tells whether only by its folded name.
  static std::optional<std::size_t> find(const std::vector<Known>& known,
                                         const Ids& ids,
                                         const std::string& path,
                                         bool* folded = nullptr);
  std::vector<Known> inputs_, outputs_;
  Ids input_ids_, output_ids_;
};

// Whether two paths name the same file: the same device and inode where
// the file exists, else the same folder and name once links are followed;
// names still to be made are one where the file system may take them for
// one: equal once case and Unicode forms are folded (writing/name_fold.h),
// unless a file made in that folder under the one is not found under the
// other.
bool same_file(const std::string& a, const std::string& b);

}  // namespace writing
