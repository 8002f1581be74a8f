// `vantres help SOURCE -o FILE`: the help compiler. It turns a help source (UTF-8 text of topics,
// paragraphs and cross references; the format is in README.md, "Help source format") into a
// help file (platform/ui/help_file.h) that the help window reads.
//
// Compiling does no I/O, so a table of sources tests it and a fuzzer can drive it; errors name
// the source line, as the resource compiler's do.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams/status.h"
#include "platform/ui/help_file.h"
#include "tools/vantres/script_syntax.h"

namespace vantres {

// Compiles a whole help source into *out, which should be empty. Topic names are resolved to
// their numbers once every topic is read, so a reference may name a topic further down. On
// error *out is unspecified.
ScriptStatus CompileHelp(std::string_view utf8, ui::HelpFileWriter* out);

// Writes the help file at `path` through a temporary file beside it, so that a failure leaves
// an existing file as it was.
streams::Status WriteHelpFile(const ui::HelpFileWriter& help, const std::string& path);

// The `help` command: compiles the source at `source_path` into the help file `output_path`.
// Returns the exit code of vantres.h; messages go to `err`.
int RunHelpCommand(const std::string& source_path, const std::string& output_path,
                   std::ostream& err);

}  // namespace vantres
