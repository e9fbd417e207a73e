// The example program: a fixed sequence of numeric checks and example simulations, run in the
// working directory. It takes no options and always returns 0.
#include "Main.h"

int main(int argc, char** argv) {
  SglE::RunExamples(argc, argv);
  return 0;
}
