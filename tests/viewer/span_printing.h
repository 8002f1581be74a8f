// Readable spans in test failures.
#pragma once

#include <ostream>

#include "viewer/link_index.h"

namespace viewer {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinkSpan; inline lets several test sources include it.
inline void PrintTo(const LinkSpan& s, std::ostream* os) {
  *os << "{line " << s.line << ", " << s.start_column << ".." << s.end_column << ", '" << s.target
      << "', key " << s.key << "}";
}

inline void PrintTo(const FoundSpan& s, std::ostream* os) {
  *os << "{line " << s.line << ", " << s.start_column << ".." << s.end_column << ", key " << s.key
      << "}";
}

}  // namespace viewer
