#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "direct_write.h"
#include "settings.h"

namespace runtime {

unsigned char EREC_CHR_var = '\n';
unsigned char NON_EREC_var = '\r';
mode_t new_file_umask = 0664;
int tab_size_var = 8;
bool unit9_console_var = false;
bool vax_names_var = false;
bool print_stop_var = false;
bool default_carriage_var = false;
bool file_prompt_var = false;
bool no_lead_zero_var = false;
bool relaxed_input_var = false;
bool strict_nan_input_var = false;

namespace {

bool options_read = false;
bool tab_size_read = false;
// Unix names win whenever both naming styles are asked for.
bool vax_names_given = false;
bool unix_names_given = false;

void set_line_ends(unsigned char erec, unsigned char non_erec) {
  EREC_CHR_var = erec;
  NON_EREC_var = non_erec;
}

// Options of other platforms' files and formats: accepted and ignored.
void changes_nothing() {}

struct Option {
  std::string_view name;
  void (*apply)();
};

// Compared in this order; the first name the text begins with wins.
constexpr Option kOptionTable[] = {
    {"-defaultcarriage", [] { default_carriage_var = true; }},
    {"-fileprompt", [] { file_prompt_var = true; }},
    {"-vaxnames", [] { vax_names_given = true; }},
    {"-unixnames", [] { unix_names_given = true; }},
    {"-bigendian", changes_nothing},
    {"-littleendian", changes_nothing},
    {"-noleadzero", [] { no_lead_zero_var = true; }},
    {"-reclen32", changes_nothing},
    {"-printstop", [] { print_stop_var = true; }},
    {"-nounit9", [] { unit9_console_var = false; }},
    {"-connectunit9", [] { unit9_console_var = true; }},
    {"-maceol", [] { set_line_ends('\r', '\n'); }},
    {"-doseol", [] { set_line_ends('\n', '\r'); }},
    {"-unixeol", [] { set_line_ends('\n', '\r'); }},
    {"-hex_uppercase", changes_nothing},
    {"-relaxed_input", [] { relaxed_input_var = true; }},
    {"-strict_nan_input", [] { strict_nan_input_var = true; }},
    {"-grouped_input", changes_nothing},
};

void read_option_string(std::string_view rest) {
  // No blank is skipped before the first option.
  while (!rest.empty()) {
    const Option* match = nullptr;
    for (const Option& option : kOptionTable) {
      if (rest.starts_with(option.name)) {
        match = &option;
        break;
      }
    }
    if (match == nullptr) {
      // The rest of the value is shown whole and not read any further.
      write_direct(2, "Warning: unknown runtime option ");
      write_direct(2, rest);
      write_direct(2, "\n");
      return;
    }
    match->apply();
    rest.remove_prefix(match->name.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
      rest.remove_prefix(1);
    }
  }
}

}  // namespace

void read_options_once() {
  if (options_read) return;
  options_read = true;
  // UMASK holds the permission bits themselves, in octal.
  if (const char* umask_text = std::getenv("UMASK")) {
    mode_t bits = 0;
    for (const char* p = umask_text; *p >= '0' && *p <= '7'; ++p) {
      bits = (bits << 3) | static_cast<mode_t>(*p - '0');
      bits &= 07777;
    }
    new_file_umask = bits;
  }
  unit9_console_var = false;
  vax_names_var = false;
  if (const char* flags = std::getenv("KORVEN_RT_FLAGS")) {
    read_option_string(flags);
  }
  vax_names_var = vax_names_given && !unix_names_given;
}

void read_tab_size_once() {
  if (tab_size_read) return;
  tab_size_read = true;
  const char* text = std::getenv("TABSIZE");
  if (text == nullptr) return;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > 1000000) value = 1000000;  // wider stops than any record
  }
  // A negative size is ignored.
  if (!negative) tab_size_var = static_cast<int>(value);
}

const char* scratch_directory() {
  // Read when the first scratch file is made, and kept.
  static const std::string dir = [] {
    const char* named = std::getenv("TMPDIR");
    struct stat st {};
    if (named != nullptr && *named != '\0' && ::stat(named, &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      return std::string(named);
    }
    return std::string(".");
  }();
  return dir.c_str();
}

}  // namespace runtime
