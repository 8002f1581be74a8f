/*
 * Runs the tool on the standard streams; a failed write to standard output becomes kExitFailure.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/os/command_line.h"
#include "tools/vantres/vantres.h"

int main(int argc, char** argv) {
  const int code = vantres::RunVantres(os::Arguments(argc, argv), std::cout, std::cerr);
  std::cout.flush();
  return std::cout.good() ? code : vantres::kExitFailure;
}
