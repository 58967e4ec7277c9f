/*
 * Tests the helpers behind generated message classes: file initialisers, the unknown-field
 * callback, arena creation, sub-message parsing and the self-merge check. Two small hand-written
 * groups log the order in which their initialisers run, and the other tests drive the real test
 * messages with short byte strings. The first test needs its globals untouched when it starts,
 * since nothing resets the flags.
 */
#include "serialization/generated_message_util.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "serialization/arena.h"
#include "serialization/repeated_ptr_field.h"
#include "serialization/runtime_support.h"
#include "serialization/testing/test_messages.h"

namespace zud {
namespace {

using zud_test::TestMessage;
using zud_test::TestRequired;

// Two file groups of plain records, wired as generated files are: "outer" imports "inner",
// and outer's default points at inner's.
struct Inner {};
struct Outer {
  const Inner* inner = nullptr;
};

std::vector<std::string>* init_log = new std::vector<std::string>;
Inner* inner_default = nullptr;
Outer* outer_default = nullptr;
bool inner_initialized = false;
bool outer_initialized = false;
void InnerShutdown() { delete inner_default; }
void OuterShutdown() { delete outer_default; }

void InitInner() {
  // The flag is set on entry, so the log entry, the allocation and the shutdown registration
  // happen once, however often this is called.
  if (!internal::FileInitOnce(&inner_initialized)) return;
  init_log->push_back("inner");
  inner_default = new Inner;
  OnShutdown(&InnerShutdown);
}

void InitOuter() {
  if (!internal::FileInitOnce(&outer_initialized)) return;
  // The import has to run first, because the default built below stores a pointer to
  // inner_default.
  InitInner();
  init_log->push_back("outer");
  outer_default = new Outer;
  // inner_default is already set here, so this returns it without running InitInner again.
  outer_default->inner = &internal::DefaultInstance(&inner_default, &InitInner);
  OnShutdown(&OuterShutdown);
}

TEST(FileInitializerTest, ImportsRunFirstAndEveryInitializerOnlyOnce) {
  EXPECT_EQ(outer_default, nullptr);
  // outer_default is still null, so the lookup itself triggers InitOuter. The repeated calls below
  // stop at the flags and leave the log at two entries.
  const Outer& outer = internal::DefaultInstance(&outer_default, &InitOuter);
  EXPECT_THAT(*init_log, ::testing::ElementsAre("inner", "outer"));
  EXPECT_EQ(outer.inner, inner_default);
  InitOuter();
  InitInner();
  EXPECT_EQ(&internal::DefaultInstance(&outer_default, &InitOuter), &outer);
  EXPECT_EQ(init_log->size(), 2u);
  // Each function must be listed once, since each one deletes its default.
  std::vector<void (*)()> shutdown = ShutdownFunctionsForTesting();
  EXPECT_EQ(std::count(shutdown.begin(), shutdown.end(), &InnerShutdown), 1);
  EXPECT_EQ(std::count(shutdown.begin(), shutdown.end(), &OuterShutdown), 1);
}

TEST(FileInitializerTest, TestMessageDefaultsWiredToTheImportedGroup) {
  zud_test::InitDefaults_test_messages();
  const TestMessage& message_default = TestMessage::default_instance();
  zud_test::InitDefaults_test_messages();
  zud_test::InitDefaults_test_required();
  EXPECT_EQ(&TestMessage::default_instance(), &message_default);
  // The sub-message of the default points at the imported group's default, not a copy.
  EXPECT_EQ(&message_default.required(), &TestRequired::default_instance());
  EXPECT_FALSE(message_default.has_required());
  EXPECT_EQ(message_default.name(), "");
  // An unset string field refers to the one shared empty string, so the address is compared and
  // not just the value.
  EXPECT_EQ(&message_default.name(), &GetEmptyString());
  EXPECT_EQ(message_default.ByteSizeLong(), 0u);
}

TEST(UnknownFieldsCallbackTest, RunsOnlyWhenAnUnknownFieldArrives) {
  TestMessage known;
  std::string bytes = "\x08\x01";
  ASSERT_TRUE(known.ParseFromString(bytes));
  EXPECT_EQ(&known.unknown_fields(), &GetEmptyString());

  Arena arena;
  TestMessage* on_arena = Arena::CreateMessage<TestMessage>(&arena);
  // 0x58 is 11 << 3, a varint tag. Storing it gives the message a string of its own in place of
  // the shared empty one.
  bytes = "\x08\x01\x58\x05";  // field 11 is unknown
  ASSERT_TRUE(on_arena->ParseFromString(bytes));
  EXPECT_EQ(on_arena->unknown_fields(), "\x58\x05");
  EXPECT_NE(&on_arena->unknown_fields(), &GetEmptyString());
}

TEST(ArenaCreationTest, NewWithAnArenaIsDeletedOnceByTheArena) {
  Arena arena;
  // Heap-only class: made on the heap, owned by the arena (LeakSanitizer and ASan check that
  // it is deleted exactly once).
  MessageLite* heap_only = TestRequired::default_instance().New(&arena);
  EXPECT_EQ(heap_only->GetArena(), nullptr);
  // Arena-enabled class: built in arena memory with the arena recorded.
  TestMessage* enabled = TestMessage::default_instance().New(&arena);
  EXPECT_EQ(enabled->GetArena(), &arena);
  // A hundred characters exceed the inline buffer of std::string, so these values hold heap memory
  // that has to be released along with the arena.
  enabled->set_name(std::string(100, 'n'));
  enabled->mutable_child()->add_tags()->assign(100, 't');
  enabled->mutable_required()->set_a(1);
}

TEST(TypeHandlerTest, DeleteWithAnArenaLeavesTheElementAlone) {
  Arena arena;
  TestMessage* element = Arena::CreateMessage<TestMessage>(&arena);
  element->set_id(9);
  // With an arena, Delete must leave the element intact, since its memory belongs to the arena;
  // with a null arena it deletes the heap object.
  internal::GenericTypeHandler<TestMessage>::Delete(element, &arena);
  EXPECT_EQ(element->id(), 9);
  TestMessage* heap = new TestMessage;
  internal::GenericTypeHandler<TestMessage>::Delete(heap, nullptr);
}

TEST(ReadMessageNoVirtualTest, SubMessageFailures) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // 0x2A opens field 5 as a length-delimited sub-message, and 0x0C is an end-group tag for field
  // 1. In length_past_parent the length says 5 while two bytes remain. The explicit string lengths
  // keep the embedded zero byte.
  const Case cases[] = {
      {"ok", std::string("\x2A\x02\x08\x01", 4), true},
      {"end_group_inside", std::string("\x2A\x03\x08\x01\x0C", 5), false},
      {"zero_byte_inside", std::string("\x2A\x03\x08\x01\x00", 5), false},
      {"length_past_parent", std::string("\x2A\x05\x08\x01", 4), false},
      {"length_cut", std::string("\x2A", 1), false},
  };
  for (const Case& c : cases) {
    TestMessage message;
    EXPECT_EQ(message.ParseFromString(c.bytes), c.ok) << c.name;
  }
}

// A top-level message with `levels` sub-messages nested below it in field 5.
std::string Nested(int levels) {
  std::string bytes;
  // Builds from the inside out, each round wrapping the bytes so far in one more tag and length:
  // 2A 00, then 2A 02 2A 00.
  for (int i = 0; i < levels; ++i) {
    std::string outer = "\x2A";
    uint32_t n = static_cast<uint32_t>(bytes.size());
    // Lengths of 128 and more need a longer varint. After 64 levels there are 128 bytes, so the
    // next length is written as 0x80 0x01.
    while (n >= 0x80) {
      outer.push_back(static_cast<char>(n | 0x80));
      n >>= 7;
    }
    outer.push_back(static_cast<char>(n));
    bytes = outer + bytes;
  }
  return bytes;
}

TEST(ReadMessageNoVirtualTest, NestingPastTheBudgetFails) {
  TestMessage message;
  // Exactly 100 nested levels still parse; one more is refused.
  EXPECT_TRUE(message.ParseFromString(Nested(100)));
  EXPECT_FALSE(message.ParseFromString(Nested(101)));
}

TEST(MergeFromDeathTest, SelfMergeNamesTheGeneratedSource) {
  TestMessage message;
  // The pattern accepts any line number, so regenerating the source does not break the test.
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        message.MergeFrom(message);
      },
      "CHECK failed: false: serialization/testing/test_messages.pb.cc:[0-9]+");
}

}  // namespace
}  // namespace zud
