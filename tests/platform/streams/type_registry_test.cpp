/*
 * Checks how objects travel through a stream by way of a type registry. WriteObject puts a 16-bit
 * type id before the fields that Store writes; ReadObject reads the id, finds the loader
 * registered for it and lets that read the fields. Two small types serve as cargo, one with a
 * plain number and one that nests another object. The registry has to be filled and attached to
 * the stream before an object can be read, and failures show as a null pointer plus a status on
 * the stream.
 */
#include "platform/streams/type_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/streams/memory_stream.h"
#include "platform/streams/stream.h"
#include "tests/platform/streams/test_util.h"

namespace streams {
namespace {

using testing::Hex;

// A small type with one field, to see records go through the registry.
class Counter : public Streamable {
 public:
  // In hex 700 is 02BC, which is why records of this type start with BC 02 in the tests below.
  static constexpr std::uint16_t kTypeId = 700;
  explicit Counter(std::uint32_t value) : value_(value) {}
  // The read is not checked here: on short data ReadU32 gives 0 and marks the stream, and
  // ReadObject then returns null instead of the object.
  static std::unique_ptr<Counter> Load(Stream& stream) {
    return std::make_unique<Counter>(stream.ReadU32());
  }
  std::uint16_t TypeId() const override { return kTypeId; }
  void Store(Stream& stream) const override { stream.WriteU32(value_); }
  std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_;
};

// A type whose loader reads a nested object, to build deep chains.
class Box : public Streamable {
 public:
  static constexpr std::uint16_t kTypeId = 701;
  // Recurses through ReadObject, which calls this loader again for a nested box. The chain ends at
  // type id 0, which leaves the pointer null, or at a stream error.
  static std::unique_ptr<Box> Load(Stream& stream) {
    auto box = std::make_unique<Box>();
    box->inner = stream.ReadObject();
    return box;
  }
  std::uint16_t TypeId() const override { return kTypeId; }
  // A null pointer is written as type id 0, so an empty box is its own id followed by 00 00.
  void Store(Stream& stream) const override { stream.WriteObject(inner.get()); }
  std::unique_ptr<Streamable> inner;
};

TEST(TypeRegistry, RefusesADuplicateIdAndKeepsTheFirstEntry) {
  TypeRegistry registry;
  ASSERT_TRUE(registry.Register<Counter>(Counter::kTypeId, "counter").ok());
  // Another type under the same id must not replace the first. The message names the holder of the
  // id, so the clash can be traced.
  const Status again = registry.Register<Box>(Counter::kTypeId, "box");
  EXPECT_EQ(again.code(), StatusCode::kDuplicateType);
  EXPECT_NE(again.message().find("counter"), std::string::npos) << again.message();
  EXPECT_EQ(registry.NameOf(Counter::kTypeId), "counter");
}

TEST(TypeRegistry, RefusesIdZeroAndAnEmptyLoader) {
  TypeRegistry registry;
  // Id 0 is taken: in a stream it stands for an absent object.
  EXPECT_EQ(registry.Register<Counter>(0, "zero").code(), StatusCode::kInvalidArgument);
  EXPECT_EQ(registry.Register(5, "empty", nullptr).code(), StatusCode::kInvalidArgument);
  EXPECT_TRUE(registry.Ids().empty());
}

TEST(TypeRegistry, ObjectRecordIsTypeIdThenFields) {
  TypeRegistry registry;
  ASSERT_TRUE(registry.Register<Counter>(Counter::kTypeId, "counter").ok());
  MemoryStream out;
  out.set_registry(registry);
  Counter counter(0x01020304);
  out.WriteObject(counter);
  out.WriteObject(nullptr);
  EXPECT_EQ(out.data(), Hex("BC 02 04 03 02 01 00 00"));

  out.Seek(0);
  auto loaded = out.ReadObjectAs<Counter>();
  ASSERT_NE(loaded, nullptr) << out.status().ToString();
  EXPECT_EQ(loaded->value(), 0x01020304u);
  EXPECT_EQ(out.ReadObject(), nullptr);
  EXPECT_TRUE(out.ok()) << "type id 0 is an absent object, not an error";
}

TEST(TypeRegistry, UnregisteredIdGivesNoObjectAndAnUnknownTypeStatus) {
  TypeRegistry registry;
  const std::string bytes = Hex("BC 02 04 03 02 01");
  MemoryStream in(Borrowed{bytes});
  in.set_registry(registry);
  EXPECT_EQ(in.ReadObject(), nullptr);
  EXPECT_EQ(in.status().code(), StatusCode::kUnknownType);
  // The message gives the id in decimal, 700 for the bytes BC 02.
  EXPECT_NE(in.status().message().find("700"), std::string::npos) << in.status().message();
}

TEST(TypeRegistry, TruncatedRecordGivesNoPartialObject) {
  TypeRegistry registry;
  ASSERT_TRUE(registry.Register<Counter>(Counter::kTypeId, "counter").ok());
  // The id is whole, but two of the four value bytes are missing.
  const std::string bytes = Hex("BC 02 04 03");
  MemoryStream in(Borrowed{bytes});
  in.set_registry(registry);
  EXPECT_EQ(in.ReadObject(), nullptr);
  EXPECT_EQ(in.status().code(), StatusCode::kTruncated);
}

TEST(TypeRegistry, ReadObjectAsRefusesAnotherType) {
  TypeRegistry registry;
  ASSERT_TRUE(registry.Register<Counter>(Counter::kTypeId, "counter").ok());
  ASSERT_TRUE(registry.Register<Box>(Box::kTypeId, "box").ok());
  // A valid record of an empty box. Both types are registered, so the mismatch with the requested
  // type is what fails.
  const std::string bytes = Hex("BD 02 00 00");
  MemoryStream in(Borrowed{bytes});
  in.set_registry(registry);
  EXPECT_EQ(in.ReadObjectAs<Counter>(), nullptr);
  EXPECT_EQ(in.status().code(), StatusCode::kWrongType);
}

TEST(TypeRegistry, DeeplyNestedRecordsFailInsteadOfExhaustingTheStack) {
  TypeRegistry registry;
  ASSERT_TRUE(registry.Register<Box>(Box::kTypeId, "box").ok());
  std::string bytes;
  // The chain has no closing 00 00. Reading on to the end of the data would give kTruncated, so
  // kCorrupt shows that the depth limit stopped it first.
  for (int i = 0; i < 100000; ++i) bytes += Hex("BD 02");
  MemoryStream in(Borrowed{bytes});
  in.set_registry(registry);
  EXPECT_EQ(in.ReadObject(), nullptr);
  EXPECT_EQ(in.status().code(), StatusCode::kCorrupt);

  // Nesting within the limit loads.
  std::string shallow;
  // Exactly the permitted number of boxes, closed by an absent object, so the limit itself still
  // loads.
  for (int i = 0; i < Stream::kMaxObjectDepth; ++i) shallow += Hex("BD 02");
  shallow += Hex("00 00");
  MemoryStream ok_in(Borrowed{shallow});
  ok_in.set_registry(registry);
  EXPECT_NE(ok_in.ReadObject(), nullptr) << ok_in.status().ToString();
}

TEST(Stream, UserContextIsRestoredAfterANestedScope) {
  MemoryStream stream;
  int outer = 1;
  int inner = 2;
  stream.set_user_context(&outer);
  {
    // The braces matter: the outer pointer comes back when this object is destroyed at the end of
    // the block.
    ScopedUserContext scope(stream, &inner);
    EXPECT_EQ(stream.user_context(), &inner);
  }
  EXPECT_EQ(stream.user_context(), &outer);
}

}  // namespace
}  // namespace streams
