// The printer "LPT1". VANTARO_PRINTER holds either a command that receives the text on its
// standard input (default "lp"; words separated by blanks, run directly, never through a shell)
// or a device path under /dev written raw. A print job is Begin, Write..., End.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace os {

class Printer {
 public:
  Printer();  // reads VANTARO_PRINTER
  explicit Printer(std::string target);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // True when the command can be run or the device opened for writing.
  bool IsReady() const;

  // Starts a job. False (with error()) when the printer can not be reached.
  bool Begin();
  // Writes bytes as they are (the caller converts the charset). False on a failed write.
  bool Write(std::string_view bytes);
  // Ends the job: closes the device, or closes the command's input and waits for it.
  bool End();

  const std::string& error() const { return error_; }
  const std::string& target() const { return target_; }

 private:
  bool IsDevice() const;
  std::vector<std::string> CommandWords() const;

  std::string target_;
  std::string error_;
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace os
