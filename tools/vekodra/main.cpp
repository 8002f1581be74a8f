// vekodra: the menu builder that vantaro starts with command 3097.
#include <cstdio>
#include <string>

#include "tools/vekodra/vekodra.h"

int main(int argc, char** argv) {
  std::string out;
  std::string err;
  const int code = vekodra::RunVekodra(argc, argv, &out, &err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}
