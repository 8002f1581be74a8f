// vantdb copy: a whole database into an empty one, from one engine to the other either way, or
// from one directory to another.
//
//   vantdb copy FROM TO
//   vantdb copy --from-database CONN TO
//   vantdb copy FROM --to-database CONN
//   vantdb copy --from-database CONN --to-database CONN
//
// FROM and TO are database directories (one holding "morvalen.pg" names a database on a server);
// --from-database and --to-database name a database on a server by its libpq connection string.
// The target must be made by `vantdb create` and be empty: no row in its six tables, no byte in
// its store files; anything else is refused before a byte is written. The rows of the six tables
// go through the engine's cursors, so any engine can be on either side; the store files
// ("texts.res", "private.res") are copied byte for byte, so every Offset, Size and Room means
// the same in the target. The target's tables (and, on a server, its store files) are written in
// one transaction: a failure leaves the target empty. Afterwards every table is counted on both
// sides and each store file compared; the exit code is 0 only when they are equal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vantdb {

// Runs "copy ..." (args are the operands; args[0] is "copy"). The connection strings are null
// when not given. Returns the exit code: 0 when everything was copied and found equal, 1 on any
// failure or difference, 2 for bad usage.
int RunCopyCommand(const std::vector<std::string>& args, const std::string* from_connection,
                   const std::string* to_connection, std::ostream& out, std::ostream& err);

}  // namespace vantdb
