/*
 * Tests the resource file, a container that stores objects under text keys. A header points to an
 * index and a trailer; the index gives position and size of each record. Puts append records,
 * while the index and trailer are written by Flush, Close or the destructor. One 48-byte image
 * serves throughout: as the expected output of writing, as input for reading, and as the base for
 * damaged and shortened variants.
 */
#include "platform/streams/resource_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/streams/collection_types.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"
#include "platform/streams/string_list_maker.h"
#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

using testing::Hex;
using testing::ReadFixture;

// A collection of "x": 33 00, count 1, limit 8, delta 8, "x", no duplicates. 11 bytes.
const std::string kRecordX = Hex("33 00 01 00 08 00 08 00 01 78 00");

// A resource image holding kRecordX under "A", as a classic writer lays it out.
const std::string kImageA =
    Hex("46 42 50 52 28 00 00 00 17 00 00 00"                 // FBPR, trailer at 40, index at 23
        "33 00 01 00 08 00 08 00 01 78 00"                    // the record at 12
        "01 00 08 00 08 00 0C 00 00 00 0B 00 00 00 01 41 00"  // index
        "46 42 42 4C 30 00 00 00");                           // FBBL, image size 48

class ResourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterCollectionTypes(registry_).ok());
    dir_ = std::filesystem::temp_directory_path() /
           ("vantaro-resource-file-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The registry is set before the stream is moved into the file. The file is returned even when
  // Open fails, so a test can check how a failed file answers later calls.
  std::unique_ptr<ResourceFile> OpenBytes(const std::string& bytes, Status* status) {
    auto stream = std::make_unique<MemoryStream>(bytes);
    stream->set_registry(registry_);
    auto file = std::make_unique<ResourceFile>(std::move(stream));
    *status = file->Open();
    return file;
  }

  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  // Reads the disk directly and not through ResourceFile, which shows what has really been written
  // at that moment.
  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TypeRegistry registry_;
  std::filesystem::path dir_;
};

TEST_F(ResourceFileTest, NewFileHasTheClassicLayout) {
  auto stream = std::make_unique<MemoryStream>();
  // This pointer stays valid after the move because the file keeps the stream alive until the end
  // of the test.
  MemoryStream* bytes = stream.get();
  ResourceFile file(std::move(stream));
  ASSERT_TRUE(file.Create().ok());
  // A collection made with default arguments must have limit 8 and delta 8, or the record would
  // differ from the image.
  StringCollection x;
  (void)x.Insert(std::string("x"));
  ASSERT_TRUE(file.Put("A", x).ok());
  // Without the flush, the index and the trailer would be missing from the bytes compared below.
  ASSERT_TRUE(file.Flush().ok());
  EXPECT_EQ(bytes->data(), kImageA);
}

TEST_F(ResourceFileTest, ReadsKeysAndObjectsOfAClassicImage) {
  Status status;
  auto file = OpenBytes(kImageA, &status);
  ASSERT_TRUE(status.ok()) << status.ToString();
  const auto keys = file->Keys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, "A");
  // The type id is taken from the first two bytes of the record, 33 00, since the index entry
  // holds only position, size and key.
  EXPECT_EQ(keys[0].type_id, 51);
  EXPECT_EQ(keys[0].size, 11u);
  auto strings = file->GetAs<StringCollection>("A", &status);
  ASSERT_NE(strings, nullptr) << status.ToString();
  EXPECT_EQ(strings->items(), std::vector<std::string>{"x"});
  std::string raw;
  ASSERT_TRUE(file->ReadRaw("A", &raw).ok());
  EXPECT_EQ(raw, kRecordX);
}

TEST_F(ResourceFileTest, FindsTheImageAfterOtherBlocks) {
  // An "FBxx" block of 5 bytes, then the image: positions stay relative to the image.
  const std::string bytes = Hex("46 42 48 46 05 00 00 00 01 02 03 04 05") + kImageA;
  Status status;
  auto file = OpenBytes(bytes, &status);
  ASSERT_TRUE(status.ok()) << status.ToString();
  // The skipped block takes 4 bytes of signature, 4 of length and 5 of data, which makes 13. The
  // record at 12 in the index is therefore found at 25 in the stream.
  EXPECT_EQ(file->base_position(), 13u);
  EXPECT_NE(file->Get("A", &status), nullptr) << status.ToString();
}

TEST_F(ResourceFileTest, MissingKeyIsNotFoundAndAnUnknownTypeLeavesTheFileUsable) {
  StringListMaker strings;
  ASSERT_TRUE(strings.Put(1, "one").ok());
  auto stream = std::make_unique<MemoryStream>();
  stream->set_registry(registry_);
  ResourceFile file(std::move(stream));
  ASSERT_TRUE(file.Create().ok());
  // PutRaw stores the bytes without looking up their type, so an unknown type only fails when Get
  // has to build an object.
  ASSERT_TRUE(file.PutRaw("Odd", Hex("39 30 01 02")).ok());  // type 12345, not registered
  ASSERT_TRUE(file.Put("Strings", strings).ok());

  Status status;
  EXPECT_EQ(file.Get("Nothing", &status), nullptr);
  EXPECT_EQ(status.code(), StatusCode::kNotFound);
  EXPECT_EQ(file.Get("Odd", &status), nullptr);
  EXPECT_EQ(status.code(), StatusCode::kUnknownType);
  // The object was stored by a StringListMaker and is read back as a StringList, so both must use
  // the same type id.
  auto list = file.GetAs<StringList>("Strings", &status);
  ASSERT_NE(list, nullptr) << status.ToString();
  EXPECT_EQ(list->Get(1), "one");
  EXPECT_EQ(file.GetAs<StringCollection>("Strings", &status), nullptr);
  EXPECT_EQ(status.code(), StatusCode::kWrongType);
  // Failures of single calls are reported through the `status` argument only; the file's own
  // status stays good, or one bad record would block the others.
  EXPECT_TRUE(file.status().ok());
}

TEST_F(ResourceFileTest, KeysAreInByteOrderAndPutReplacesAnEntry) {
  const std::string path = PathOf("keys.res");
  Status status;
  {
    auto file = ResourceFile::CreateFile(path, &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    // The key "\x80" has to sort last, which needs a comparison of unsigned bytes; as a signed
    // char it would be negative and come first.
    for (const char* key : {"b", "\x80", "B", "a", "ab"}) {
      ASSERT_TRUE(file->PutRaw(key, Hex("32 00 00 00 00 00 00 00")).ok());
    }
    // The second put under "b" replaces the index entry, so the key list stays at five and ReadRaw
    // returns the new record.
    ASSERT_TRUE(file->PutRaw("b", kRecordX).ok());
    ASSERT_TRUE(file->Close().ok());
  }
  auto file = ResourceFile::OpenFile(path, FileMode::kRead, &status);
  ASSERT_NE(file, nullptr) << status.ToString();
  std::vector<std::string> keys;
  for (const auto& entry : file->Keys()) keys.push_back(entry.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "ab", "b", "\x80"}));
  std::string raw;
  ASSERT_TRUE(file->ReadRaw("b", &raw).ok());
  EXPECT_EQ(raw, kRecordX);
}

TEST_F(ResourceFileTest, ChangesToAnExistingFileKeepItsOldRecordsAndLandAfterTheImage) {
  const std::string path = PathOf("grow.res");
  { std::ofstream(path, std::ios::binary) << kImageA; }
  Status status;
  {
    auto file = ResourceFile::OpenFile(path, FileMode::kReadWrite, &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    // The new record goes to position 48, right behind the old image, and overwrites neither the
    // old index nor the trailer. The old header stays valid until the flush.
    ASSERT_TRUE(file->PutRaw("B", Hex("32 00 00 00 00 00 01 00")).ok());
    // Until the flush, the file on disk is the old image followed by the new record.
    EXPECT_EQ(FileBytes(path).substr(0, kImageA.size()), kImageA);
    ASSERT_TRUE(file->Close().ok());
  }
  const std::string bytes = FileBytes(path);
  // The old record keeps its place at 12 after the flush too; records are not moved or packed.
  EXPECT_EQ(bytes.substr(12, 11), kRecordX);
  auto file = ResourceFile::OpenFile(path, FileMode::kRead, &status);
  ASSERT_NE(file, nullptr) << status.ToString();
  // OpenFile takes no registry, so it is set afterwards and before the first Get.
  file->set_registry(registry_);
  const auto keys = file->Keys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].key, "B");
  EXPECT_EQ(keys[1].position, kImageA.size());
  EXPECT_EQ(keys[1].type_id, 50);
  EXPECT_NE(file->Get("A", &status), nullptr) << status.ToString();
}

TEST_F(ResourceFileTest, RefusedWriteLeavesTheFileReadable) {
  const std::string path = PathOf("ro.res");
  { std::ofstream(path, std::ios::binary) << kImageA; }
  Status status;
  auto file = ResourceFile::OpenFile(path, FileMode::kRead, &status);
  ASSERT_NE(file, nullptr) << status.ToString();
  file->set_registry(registry_);
  EXPECT_FALSE(file->PutRaw("B", kRecordX).ok());
  // The refusal must not stick to the file, or the Get that follows would fail too.
  EXPECT_TRUE(file->status().ok());
  EXPECT_NE(file->Get("A", &status), nullptr) << status.ToString();
  EXPECT_FALSE(file->Contains("B"));
  // The refused put leaves nothing to save, so Close must not try to write an index into a file
  // open for reading.
  EXPECT_EQ(file->Close().code(), StatusCode::kOk);
  EXPECT_EQ(FileBytes(path), kImageA);
}

TEST_F(ResourceFileTest, DestructorWritesTheIndexOfAFileNotClosed) {
  const std::string path = PathOf("forgotten.res");
  {
    Status status;
    auto file = ResourceFile::CreateFile(path, &status);
    ASSERT_NE(file, nullptr) << status.ToString();
    StringCollection x;
    (void)x.Insert(std::string("x"));
    // The block ends without Close, which leaves index and trailer to the destructor. An error at
    // that point could not be reported, so callers who need to know should use Close.
    ASSERT_TRUE(file->Put("A", x).ok());
  }
  EXPECT_EQ(FileBytes(path), kImageA);
}

TEST_F(ResourceFileTest, RemoveTakesTheKeyOutOfTheIndex) {
  Status status;
  auto file = OpenBytes(kImageA, &status);
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(file->Remove("A").ok());
  // A key can be removed once; the second call finds no entry and says so.
  EXPECT_EQ(file->Remove("A").code(), StatusCode::kNotFound);
  EXPECT_EQ(file->count(), 0u);
}

// One change to the image. Offsets follow its layout: header 0 to 11, record 12 to 22, index 23 to
// 39, trailer 40 to 47.
struct DamagedCase {
  const char* name;
  std::size_t offset;  // where to put `bytes` into kImageA
  std::string bytes;
  const char* message_part;
};

TEST_F(ResourceFileTest, DamagedHeaderIndexOrTrailerFailsWithAClearText) {
  // Each value breaks one bound. The index at 0x29 = 41 lies after the trailer at 40, and the
  // entry position 16 plus size 11 gives 27, past the resources' end at 23. The size FF FF FF FF
  // tests overflow: added to position 12 in 32 bits it wraps to 11, which would look valid.
  const DamagedCase cases[] = {
      {"not an FB file", 0, "MZ", "not a resource file"},
      {"trailer offset past the end", 4, Hex("50 00 00 00"), "damaged header"},
      {"index after the trailer", 8, Hex("29 00 00 00"), "damaged header"},
      {"index inside the header", 8, Hex("04 00 00 00"), "damaged header"},
      {"trailer signature", 40, "FBXX", "damaged trailer"},
      {"trailer size", 44, Hex("31 00 00 00"), "damaged trailer"},
      {"index count larger than the index", 23, Hex("09 00"), "damaged index"},
      {"entry past the resources", 29, Hex("10 00 00 00"), "damaged index"},
      {"entry size past the resources", 33, Hex("FF FF FF FF"), "damaged index"},
      {"key longer than the index", 37, Hex("30"), "damaged index"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = kImageA;
    // The replaced part has the same length as the new bytes, so the offsets of everything else
    // stay right.
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    Status status;
    auto file = OpenBytes(bytes, &status);
    EXPECT_EQ(status.code(), StatusCode::kCorrupt) << status.ToString();
    EXPECT_NE(status.message().find(c.message_part), std::string::npos) << status.ToString();
    // A file that failed to open must answer Get with null and an error, without using the damaged
    // index.
    EXPECT_EQ(file->Get("A", &status), nullptr);
    EXPECT_FALSE(status.ok());
  }
}

TEST_F(ResourceFileTest, EveryTruncationFailsToOpen) {
  // Covers lengths 0 to 47. The trailer is at the very end, so losing even one byte has to be
  // noticed.
  for (std::size_t size = 0; size < kImageA.size(); ++size) {
    SCOPED_TRACE(size);
    Status status;
    OpenBytes(kImageA.substr(0, size), &status);
    EXPECT_FALSE(status.ok());
  }
}

TEST_F(ResourceFileTest, BlockRunningPastTheEndFailsInsteadOfLooping) {
  Status status;
  // The block length is the largest 32-bit value: added to the 8 header bytes in 32 bits it would
  // wrap to 7, inside the data again.
  OpenBytes(Hex("46 42 48 46 FF FF FF FF 00"), &status);
  EXPECT_EQ(status.code(), StatusCode::kCorrupt);
  // Two empty blocks fill the 16 bytes. The search must still advance by the 8 header bytes each
  // time, then fail at the end because no image was found.
  OpenBytes(Hex("46 42 48 46 00 00 00 00 46 42 48 46 00 00 00 00"), &status);
  EXPECT_EQ(status.code(), StatusCode::kCorrupt);
}

}  // namespace
}  // namespace streams
