// The command-line form, for scripts: modalyx [--output-dir DIR] REPORT...
// Each report goes through the same passes as in the dialogue and gets the same seven files; instead
// of the echo lines, one summary per report says what was found and how much of the structure's
// mass the modes carry in each direction.
#include <array>
#include <cstdio>
#include <cstring>

#include "driver/file_slots.h"
#include "driver/platform.h"
#include "driver/run.h"
#include "extract/extract.h"
#include "extract/number_forms.h"
#include "tables/mass_tables.h"

namespace modalyx {
namespace {

constexpr int STATUS_USAGE = 2;            // an unknown option, a missing value, no report
constexpr double MASS_CRITERION = 90.0;    // per cent of the mass the modes should carry
constexpr const char *DIRECTIONS = "XYZ";  // of T1, T2 and T3
constexpr int PATH_SIZE = NAME_SIZE;       // folders and report names fit a file table entry

constexpr const char *USAGE =
    "usage: modalyx [--output-dir DIR] REPORT...\n"
    "       modalyx --help | --version\n"
    "       modalyx            (no arguments: the dialogue)\n"
    "\n"
    "Reads each NE/Nastran SOL SEMODES report and writes fn.out, pf.out, mem.out, mass.out,\n"
    "fn_mem.out, fn_mem_u.out and fn_mem_386.out into DIR (default: the current folder; created\n"
    "when missing). With more than one REPORT, each report's files go into DIR/NAME, NAME being the\n"
    "report's file name without its last extension. Prints one summary per report.\n"
    "\n"
    "  -o, --output-dir DIR  the folder for the output files\n"
    "  -h, --help            this text\n"
    "      --version         the program's name and version\n"
    "      --                ends the options (for a report whose name begins with -)\n"
    "\n"
    "Exit status: 0 all reports read and all files written; 1 a report or a file failed (the\n"
    "others are still done); 2 a usage error.\n";

std::array<char, PATH_SIZE> output_dir{};  // the folder given, or empty for the current folder

// "%s" of several parts into a fixed buffer; false when they do not fit.
bool join(std::array<char, PATH_SIZE> &out, const char *a, const char *b = "", const char *c = "") {
  int n = std::snprintf(out.data(), sizeof out, "%s%s%s", a, b, c);
  return n >= 0 && static_cast<std::size_t>(n) < sizeof out;
}

int usage_error(const char *what, const char *detail) {
  std::fprintf(stderr, "modalyx: %s%s\n%s", what, detail, USAGE);
  return STATUS_USAGE;
}

bool is_separator(char c) {
#ifdef _WIN32
  if (c == '\\') return true;
#endif
  return c == '/';
}

// The report's file name without its folder and its last extension ("runs/bracket.out": "bracket").
void stem_of(const char *report, std::array<char, PATH_SIZE> &stem) {
  const char *base = report;
  for (const char *p = report; *p != '\0'; ++p)
    if (is_separator(*p)) base = p + 1;
  const char *dot = std::strrchr(base, '.');
  std::size_t length = dot != nullptr && dot != base ? static_cast<std::size_t>(dot - base) : std::strlen(base);
  if (length >= sizeof stem) length = sizeof stem - 1;
  std::memcpy(stem.data(), base, length);
  stem[length] = '\0';
}

// Creates the folder and any missing folder above it.
bool make_folders(const char *path) {
  std::array<char, PATH_SIZE> part{};
  if (!join(part, path)) return false;
  for (std::size_t i = 1; part[i] != '\0'; ++i) {
    if (!is_separator(part[i]) || is_separator(part[i - 1])) continue;
    part[i] = '\0';
    make_folder(part.data());  // a failure shows at the last folder
    part[i] = '/';
  }
  return make_folder(part.data());
}

std::array<char, FORM_SIZE> number_text;

const char *fixed(double value, int decimals) {
  format_fixed(number_text.data(), value, 0, decimals);
  return number_text.data();
}

// The share of the structure's mass that the joined rows carry in one direction (0 to 2).
void print_direction(int k) {
  char direction = DIRECTIONS[k];
  auto index = static_cast<std::size_t>(k);
  std::printf("  T%d  ", k + 1);
  if (!mass_found) {
    std::printf("no percentage: no mass summary\n");
    return;
  }
  if (!direction_known[index]) {
    std::printf("no percentage: the mass summary has no %c mass\n", direction);
    return;
  }
  double mass = direction_mass[index];
  if (!(mass > 0)) {
    std::printf("no percentage: the %c mass is %s lbm\n", direction, fixed(mass * G_TOTAL, 3));
    return;
  }
  double sum = 0;
  long long reached_at = 0;
  for (int row = 0; row < joined_count; ++row) {
    sum += joined_masses[static_cast<std::size_t>(row)][index];
    if (reached_at == 0 && 100.0 * sum >= MASS_CRITERION * mass)
      reached_at = joined_modes[static_cast<std::size_t>(row)];
  }
  std::printf("%s %% of ", fixed(100.0 * sum / mass, 1));
  std::printf("%s lbm, ", fixed(mass * G_TOTAL, 3));
  if (reached_at != 0)
    std::printf("90 %% at mode %lld\n", reached_at);
  else
    std::printf("90 %% not reached\n");
}

void print_summary(const char *report, const char *folder) {
  std::printf("%s: %ld modes, ", report, mode_rows);
  if (mode_rows > 0) {
    std::printf("%s to ", fixed(first_frequency, 2));
    std::printf("%s Hz, ", fixed(last_frequency, 2));
  }
  if (mass_found)
    std::printf("total mass %s lbm, ", fixed(total_mass, 3));
  else
    std::printf("total mass unknown, ");
  std::printf("files in %s\n", *folder != '\0' ? folder : ".");
  if (!eigen_found) std::printf("  no eigenvalue table found\n");
  if (!pf_found) std::printf("  no participation factor table found\n");
  if (!mem_found) std::printf("  no effective-mass table found\n");
  if (!mass_found) std::printf("  no mass summary found\n");
  for (int k = 0; k < 3; ++k) print_direction(k);
}

// One report into folder: the passes and the summary. False when anything failed.
bool process(const char *report, const char *folder) {
  reset_run_state();
  std::array<char, PATH_SIZE> &name = file_names[SLOT_INPUT];
  if (!join(name, report)) {
    std::fprintf(stderr, " File name too long: more than %d characters \n", NAME_SIZE - 1);
    return false;
  }
  // The folder is made only for a report that opens; run_passes tells when it does not.
  file_slots[SLOT_INPUT] = open_report(name.data());
  if (file_slots[SLOT_INPUT] != nullptr && *folder != '\0' && !make_folders(folder)) {
    std::fprintf(stderr, " Failed to create folder: %s \n", folder);
    close_slot(SLOT_INPUT);
    return false;
  }
  if (!run_passes(folder)) return false;
  print_summary(report, folder);
  return !run_failed;
}

}  // namespace

int run_command(int count, char **args) {
  setup_console();
  console = nullptr;
  messages = stderr;

  // Options anywhere until "--"; the reports are gathered in args[1] to args[reports], in order.
  bool options = true;
  int reports = 0;
  for (int i = 1; i < count; ++i) {
    const char *arg = args[i];
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
      std::fputs(USAGE, stdout);
      return finish(0);
    } else if (options && std::strcmp(arg, "--version") == 0) {
      std::puts("modalyx 1.6");
      return finish(0);
    } else if (options && (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output-dir") == 0)) {
      if (i + 1 >= count) return usage_error("missing folder after ", arg);
      if (!join(output_dir, args[++i]) || output_dir[0] == '\0') return usage_error("unusable folder: ", args[i]);
    } else if (options && std::strncmp(arg, "--output-dir=", 13) == 0) {
      if (!join(output_dir, arg + 13) || output_dir[0] == '\0') return usage_error("unusable folder: ", arg + 13);
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      return usage_error("unknown option: ", arg);
    } else {
      args[++reports] = args[i];
    }
  }
  if (reports == 0) return usage_error("no report given", "");

  // With several reports each gets a folder of its own, named after it; two of one name would mix.
  std::array<char, PATH_SIZE> stem{};
  std::array<char, PATH_SIZE> other{};
  for (int i = 1; i <= reports && reports > 1; ++i) {
    stem_of(args[i], stem);
    for (int k = 1; k < i; ++k) {
      stem_of(args[k], other);
      if (std::strcmp(stem.data(), other.data()) == 0) return usage_error("two reports named ", stem.data());
    }
  }

  bool failed = false;
  for (int i = 1; i <= reports; ++i) {
    std::array<char, PATH_SIZE> folder{};
    bool fits = true;
    if (reports > 1) {
      stem_of(args[i], stem);
      fits = join(folder, output_dir[0] != '\0' ? output_dir.data() : ".", "/", stem.data());
    } else {
      fits = join(folder, output_dir.data());
    }
    if (!fits) {
      std::fprintf(stderr, " File name too long: more than %d characters \n", NAME_SIZE - 1);
      failed = true;
      continue;
    }
    if (!process(args[i], folder.data())) failed = true;
    std::fflush(stdout);
  }
  reset_run_state();
  return finish(failed ? 1 : 0);
}

}  // namespace modalyx
