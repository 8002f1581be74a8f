/*
 * Compiles scripts and checks the objects they produce, byte for byte against classic fixtures or
 * by loading them back. Refused scripts are checked for the line number and part of the message.
 * Further tests write compiled objects to disk and read the resource file again, or provoke a
 * failed write and look at what is left behind. The last test extends the table of kinds, which is
 * what CompileScript consults to turn a statement into an object.
 */
#include "tools/vantres/script_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/streams/collection_types.h"
#include "platform/streams/cp866.h"
#include "platform/streams/memory_stream.h"
#include "platform/streams/resource_file.h"
#include "platform/streams/string_collection.h"
#include "platform/streams/string_list.h"
#include "tests/tools/vantres/test_files.h"

namespace vantres {
namespace {

using namespace streams::literals;
using testing::CompileToBytes;
using testing::Fixture;
using testing::ReadFile;
using testing::ScratchDir;

TEST(ScriptCompiler, BuildsTheBytesOfTheClassicWriters) {
  std::string twenty = "collection stringlist {\n";
  for (int n = 1; n <= 20; ++n) twenty += std::to_string(n) + " \"k" + std::to_string(n) + "\"\n";
  twenty += "}\n";
  struct Case {
    std::string script;
    std::string expected;
  };
  const Case cases[] = {
      {"collection stringlist { 1 \"one\" 2 \"two\" 10 \"ten\" }", Fixture("str-list-maker.obj")},
      // Sixteen strings to a record, then a new one.
      {twenty, Fixture("str-list-maker20.obj")},
      {R"(collection stringcollection limit 10 delta 6 { "" "a:\\" "b:\\work\\" "c:\\dos\\" })",
       Fixture("strcol.col")},
      {"collection stringcollection delta 7 limit 3 {}", Fixture("emptycol.col")},
      {R"(collection stringcollection limit 4 delta 2 duplicates 0 { "a" "b" })",
       Fixture("string-collection.obj")},
      // The topic file of one entry: capacity 1, growth step 8, duplicates flag 0.
      {R"(collection stringcollection { "a:\\" })",
       std::string("\x33\x00\x01\x00\x01\x00\x08\x00\x03\x61\x3A\x5C\x00", 13)},
  };
  for (const Case& c : cases) {
    // An empty expected value would match an empty result and prove nothing.
    ASSERT_FALSE(c.expected.empty());
    EXPECT_EQ(CompileToBytes(c.script), c.expected) << c.script;
  }
}

// The texts of a compiled string collection, in stored order.
std::vector<std::string> CollectionItems(std::string_view script) {
  const std::string bytes = CompileToBytes(script);
  streams::MemoryStream in(streams::Borrowed{bytes});
  // Takes the type id off the stream first, as Load expects to start at the fields behind it.
  in.ReadU16();
  std::unique_ptr<streams::StringCollection> collection = streams::StringCollection::Load(in);
  // A text that no test expects turns a failed load into a readable mismatch instead of a null
  // access.
  if (collection == nullptr) return {"(did not load)"};
  return collection->items();
}

// Sorting compares stored bytes as unsigned values. The Cyrillic letter used here is byte 0xA1 in
// code page 866, 161 unsigned, and so follows the Latin letters; as a signed char it would be -95
// and come first. With duplicates 1 the second "b" is kept.
TEST(ScriptCompiler, KeepsTheWrittenOrderUnlessToldToSort) {
  using Items = std::vector<std::string>;
  EXPECT_EQ(CollectionItems(R"(collection stringcollection { "б" "b" "ab" "abc" "a" })"),
            (Items{std::string("б"_cp), "b", "ab", "abc", "a"}));
  // Unsigned bytes: Latin before Cyrillic, a prefix before the longer text.
  EXPECT_EQ(CollectionItems(R"(collection stringcollection sorted { "б" "b" "abc" "ab" "a" })"),
            (Items{"a", "ab", "abc", "b", std::string("б"_cp)}));
  EXPECT_EQ(CollectionItems(R"(collection stringcollection sorted duplicates 1 { "b" "a" "b" })"),
            (Items{"a", "b", "b"}));
}

TEST(ScriptCompiler, StoresCyrillicAndControlBytesAsCodePage866) {
  const std::string bytes =
      CompileToBytes("collection stringlist { 101 \"Подождите...\" 102 \"\\cЁж\\r\\n\" }");
  streams::MemoryStream in(streams::Borrowed{bytes});
  ASSERT_EQ(in.ReadU16(), 52);
  std::unique_ptr<streams::StringList> list = streams::StringList::Load(in);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Get(101), "Подождите..."_cp);
  // The script's \c becomes byte 3, the two Cyrillic letters become F0 and A6, and \r\n become the
  // two control bytes.
  EXPECT_EQ(list->Get(102),
            "\x03"
            "\xF0\xA6\r\n");
}

TEST(ScriptCompiler, RefusesWhatCannotBeStoredWithTheLineOfTheCause) {
  // A stored string has a single length byte, so 255 bytes is the most it can hold and this is one
  // too many.
  const std::string long_text = "\"" + std::string(256, 'x') + "\"";
  std::string cyrillic_255;
  for (int i = 0; i < 255; ++i) cyrillic_255 += "Ж";  // two UTF-8 bytes, one stored byte each
  std::string full_block = "resource \"S\" stringlist {\n";
  for (int n = 0; n < 300; ++n) {
    full_block += std::to_string(n) + " \"" + std::string(250, 'y') + "\"\n";
  }
  full_block += "}\n";
  std::string too_many = "collection stringcollection {\n";
  for (int n = 0; n <= 16380; ++n) too_many += "\"\"\n";
  too_many += "}\n";
  struct Case {
    std::string script;
    int line;
    std::string_view message_part;
  };
  const Case cases[] = {
      {"", 0, "holds no resource or collection"},
      {"# only a comment\n", 0, "holds no resource or collection"},
      {"resource \"S\" stringlist {\n 101 \"a\"\n 101 \"b\"\n}", 3,
       "number 101 is given twice (first on line 2)"},
      {"resource \"S\" stringlist {}\nresource \"S\" stringcollection {}", 2,
       "key \"S\" is given twice (first on line 1)"},
      {"resource \"\" stringlist {}", 1, "key cannot be empty"},
      {"resource \"" + std::string(256, 'k') + "\" stringlist {}", 1, "the key is 256 bytes"},
      {"resource \"S\" stringlist {\n 5 " + long_text + "\n}", 2, "string 5 is 256 bytes"},
      {"collection stringcollection {\n\n " + long_text + " }", 3, "the string is 256 bytes"},
      {"resource \"S\" stringlist { 65536 \"x\" }", 1, "65536 is outside 0..65535"},
      {"resource \"S\" stringlist { -1 \"x\" }", 1, "-1 is outside 0..65535"},
      {"resource \"S\" stringlist {\n 101\n}", 3, "expected the text of string 101, found the end"},
      {"resource \"S\" stringlist { \"x\" }", 1, "expected the string's number, found a string"},
      {"collection stringcollection { 5 }", 1, "expected a string, found number 5"},
      {"resource \"S\" menu {}", 1, "unknown kind \"menu\"; known: button, "},
      {"resource \"S\" stringlist", 1, "expected the block of numbered strings"},
      {"resource Strings stringlist {}", 1, "expected the resource's key (a string)"},
      {"collection stringcollection limit 1 limit 2 {}", 1, "option \"limit\" is given twice"},
      {"collection stringcollection\n sort {}", 2, "an option (limit, delta, duplicates, sorted)"},
      {"collection stringcollection duplicates 2 {}", 1, "duplicates 2 is outside 0..1"},
      {"collection stringcollection limit 1 {\n \"a\" \"b\" }", 1,
       "limit 1 is below the 2 strings"},
      {"collection stringcollection sorted {\n \"a\"\n \"a\" }", 3, "there already"},
      {"collection stringlist {}\ncollection stringlist {}", 2, "holds one object"},
      {"resource \"S\" stringlist {}\ncollection stringlist {}", 2,
       "cannot also hold a collection"},
      {"collection stringlist {}\nresource \"S\" stringlist {}", 2, "cannot also hold resources"},
      {"stringlist {}", 1, "expected \"resource\" or \"collection\""},
      {"collection stringcollection { \"" + cyrillic_255 + "Ж\" }", 1, "is 256 bytes"},
      {full_block, 263, "string 261: "},
      {too_many, 16382, "more than 16380 strings"},
  };
  for (const Case& c : cases) {
    CompiledScript compiled;
    const ScriptStatus status = CompileScript(c.script, ScriptKinds::Default(), &compiled);
    const std::string shown = c.script.substr(0, 80);
    ASSERT_FALSE(status.ok()) << shown;
    EXPECT_EQ(status.line(), c.line) << shown << " gave: " << status.message();
    EXPECT_NE(status.message().find(c.message_part), std::string::npos)
        << shown << " gave: " << status.message();
  }
  // The same 255 letters that fail above with one more are accepted here. They are 510 bytes of
  // UTF-8, which shows that the limit counts stored bytes.
  CompiledScript compiled;
  EXPECT_TRUE(CompileScript("collection stringcollection { \"" + cyrillic_255 + "\" }",
                            ScriptKinds::Default(), &compiled)
                  .ok());
}

TEST(ScriptCompiler, WritesAResourceFileWithEveryKeyInSortedOrder) {
  ScratchDir dir;
  const std::string path = (dir / "Morvalen.stl").string();
  CompiledScript compiled;
  ASSERT_TRUE(CompileScript(R"(
      resource "Strings" stringlist { 101 "Подождите..." 206 "Нет файла" }
      resource "Пути" stringcollection { "a:\\" }
      resource "Di" stringcollection sorted { "b" "a" }
  )",
                            ScriptKinds::Default(), &compiled)
                  .ok());
  ASSERT_TRUE(WriteCompiled(compiled, path).ok());
  // The content is first written to a neighbouring file with this suffix, which must be gone once
  // it has taken the target's place.
  EXPECT_FALSE(std::filesystem::exists(path + ".vantres-new"));

  streams::TypeRegistry registry;
  ASSERT_TRUE(streams::RegisterCollectionTypes(registry).ok());
  streams::Status status;
  std::unique_ptr<streams::ResourceFile> file =
      streams::ResourceFile::OpenFile(path, streams::FileMode::kRead, &status);
  ASSERT_NE(file, nullptr) << status.ToString();
  // GetAs builds objects by their stored type id, so the registry must be in place before the
  // first one is fetched.
  file->stream().set_registry(registry);
  std::vector<std::string> keys;
  for (const streams::ResourceEntry& entry : file->Keys()) keys.push_back(entry.key);
  // The keys come back in byte order, whatever their order in the script: D before S, and the
  // Cyrillic key last, as its code page 866 bytes lie above the Latin ones.
  EXPECT_EQ(keys, (std::vector<std::string>{"Di", "Strings", std::string("Пути"_cp)}));
  std::unique_ptr<streams::StringList> strings = file->GetAs<streams::StringList>("Strings");
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->Get(206), "Нет файла"_cp);
  // A number the list does not hold gives an empty text, not an error.
  EXPECT_EQ(strings->Get(207), "");
}

TEST(ScriptCompiler, AFailedWriteLeavesTheTargetAsItWas) {
  ScratchDir dir;
  CompiledScript compiled;
  ASSERT_TRUE(
      CompileScript("collection stringlist { 1 \"x\" }", ScriptKinds::Default(), &compiled).ok());
  // A directory in the way: the new file is written, but cannot take the directory's place.
  const std::filesystem::path target = dir / "taken";
  std::filesystem::create_directory(target);
  // The file inside shows afterwards that the directory was neither removed nor replaced.
  testing::WriteFile(target / "inside", "kept");
  EXPECT_FALSE(WriteCompiled(compiled, target.string()).ok());
  EXPECT_EQ(ReadFile(target / "inside"), "kept");
  // A failed replacement has to clear away the new file as well, or it would stay beside the
  // target.
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".vantres-new"));
  // No directory to write into at all.
  const streams::Status status = WriteCompiled(compiled, (dir / "no" / "such.col").string());
  EXPECT_EQ(status.code(), streams::StatusCode::kIoError);
}

TEST(ScriptKinds, TakesFurtherKindsButNoNameTwice) {
  ScriptKinds kinds;
  ASSERT_TRUE(AddBuiltInKinds(kinds).ok());
  // The refused second call leaves the table usable: the same table takes one more kind and
  // compiles a script below.
  EXPECT_EQ(AddBuiltInKinds(kinds).code(), streams::StatusCode::kDuplicateType);
  // A kind of its own: a string collection of one item given as a word.
  ASSERT_TRUE(kinds
                  .Add("single",
                       [](ValueCursor& statement, std::unique_ptr<streams::Streamable>* out) {
                         std::string word;
                         // A kind reads its own part of the statement from the cursor, so it need
                         // not use a braced block. A failed status is passed on unchanged, and the
                         // object is handed over through `out` only after the word was read.
                         ScriptStatus status = statement.TakeWord(&word, "a word");
                         if (!status.ok()) return status;
                         auto collection = std::make_unique<streams::StringCollection>();
                         collection->AppendLoaded(std::move(word));
                         *out = std::move(collection);
                         return ScriptStatus::Ok();
                       })
                  .ok());
  CompiledScript compiled;
  ASSERT_TRUE(CompileScript("resource \"A\" single hello", kinds, &compiled).ok());
  // Exactly one object is expected before the first is accessed; type 51 shows that the added
  // function built it.
  ASSERT_EQ(compiled.objects.size(), 1u);
  EXPECT_EQ(compiled.objects[0].key, "A");
  EXPECT_EQ(compiled.objects[0].object->TypeId(), 51);
}

}  // namespace
}  // namespace vantres
