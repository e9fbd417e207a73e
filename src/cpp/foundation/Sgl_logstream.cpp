// The global log: the stream buffer that gathers a line, and writing it to the console, the log
// file or a client's function.
#include "Sgl_logstream.h"

#include <cstdio>
#include <iostream>

namespace Sgl {

// Built after every other library global and destroyed first (see dbg/Sgl_setup.h).
logstream log SGL_INIT_PRIORITY(SGL_INIT_PRIO_LOG);

// --- LogStatus --------------------------------------------------------------------------------

LogStatus::LogStatus()
    : Mode(e::LogState::console), ErrorsCounter(0), file_name(), plik(), function_ptr(nullptr) {}

LogStatus::~LogStatus() { CloseLOGfile(); }

void LogStatus::WriteMessage2LOGfile(const std::string& text) {
  if (!plik) {
    OpenLOGfile();
    if (!plik) return;
  }
  if (!plik->is_open()) {
    OpenLOGfile();
    if (!plik) return;
  }
  *plik << text;
  plik->flush();
}

void LogStatus::OpenLOGfile() {
  CloseLOGfile();
  if (!HasFlag(e::LogState::file)) return;
  std::ios_base::openmode open_mode = std::ios_base::out;
  open_mode |= HasFlag(e::LogState::append) ? std::ios_base::app : std::ios_base::trunc;
  plik.reset(new std::ofstream(file_name, open_mode));
  // Not reported: the line still reaches the console and the callback, and the next file
  // line tries again.
  if (!plik->is_open()) plik.reset();
}

void LogStatus::CloseLOGfile() {
  if (plik && plik->is_open()) plik->close();
  plik.reset();
}

// --- logbuf -----------------------------------------------------------------------------------

logbuf::logbuf()
    : start_new_line(true),
      mtx(),
      First_string(),
      Second_string(),
      mode(e::LogMode::Info),
      msg_part(e::LogMode::first),
      pause_after_message(false),
      LogStatus_object(),
      line_owner(),
      emitting(false) {
  init_logbuf();
}

logbuf::~logbuf() {
  // Wait for a line another thread has in progress; drop our own unfinished line's hold so the
  // mutex is never destroyed while locked.
  mtx->lock();
  if (!start_new_line && line_owner == std::this_thread::get_id()) {
    start_new_line = true;
    mtx->unlock();
  }
  mtx->unlock();
}

void logbuf::init_logbuf() {
  // No put area: every character reaches overflow.
  setp(nullptr, nullptr);
  mtx = std::make_shared<std::recursive_mutex>();
}

int logbuf::sync() { return 0; }

logbuf::int_type logbuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return 0;

  std::lock_guard<std::recursive_mutex> guard(*mtx);
  if (emitting) return c;  // written by the callback while its line is emitted: dropped
  if (start_new_line) {
    mtx->lock();  // held until this line's newline
    line_owner = std::this_thread::get_id();
    start_new_line = false;
  }

  const char ch = traits_type::to_char_type(c);
  if (ch == '\n') {
    emitting = true;
    if (mode == e::LogMode::Info)
      InfoMessage(First_string, Second_string);
    else if (mode == e::LogMode::Error)
      ErrorMessage(First_string, Second_string);
    emitting = false;

    start_new_line = true;
    First_string.clear();
    Second_string.clear();
    msg_part = e::LogMode::first;
    mode = e::LogMode::Info;
    pause_after_message = false;
    line_owner = std::thread::id();
    mtx->unlock();
  } else if (msg_part == e::LogMode::first) {
    First_string += ch;
  } else if (msg_part == e::LogMode::second) {
    Second_string += ch;
  }
  return c;
}

std::string logbuf::GetErrorMessage(const std::string& source, const std::string& message) {
  if (!message.empty()) return "Error(" + source + "): " + message + "\n";
  if (!source.empty()) return "Error: " + source + "\n";
  return std::string();
}

std::string logbuf::GetInfoMessage(const std::string& source, const std::string& message) {
  if (!message.empty()) {
    if (!source.empty()) return "Info(" + source + "): " + message + "\n";
    return "Info: " + message + "\n";
  }
  return source + "\n";
}

void logbuf::Output(const std::string& text) {
  LogStatus& status = LogStatus_object;
  if (status.HasFlag(e::LogState::console)) {
    std::cout << text;
    std::cout.flush();
  }
  if (status.HasFlag(e::LogState::file)) status.WriteMessage2LOGfile(text);
  if (status.HasFlag(e::LogState::console) && pause_after_message) {
    pause_after_message = false;
    std::fputs("Press ENTER", stdout);
    std::fflush(stdout);
    // One character is the key; end of input or a read error (EOF) counts as the key too,
    // so a closed or exhausted standard input never hangs the program.
    (void)std::getchar();
    if (std::ferror(stdin) || std::feof(stdin)) std::clearerr(stdin);
  }
}

void logbuf::ErrorMessage(const std::string& source, const std::string& message) {
  LogStatus& status = LogStatus_object;
  status.ErrorsCounter += 1;
  if (status.Mode == e::LogState::off) return;
  if (status.HasFlag(e::LogState::user_function) && status.function_ptr != nullptr &&
      status.function_ptr(source, message, true))
    return;
  Output(GetErrorMessage(source, message));
}

void logbuf::InfoMessage(const std::string& source, const std::string& message) {
  LogStatus& status = LogStatus_object;
  if (status.Mode == e::LogState::off || status.HasFlag(e::LogState::errors_only)) return;
  if (status.HasFlag(e::LogState::user_function) && status.function_ptr != nullptr &&
      status.function_ptr(source, message, false))
    return;
  Output(GetInfoMessage(source, message));
}

void logbuf::Message(bool IsError, const std::string& source, const std::string& message) {
  std::lock_guard<std::recursive_mutex> guard(*mtx);
  if (IsError)
    ErrorMessage(source, message);
  else
    InfoMessage(source, message);
}

// --- logstream --------------------------------------------------------------------------------

logstream::logstream() : std::streambuf(), std::ostream(nullptr), log_buf() { init_logstream(); }

logstream::~logstream() {
  rdbuf(nullptr);
  log_buf.reset();
}

void logstream::init_logstream() {
  log_buf = std::make_shared<logbuf>();
  rdbuf(log_buf.get());
}

void logstream::SetLogState(const e::LogState& Mode) {
  LogStatus& status = log_buf->LogStatus_object;
  if (status.HasFlag(e::LogState::file) && (Mode & e::LogState::file) != e::LogState::file)
    status.CloseLOGfile();
  status.Mode = Mode;
}

void logstream::SetLogFileName(const std::string& file_name) {
  LogStatus& status = log_buf->LogStatus_object;
  status.file_name = file_name;
  status.CloseLOGfile();
}

void logstream::SetLogFunctionPtr(Message_callback_ptr function_ptr) {
  log_buf->LogStatus_object.function_ptr = function_ptr;
}

e::LogState logstream::GetLogState() const { return log_buf->LogStatus_object.Mode; }

Message_callback_ptr logstream::GetLogFunctionPtr() const {
  return log_buf->LogStatus_object.function_ptr;
}

int64_t logstream::NoOfErrors(bool Reset) {
  LogStatus& status = log_buf->LogStatus_object;
  int64_t count = status.ErrorsCounter;
  if (Reset) status.ErrorsCounter = 0;
  return count;
}

logstream& LogModeInsert(logstream& os, const e::LogMode& log_mode) {
  logbuf& buf = *os.log_buf;
  if (buf.emitting) return os;  // from a callback: its text is dropped, so are its manipulators
  switch (log_mode) {
    case e::LogMode::first: buf.msg_part = e::LogMode::first; break;
    case e::LogMode::second: buf.msg_part = e::LogMode::second; break;
    case e::LogMode::pause: buf.pause_after_message = true; break;
    case e::LogMode::pause_off: buf.pause_after_message = false; break;
    case e::LogMode::Info:
      buf.mode = e::LogMode::Info;
      buf.pause_after_message = false;
      break;
    case e::LogMode::Error:
      buf.mode = e::LogMode::Error;
      buf.pause_after_message = true;
      break;
    default:
      // Not one of the six manipulators: ignored rather than stopping the program.
      break;
  }
  return os;
}

}  // namespace Sgl
