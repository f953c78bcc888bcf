// import: the samples of CSV tables (spreadsheet exports) as sample files,
// one a sample: the samples with the names of their files, the rows of the
// table of what is written, and the notes of the reading.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "samples/named_inputs.h"
#include "samples/table_import.h"
#include "statistics/input_text.h"
#include "suite/note.h"

namespace statistics {

// One table: its file, or its text.
using ImportTable = InputText;

struct ImportRequest {
  std::vector<ImportTable> tables;
  samples::TableOptions options;
};

// A sample to be written: its pairs and grains' names as the table reader
// gives them, the name of its file (letters, digits and . _ + - only, told
// apart from the others' as a file system that folds case and Unicode
// forms tells names apart) and that file's text, which pdprofile reads
// back as exactly these floats.
struct ImportedSample {
  samples::TableSample sample;
  std::string table;  // the label of the table it came from
  std::string file_name;
  std::string file_text;
  // The sample as the analyses take it (name, the table as its label, the
  // grains' names one a pair where the table names any).
  samples::NamedSample named() const;
};

// A row of the table of what is written; values alone have no error range,
// best-age counts only where best ages were chosen.
struct ImportRow {
  std::string sample;
  std::string file;  // its file's name, as ImportedSample's
  std::size_t pairs = 0;
  std::size_t left_out = 0;
  float value_min = 0, value_max = 0;
  std::optional<float> error_min, error_max;
  std::optional<samples::BestAgeCounts> best;
};

struct ImportResult {
  std::vector<ImportedSample> samples;
  std::vector<ImportRow> rows;
  bool best_ages = false;  // the rows carry best-age counts
  // Rows left out, errors halved or taken as 1 sigma, samples with no grain
  // left, samples written under another name: in the order they arise.
  suite::Notes notes;
};

// Reads every table and cuts it into samples. Throws suite::Error naming
// the table where it cannot be read, and where no table holds a sample.
ImportResult import_tables(const ImportRequest& request);

}  // namespace statistics
