#include <iostream>
#include <string>
#include <vector>

#include "tools/vantres/vantres.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = vantres::RunVantres(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout.good() ? code : vantres::kExitFailure;
}
