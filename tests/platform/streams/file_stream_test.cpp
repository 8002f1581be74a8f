/*
 * Tests the buffered file stream on real files: reading, writing, seeking, open modes and errors.
 * Small buffer sizes make short data cross buffer boundaries. Errors are kept in the stream's
 * status, and reads after a failure return zero, so tests call first and look at the status
 * afterwards.
 */
#include "platform/streams/file_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's
    // directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("vantaro-file-stream-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(FileStreamTest, WritesAndReadsAcrossBufferBoundaries) {
  const std::string path = PathOf("data.bin");
  std::string expected;
  // Because 7 is odd, the pattern runs through 256 different byte values before it repeats, so a
  // misplaced buffer shows up.
  for (int i = 0; i < 1000; ++i) expected.push_back(static_cast<char>(i * 7));
  {
    FileStream out(path, FileMode::kCreate, /*buffer_size=*/16);
    ASSERT_TRUE(out.ok()) << out.status().ToString();
    for (char c : expected) out.WriteU8(static_cast<std::uint8_t>(c));
    // The size must include bytes that are still in the buffer: 1000 is 62 full buffers of 16 and
    // 8 bytes more.
    EXPECT_EQ(out.Size(), 1000u);
    ASSERT_TRUE(out.Close().ok());
  }
  FileStream in(path, FileMode::kRead, /*buffer_size=*/16);
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.Size(), 1000u);
  EXPECT_EQ(in.ReadBytes(999), expected.substr(0, 999));
  in.Seek(10);
  EXPECT_EQ(in.ReadU8(), static_cast<std::uint8_t>(expected[10]));
  in.Seek(998);
  // The two last bytes are read as a little-endian number, the first one being the low byte.
  EXPECT_EQ(in.ReadU16(),
            static_cast<std::uint16_t>(static_cast<std::uint8_t>(expected[998]) |
                                       static_cast<std::uint8_t>(expected[999]) << 8));
  // The position is now at the end, so the read gives 0 and sets kTruncated.
  EXPECT_EQ(in.ReadU8(), 0);
  EXPECT_EQ(in.status().code(), StatusCode::kTruncated);
}

TEST_F(FileStreamTest, ReadsSeeBytesWrittenBeforeThemInTheSameStream) {
  FileStream file(PathOf("mixed.bin"), FileMode::kCreate, /*buffer_size=*/8);
  file.WriteBytes("0123456789");
  // Ten bytes were written through a buffer of 8, so reads have to join data already on disk with
  // data still pending.
  file.Seek(2);
  EXPECT_EQ(file.ReadBytes(3), "234");
  file.WriteBytes("ab");  // overwrites 5 and 6
  file.Seek(0);
  EXPECT_EQ(file.ReadBytes(10), "01234ab789");
  file.Seek(10);
  // Writing at the end position extends the file from 10 to 12 bytes.
  file.WriteBytes("XY");
  EXPECT_EQ(file.Size(), 12u);
  file.Seek(8);
  EXPECT_EQ(file.ReadBytes(4), "89XY");
  EXPECT_TRUE(file.Close().ok()) << file.status().ToString();
}

TEST_F(FileStreamTest, MissingFileIsAnIoErrorWithErrno) {
  FileStream in(PathOf("missing.bin"), FileMode::kRead);
  EXPECT_FALSE(in.is_open());
  EXPECT_EQ(in.status().code(), StatusCode::kIoError);
  // The system's error number is kept next to the general code, so a caller can tell a missing
  // file from other failures.
  EXPECT_EQ(in.status().error_number(), ENOENT);
  EXPECT_NE(in.status().message().find("missing.bin"), std::string::npos);
  EXPECT_EQ(in.ReadU16(), 0);
}

TEST_F(FileStreamTest, WriteToAFileOpenForReadingFails) {
  const std::string path = PathOf("ro.bin");
  { FileStream(path, FileMode::kCreate).WriteBytes("abc"); }
  FileStream in(path, FileMode::kRead);
  in.WriteBytes("x");
  EXPECT_EQ(in.status().code(), StatusCode::kInvalidArgument);
  // A second stream is needed because the first one is now in the error state.
  FileStream again(path, FileMode::kRead);
  EXPECT_EQ(again.ReadBytes(3), "abc");
}

TEST_F(FileStreamTest, CreateEmptiesAnExistingFileAndReadWriteKeepsIt) {
  const std::string path = PathOf("f.bin");
  { FileStream(path, FileMode::kCreate).WriteBytes("abcdef"); }
  {
    FileStream keep(path, FileMode::kReadWrite);
    EXPECT_EQ(keep.Size(), 6u);
    // The stream starts at position 0 even when it keeps the content, so appending needs a seek to
    // the end.
    keep.Seek(6);
    keep.WriteBytes("g");
  }
  { EXPECT_EQ(FileStream(path, FileMode::kRead).ReadBytes(7), "abcdefg"); }
  FileStream fresh(path, FileMode::kCreate);
  EXPECT_EQ(fresh.Size(), 0u);
}

// On Linux, opening a directory for reading succeeds by itself, so the refusal takes an extra
// check, and it has to show before the first read.
TEST_F(FileStreamTest, DirectoryIsRefused) {
  FileStream in(dir_.string(), FileMode::kRead);
  EXPECT_EQ(in.status().code(), StatusCode::kIoError);
}

}  // namespace
}  // namespace streams
