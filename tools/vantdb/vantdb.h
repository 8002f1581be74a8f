// The database tool: creates an empty database, checks a database's schema, exports and imports
// the cards of "carts" as tab-separated text (card_exchange.h), stores article texts
// (texts_commands.h) and brings over the Paradox tables of an existing database
// (paradox_import.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantdb {

// Runs one command line (without the program name). Normal output goes to `out`, messages about
// failures to `err`. The line is read as every program of the system reads its own
// (platform/os/command_line.h). Returns the exit code: 0 on success, 1 on any failure, 2 for bad
// usage.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vantdb
