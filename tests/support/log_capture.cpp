// Capture of the library log for tests: while a LogCapture lives, every line goes to it and none
// reaches the console or a file.
#include "log_capture.h"

namespace sgltest {
namespace {
// Innermost living capture, or null when there is none. The library takes a plain function pointer
// without an object, so Record finds its target here; outer_ links each capture to the one it
// replaced.
LogCapture* g_active = nullptr;
}

LogCapture::LogCapture()
    : previous_state_(Sgl::log.GetLogState()),
      previous_callback_(Sgl::log.GetLogFunctionPtr()),
      outer_(g_active) {
  g_active = this;
  Sgl::log.SetLogFunctionPtr(&LogCapture::Record);
  // Set after the callback, so user_function is not switched on while the former callback is still
  // installed.
  Sgl::log.SetLogState(Sgl::e::LogState::user_function |
                       (previous_state_ & Sgl::e::LogState::file_append));
}

// Captures must end in reverse order of construction, because each one puts back what it found
// when it was built.
LogCapture::~LogCapture() {
  g_active = outer_;
  Sgl::log.SetLogState(previous_state_);
  Sgl::log.SetLogFunctionPtr(previous_callback_);
}

bool LogCapture::Record(const std::string& source, const std::string& message, bool is_error) {
  if (g_active != nullptr) g_active->lines_.push_back(LogLine{source, message, is_error});
  return true;
}

size_t LogCapture::ErrorCount() const {
  size_t count = 0;
  for (const LogLine& line : lines_) count += line.is_error ? 1 : 0;
  return count;
}

bool LogCapture::Has(const std::string& source, const std::string& message_part,
                     bool only_errors) const {
  for (const LogLine& line : lines_) {
    if (only_errors && !line.is_error) continue;
    // An empty message_part is found in any message, so then the source alone decides.
    if (line.source == source && line.message.find(message_part) != std::string::npos) return true;
  }
  return false;
}

std::string LogCapture::Dump() const {
  std::string text;
  for (const LogLine& line : lines_)
    text += std::string(line.is_error ? "E|" : "I|") + line.source + "|" + line.message + "\n";
  return text;
}

}  // namespace sgltest
