/*
 * Hands the command line and the standard streams to vantdb::Run and exits with its code.
 */
#include <iostream>

#include "platform/os/command_line.h"
#include "tools/vantdb/vantdb.h"

int main(int argc, char** argv) {
  return vantdb::Run(os::Arguments(argc, argv), std::cout, std::cerr);
}
