// Small helpers: gcd, version record and banner, sample sizes, directory creation, error rates.
#include "Sgl_logstream.h"
#include "Sgl_misc.h"
#include "Sgl_version.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cmath>
#include <iomanip>
#include <sstream>

// Gives out the library version as a record and as a banner, and supplies small helpers for
// integer arithmetic, sample widths, directories and theoretical error rates. The helpers are
// independent of each other except for the directory ones: MakeDir_Ex finds the part of a path
// that exists and calls MakeDir once for each level below it. Failures there go to the log.
const Sgl::libver VersionData = {Sgl_VER_MAJOR, Sgl_VER_MINOR, Sgl_VER_BUILD};

namespace Sgl {

libver lib_version() { return VersionData; }

std::string lib_version_string() {
  std::ostringstream text;
  text << "Signal processing in this application is built on\n";
  // The width applies only to the next field and has to be set again for each number. Version
  // 1.2.3 prints as 1.02.003.
  text << "Vexilo ver. " << static_cast<unsigned>(VersionData.major) << "." << std::setw(2)
       << std::setfill('0') << static_cast<unsigned>(VersionData.minor) << "." << std::setw(3)
       << std::setfill('0') << static_cast<unsigned>(VersionData.build);
  text << " (2008-2024)\nSglElib signal processing library developers";
  return text.str();
}

namespace f {

// Euclid's algorithm: gcd(12, 18) passes through (18, 12), (12, 6) and (6, 0) to give 6. A zero
// argument yields the other one, and two zeros yield 0.
uint64_t gcd(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// The result is in bytes. The bit types return 0 and types without a size -1, so check the result
// before using it as a divisor or a length.
int32_t SampleType2SampleSize(e::SampleType type) {
  switch (type) {
    case e::SampleType::ST_float: return 4;
    case e::SampleType::ST_uchar:
    case e::SampleType::ST_bit_text: return 1;
    case e::SampleType::ST_short: return 2;
    case e::SampleType::ST_bit:
    case e::SampleType::ST_bit_reversed: return 0;
    case e::SampleType::ST_double: return 8;
    case e::SampleType::ST_long_double: return 16;
    default:  // ST_none, ST_scaled_float, ST_int, ST_tchar have no size here
      return -1;
  }
}

namespace {

// Existence is tested by opening, so a directory the process may not read counts as absent. The
// handle is closed at once, or each test would leak one.
bool IsDirectory(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return false;
  closedir(dir);
  return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Creates a single level; a missing parent is an error, not something to create. Returns true as
// well when the directory was already there.
bool MakeDir(const std::string dir_name, const std::string parent_dir) {
  std::string full_name;
  if (!parent_dir.empty()) {
    if (!IsDirectory(parent_dir)) {
      LogError("Sgl::f::MakeDir") << "Parent directory does not exist" << std::endl;
      return false;
    }
    full_name = parent_dir + "/" + dir_name;
  } else {
    full_name = dir_name;
  }
  // An existing directory is no failure: only the check below decides.
  (void)mkdir(full_name.c_str(), 0777);
  if (IsDirectory(full_name)) return true;
  LogError("Sgl::f::MakeDir") << "Could not create directory" << std::endl;
  return false;
}

void MakeDir_Ex(const std::string dir_name) {
  // Deepest existing leading directory. The scan starts with no parent, so nothing is created
  // unless some leading part of the path already exists.
  std::string parent;
  std::string to_create;
  std::string collected;
  // With "a/b/c" and only "a" present, the first separator sets parent to "a" and to_create to
  // "b/c"; the second finds "a/b" missing and ends the scan.
  for (size_t i = 0; i < dir_name.size(); ++i) {
    char c = dir_name[i];
    if (IsSeparator(c)) {
      if (!IsDirectory(collected)) {
        break;
      }
      parent = collected;
      to_create = dir_name.substr(i + 1);
    }
    collected += c;
  }
  // The loop tests a directory only on meeting a separator, so the last component is tested here.
  // If the whole path exists, nothing is left to create.
  if (IsDirectory(collected)) {
    parent = collected;
    to_create.clear();
  }
  if (parent.empty()) return;

  while (!to_create.empty()) {
    std::string component;
    size_t separator = std::string::npos;
    for (size_t i = 0; i < to_create.size(); ++i) {
      if (IsSeparator(to_create[i])) {
        separator = i;
        break;
      }
    }
    if (separator == std::string::npos) {
      component = to_create;
      to_create.clear();
    } else {
      component = to_create.substr(0, separator);
      to_create = to_create.substr(separator + 1);
    }
    // Deeper levels need this one, so the first failure ends the work. MakeDir has already logged
    // it.
    if (!MakeDir(component, parent)) return;
    parent = parent + "/" + component;
  }
}

// SNR_lin is a plain power ratio, not decibels. The formula leaves out the small squared term of
// the exact QPSK expression, so it fits high ratios best and reaches 1 at SNR_lin = 0.
Float SER4QPSK(Float SNR_lin) {
  Float ratio = SNR_lin / 2;
  return static_cast<Float>(std::erfc(std::sqrt(static_cast<double>(ratio))));
}

// Takes a linear ratio too; a ratio of 0 gives 0.5, the rate of pure guessing.
Float BER4BPSK(Float SNR_lin) {
  return static_cast<Float>(std::erfc(std::sqrt(static_cast<double>(SNR_lin))) / 2);
}

}  // namespace f
}  // namespace Sgl
