// The numpy/scipy oracle: runs a reference script with /usr/bin/python3 and exchanges arrays
// with it.
#include "oracle.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>

// POSIX leaves this declaration to the program; passing it on gives the interpreter the
// environment of the test process.
extern char** environ;

namespace sgltest {
namespace {

// The connection to the interpreter broke (it ended or never listened).
struct ConnectionLost {};

const char kInstallHint[] = "Debian's python3-numpy and python3-scipy (scripts/setup.sh)";

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace

Oracle::Oracle(std::vector<std::string> command) : command_(std::move(command)) {}

Oracle::~Oracle() { Stop(); }

Oracle& Oracle::Shared() {
  // Built on the first call and destroyed at normal process exit, when the destructor ends the
  // interpreter and waits for it.
  static Oracle oracle({SGL_PYTHON, std::string(SGL_ORACLE_DIR) + "/oracle_io.py"});
  return oracle;
}

void Oracle::Fail(const std::string& reason) {
  throw OracleFailure("reference oracle (" + Joined(command_) + "): " + reason);
}

// Needs fd_ and pid_ at -1. A failed start leaves both there, so a later Run tries again.
void Oracle::Start() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    Fail(std::string("socketpair: ") + std::strerror(errno));
  // The child reads requests on stdin and answers on stdout, both one end of the pair; dup2
  // clears close-on-exec on those two only.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv;
  // The pointers lead into command_ itself, which must stay unchanged until posix_spawn returns.
  // argv[0] is taken as a path, without a search through PATH.
  for (std::string& word : command_) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the child's end, or recv would never report the end of the
  // stream after the interpreter dies.
  close(fds[1]);
  // posix_spawn returns the error number instead of setting errno.
  if (error != 0) {
    close(fds[0]);
    pid_ = -1;
    Fail(std::string("cannot start the interpreter: ") + std::strerror(error) + "; it needs " +
         kInstallHint);
  }
  fd_ = fds[0];
  // Bytes left from an earlier interpreter must not be read as an answer of the new one.
  buffer_.clear();
}

// Harmless when nothing runs. The socket is closed before waitpid, since a server still waiting
// for requests would not exit.
void Oracle::Stop() {
  if (fd_ >= 0) {
    shutdown(fd_, SHUT_WR);  // end of requests: the server returns
    close(fd_);
    fd_ = -1;
  }
  if (pid_ > 0) {
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

void Oracle::Died(const std::string& script) {
  int status = 0;
  std::ostringstream reason;
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    // The child is already reaped, so Stop must not wait for this pid again.
    pid_ = -1;
    if (WIFEXITED(status))
      reason << "the interpreter exited with status " << WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      reason << "the interpreter was killed by signal " << WTERMSIG(status);
  }
  if (reason.str().empty()) reason << "the interpreter closed its end";
  reason << " before answering " << script << "; it needs " << kInstallHint;
  Stop();  // the next request starts a new one
  Fail(reason.str());
}

void Oracle::Send(const std::string& text) {
  size_t done = 0;
  // send may take only part of the text, so the loop goes on from the first unsent byte.
  while (done < text.size()) {
    // MSG_NOSIGNAL: a dead interpreter is an error to report, not a SIGPIPE for the test.
    const ssize_t n = send(fd_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ConnectionLost();
    done += static_cast<size_t>(n);
  }
}

std::string Oracle::ReadLine() {
  size_t end;
  // One recv can deliver the header and the values together. What follows the first line break
  // stays in buffer_, and the next call looks there before it reads the socket.
  while ((end = buffer_.find('\n')) == std::string::npos) {
    char chunk[65536];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw ConnectionLost();
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  return line;
}

std::vector<double> Oracle::Run(const std::string& script,
                                const std::vector<std::vector<double>>& inputs,
                                const std::vector<std::string>& args) {
  // Each argument travels as one line, so a line break inside it would shift all that follows.
  // This is checked before anything is started or sent.
  for (const std::string& arg : args)
    if (arg.find('\n') != std::string::npos)
      Fail("an argument of " + script + " holds a line break");
  if (fd_ < 0) Start();
  std::ostringstream request;
  request.precision(17);  // every double read back exactly
  // With script s.py, inputs {{1, 2}, {}} and args {"4"}, the lines sent are "run s.py 2 1", "2 1
  // 2", "0" and "4".
  request << "run " << script << ' ' << inputs.size() << ' ' << args.size() << '\n';
  for (const std::vector<double>& input : inputs) {
    request << input.size();
    for (double v : input) request << ' ' << v;
    request << '\n';
  }
  for (const std::string& arg : args) request << arg << '\n';

  std::string header, values;
  try {
    Send(request.str());
    header = ReadLine();
    // Only an "ok" header is followed by a line of values; waiting for one after an error would
    // block.
    if (header.compare(0, 3, "ok ") == 0) values = ReadLine();
  } catch (const ConnectionLost&) {
    Died(script);
  }
  // The connection stays open here, so the next request goes to the same interpreter.
  if (header.compare(0, 6, "error ") == 0) Fail(header.substr(6));
  if (header.compare(0, 3, "ok ") != 0) Fail("unexpected answer to " + script + ": " + header);

  const size_t count = std::strtoul(header.c_str() + 3, nullptr, 10);
  std::vector<double> result;
  result.reserve(count);
  const char* p = values.c_str();
  for (;;) {
    char* end;
    const double v = std::strtod(p, &end);
    // strtod skips leading blanks and leaves end at p when no further number can be read.
    if (end == p) break;
    result.push_back(v);
    p = end;
  }
  while (*p == ' ') ++p;
  // Catches both stray text and a wrong count: "ok 3" followed by "1 2 x" stops at x with two
  // numbers.
  if (*p != '\0' || result.size() != count)
    Fail(script + " answered " + std::to_string(result.size()) + " numbers, announced " +
         std::to_string(count));
  return result;
}

std::vector<double> RunOracle(const std::string& script,
                              const std::vector<std::vector<double>>& inputs,
                              const std::vector<std::string>& args) {
  return Oracle::Shared().Run(script, inputs, args);
}

}  // namespace sgltest
