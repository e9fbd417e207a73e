// The example program: a fixed sequence of numeric checks and example simulations, run in the
// working directory. It takes no options and always returns 0.
#include "Main.h"

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  // With descriptor 0 closed the first file opened would become standard input, and a key wait
  // of the log would eat bytes of that file: hold 0 with the null device instead.
  if (fcntl(0, F_GETFD) == -1) {
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd > 0) {
      dup2(null_fd, 0);
      close(null_fd);
    }
  }
  SglE::RunExamples(argc, argv);
  return 0;
}
