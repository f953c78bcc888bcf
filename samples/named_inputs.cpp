/*
 * Builds a NamedProfile from a file, a text or the engine's rows. Engine rows are turned into text
 * and parsed again, so their numbers carry the rounding of the written form.
 */
#include "samples/named_inputs.h"

#include <utility>

#include "samples/profile_text.h"

namespace samples {

NamedProfile read_named_profile(const std::string& path, std::string name) {
  NamedProfile p;
  p.profile = profiles::read_profile(path, &p.x_column, &p.row_texts);
  p.name = std::move(name);
  p.label = path;
  return p;
}

NamedProfile named_profile_of_text(const std::string& text, std::string name,
                                   std::string label) {
  NamedProfile p;
  // The reader fills p's x_column and row_texts through these pointers, so p must stay in place
  // until finish().
  profiles::ProfileRows rows(label, &p.x_column, &p.row_texts);
  rows.reserve_for(text.size());
  rows.feed(text);
  p.profile = rows.finish();
  p.name = std::move(name);
  p.label = std::move(label);
  return p;
}

NamedProfile profile_as_written(const std::vector<engine::ProfileRow>& rows,
                                std::string name, std::string label) {
  return named_profile_of_text(profile_text(rows, '\n'), std::move(name),
                               std::move(label));
}

}  // namespace samples
