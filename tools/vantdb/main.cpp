#include <iostream>

#include "tools/vantdb/vantdb.h"

int main(int argc, char** argv) {
  return vantdb::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
