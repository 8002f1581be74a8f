#include "common/file_lookup.h"

#include <gtest/gtest.h>

#include "tests/common/scratch_dir.h"

namespace common {
namespace {

using test_support::ScratchDir;
using test_support::WriteFileBytes;

TEST(FindFileIgnoringCase, PrefersTheExactNameThenAnyCaseThenTheNameAsGiven) {
  ScratchDir dir;
  WriteFileBytes(dir / "FileCol.col", "");
  WriteFileBytes(dir / "NAMECOL.COL", "");
  WriteFileBytes(dir / "namecol.Col", "");
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"FileCol.col", "FileCol.col"},
      {"filecol.col", "FileCol.col"},
      {"FILECOL.COL", "FileCol.col"},
      {"NameCol.col", "NAMECOL.COL"},  // two candidates: the first in byte order
      {"namecol.Col", "namecol.Col"},  // the exact name wins
      {"Back.bin", "Back.bin"},        // nothing matches: unchanged
      {"FileCol.co", "FileCol.co"},    // a prefix is not a match
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(FindFileIgnoringCase(dir / c.asked), dir / c.found);
  }
}

TEST(FindFileIgnoringCase, LeavesPathsInMissingDirectoriesAlone) {
  ScratchDir dir;
  EXPECT_EQ(FindFileIgnoringCase(dir / "absent" / "x.col"), dir / "absent" / "x.col");
}

}  // namespace
}  // namespace common
