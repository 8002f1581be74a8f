// backbin: compiles a desktop picture source into the 3680-byte "Back.bin".
#include <cstdio>
#include <string>

#include "tools/backbin/backbin.h"

int main(int argc, char** argv) {
  std::string out;
  std::string err;
  const int code = backbin::RunBackbin(argc, argv, &out, &err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}
