// The library's one global log, Sgl::log.
//
// Usage:  Sgl::LogError("Sgl::Clock::Execute") << "message " << value << std::endl;
// which is short for  Sgl::log << Sgl::e::LogMode::Error << "Sgl::Clock::Execute"
//                              << Sgl::e::LogMode::second << "message " << value << std::endl;
// Text before `second` is the line's source, text after it the message. Every finished line goes,
// as the flags of SetLogState say, to a user callback, the console and a log file.
#pragma once

#include "Sgl_types.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

namespace Sgl {
namespace e {

// Manipulators of a log line.
enum class LogMode : int32_t {
  first = 0,
  second = 1,
  pause = 2,
  pause_off = 3,
  Info = 4,
  Error = 5
};

// Output flags of the log (bit set).
enum class LogState : uint32_t {
  off = 0,
  console = 1,
  file = 2,
  append = 4,
  errors_only = 8,
  user_function = 16,
  file_append = 6
};

inline LogState operator|(LogState left, LogState right) {
  return static_cast<LogState>(static_cast<uint32_t>(left) | static_cast<uint32_t>(right));
}
inline LogState operator&(LogState left, LogState right) {
  return static_cast<LogState>(static_cast<uint32_t>(left) & static_cast<uint32_t>(right));
}

}  // namespace e

class logbuf;
class logstream;

// Output settings and counters of the log.
class LogStatus {
  friend class logbuf;
  friend class logstream;

 public:
  LogStatus();
  ~LogStatus();
  LogStatus(const LogStatus&) = delete;
  LogStatus& operator=(const LogStatus&) = delete;

 private:
  e::LogState Mode;
  int64_t ErrorsCounter;
  std::string file_name;
  std::unique_ptr<std::ofstream> plik;
  Message_callback_ptr function_ptr;

  bool HasFlag(e::LogState flag) const { return (Mode & flag) == flag; }
  void WriteMessage2LOGfile(const std::string& text);
  void OpenLOGfile();
  void CloseLOGfile();
};

// Assembles lines character by character (no put area) and emits each finished line.
class logbuf : public std::streambuf {
  friend class logstream;
  friend logstream& LogModeInsert(logstream& os, const e::LogMode& log_mode);

 public:
  logbuf();
  ~logbuf() override;

 protected:
  int sync() override;
  int_type overflow(int_type c) override;

 private:
  bool start_new_line;
  std::shared_ptr<std::recursive_mutex> mtx;
  std::string First_string;
  std::string Second_string;
  e::LogMode mode;
  e::LogMode msg_part;
  bool pause_after_message;
  LogStatus LogStatus_object;

  // Thread holding the line lock from a line's first character to its newline.
  std::thread::id line_owner;
  // True while a finished line is being emitted: text the callback writes meanwhile is dropped,
  // so a callback that logs cannot recurse or garble the line in flight.
  bool emitting;

  void init_logbuf();
  void ErrorMessage(const std::string& source, const std::string& message);
  void InfoMessage(const std::string& source, const std::string& message);
  static std::string GetErrorMessage(const std::string& source, const std::string& message);
  static std::string GetInfoMessage(const std::string& source, const std::string& message);
  void Message(bool IsError, const std::string& source, const std::string& message);
  // Console, file and key wait shared by both kinds of line.
  void Output(const std::string& text);
};

// The log stream: an ordinary output stream whose buffer is a logbuf.
class logstream : private std::streambuf, public std::ostream {
  friend logstream& LogModeInsert(logstream& os, const e::LogMode& log_mode);

 public:
  logstream();
  ~logstream() override;
  logstream(const logstream&) = delete;
  logstream& operator=(const logstream&) = delete;

  // Replaces the output flags; dropping `file` closes the log file.
  void SetLogState(const e::LogState& Mode);
  // Stores the file name and closes the log file; the next file line opens the new name.
  void SetLogFileName(const std::string& file_name);
  // Callback called for every line while `user_function` is set (nullptr removes it).
  void SetLogFunctionPtr(Message_callback_ptr function_ptr);
  // Current flags and callback, so a caller can save and restore them.
  e::LogState GetLogState() const;
  Message_callback_ptr GetLogFunctionPtr() const;
  // Error lines completed since construction or the last reset.
  int64_t NoOfErrors(bool Reset);

 private:
  logbuf_ptr log_buf;

  void init_logstream();
};

// Applies a manipulator to the line being built.
logstream& LogModeInsert(logstream& os, const e::LogMode& log_mode);

extern logstream log;

namespace e {
// Defined next to LogMode so that argument-dependent lookup finds them from any namespace.
inline logstream& operator<<(logstream& os, const LogMode& log_mode) {
  return LogModeInsert(os, log_mode);
}
// After text the chain has the type of a plain output stream: only a logstream reacts, any
// other stream ignores the manipulator.
inline std::ostream& operator<<(std::ostream& os, const LogMode& log_mode) {
  if (logstream* log_os = dynamic_cast<logstream*>(&os)) LogModeInsert(*log_os, log_mode);
  return os;
}
}  // namespace e

// Starts an error line: the Error manipulator, `source` as the line's first part, then `second`;
// the caller inserts the message and ends the line, e.g.
//   Sgl::LogError("Sgl::Clock::Execute") << "NoOfCyclesToProcess must be positive" << std::endl;
inline logstream& LogError(std::string_view source) {
  log << e::LogMode::Error;
  static_cast<std::ostream&>(log) << source;
  return log << e::LogMode::second;
}
// Starts an information line the same way (no Error manipulator).
inline logstream& LogInfo(std::string_view source) {
  static_cast<std::ostream&>(log) << source;
  return log << e::LogMode::second;
}

}  // namespace Sgl

using Sgl::e::operator<<;
