// RAII capture of the library log for tests: while a LogCapture lives, every log line goes to
// it and nothing reaches the console or a file, so no line ever waits for a key.
#pragma once

#include "Sgl_logstream.h"

#include <string>
#include <vector>

namespace sgltest {

struct LogLine {
  std::string source;   // first part of the line
  std::string message;  // second part
  bool is_error;
};

class LogCapture {
 public:
  // Installs a callback that records each line and returns true (suppressing console, file
  // and key wait). The `file` and `append` flags are kept, so an open log file stays open.
  LogCapture();
  // Restores the previous flags and callback. Captures may nest; the innermost records.
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  size_t ErrorCount() const;
  // True when some line has this source (exactly) and a message containing `message_part`
  // (and, when only_errors, is an error line).
  bool Has(const std::string& source, const std::string& message_part,
           bool only_errors = false) const;
  // True when some error line has this source and a message containing `message_part`.
  bool HasError(const std::string& source, const std::string& message_part) const {
    return Has(source, message_part, true);
  }
  // All lines, one per row, as "E|source|message" or "I|source|message": readable failures.
  std::string Dump() const;

 private:
  static bool Record(const std::string& source, const std::string& message, bool is_error);

  std::vector<LogLine> lines_;
  Sgl::e::LogState previous_state_;
  Sgl::Message_callback_ptr previous_callback_;
  LogCapture* outer_;
};

}  // namespace sgltest
