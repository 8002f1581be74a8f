// Which server holds the database of a directory, and connection strings fit to be shown.
// Private to tables/ (and the tools that make databases on a server).
#pragma once

#include <string>
#include <string_view>

#include "tables/result_codes.h"

namespace tables {

// The libpq connection string of the database of `directory`: VANTARO_DATABASE when set, else
// the one line of `directory`/morvalen.pg that is neither blank nor a comment ('#' first), with
// the blanks around it taken off. *conninfo is empty when neither names one (the database is a
// file). kBadServerSetting when the file cannot be read, holds no connection string or more
// than one line of them, the string is not one libpq can read, or it holds a password (which
// belongs in ~/.pgpass, a service file or PGPASSWORD, never in our files); *detail says which.
ResultCode FindServerSetting(const std::string& directory, std::string* conninfo,
                             std::string* detail);

// A connection string fit for a message: its settings as keyword=value pairs, with the value of
// `password` replaced by "***" (a URI's password too); "(unreadable connection string)" when
// libpq cannot read it.
std::string ShownConnection(std::string_view conninfo);

// Whether `conninfo` gives a password of its own.
bool HoldsPassword(std::string_view conninfo);

// Whether `conninfo` (readable) gives a password.
bool HoldsPassword(std::string_view conninfo);

// Whether libpq can read `conninfo`; *problem (when given) gets its complaint, which never holds
// a password.
bool ReadableConnection(std::string_view conninfo, std::string* problem = nullptr);

}  // namespace tables
