// Process-wide settings of the run-time. Defaults hold until the options are
// read at the first input/output statement of the run.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace runtime {

// Line ends of output records; input records end in LF, CR LF or CR alone.
extern unsigned char EREC_CHR_var;  // ends every record written
extern unsigned char
    NON_EREC_var;  // the other line-end byte: dropped from records written
extern mode_t new_file_umask;  // permission bits asked for new files
extern int tab_size_var;       // tab stops of input records; 0 keeps tabs
extern bool unit9_console_var;
extern bool vax_names_var;  // default file names FORnnn.DAT
extern bool print_stop_var;
extern bool default_carriage_var;
extern bool file_prompt_var;
extern bool no_lead_zero_var;
extern bool relaxed_input_var;
extern bool strict_nan_input_var;

// Reads KORVEN_RT_FLAGS and UMASK once per run; later calls do nothing.
void read_options_once();

// Reads TABSIZE once per run, when the first connection is made.
void read_tab_size_once();

// The directory for scratch files: TMPDIR when it names a directory, else ".",
// as it stood when the first scratch file was made.
const char* scratch_directory();

}  // namespace runtime
