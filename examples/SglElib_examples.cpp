// The example program. It will run the library's example simulations; for now it prints the
// library's version banner.
#include "Sgl_lib.h"

#include <iostream>

int main() {
  std::cout << Sgl::lib_version_string() << std::endl;
  return 0;
}
