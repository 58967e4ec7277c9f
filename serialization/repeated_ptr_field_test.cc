#include "serialization/repeated_ptr_field.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "serialization/arena.h"
#include "serialization/testing/test_messages.h"

namespace zud {
namespace {

using zud_test::TestMessage;

TEST(RepeatedPtrFieldTest, FirstAddMakesAFourSlotBlock) {
  RepeatedPtrField<std::string> field;
  EXPECT_EQ(field.begin(), field.end());
  EXPECT_EQ(field.pointer_begin(), nullptr);
  field.Add()->assign("a");
  EXPECT_EQ(field.Capacity(), 4);
  EXPECT_EQ(field.AllocatedSize(), 1);
  EXPECT_EQ(field.size(), 1);
}

TEST(RepeatedPtrFieldTest, ClearedElementsAreReusedTable) {
  // (elements added, cleared?, added again) -> objects reused and allocated size.
  struct Case {
    int first;
    int second;
    int expected_reused;
    int expected_allocated;
  };
  const Case cases[] = {{3, 2, 2, 3}, {3, 3, 3, 3}, {3, 5, 3, 5}, {0, 2, 0, 2}, {5, 0, 0, 5}};
  for (const Case& c : cases) {
    RepeatedPtrField<std::string> field;
    std::vector<std::string*> before;
    for (int i = 0; i < c.first; ++i) {
      before.push_back(field.Add());
      before.back()->assign(100, 'x');
    }
    field.Clear();
    EXPECT_EQ(field.ClearedCount(), c.first);
    int reused = 0;
    for (int i = 0; i < c.second; ++i) {
      std::string* s = field.Add();
      EXPECT_TRUE(s->empty());
      reused += i < c.first && s == before[i];
    }
    EXPECT_EQ(reused, c.expected_reused) << c.first << "," << c.second;
    EXPECT_EQ(field.AllocatedSize(), c.expected_allocated) << c.first << "," << c.second;
  }
}

TEST(RepeatedPtrFieldTest, ReserveBelowTheSizeDoesNothing) {
  RepeatedPtrField<std::string> field;
  for (int i = 0; i < 3; ++i) field.Add();
  void* const* block = field.pointer_begin();
  field.Reserve(2);
  field.Reserve(3);
  EXPECT_EQ(field.pointer_begin(), block);
  field.Reserve(9);
  EXPECT_EQ(field.Capacity(), 9);
}

TEST(RepeatedPtrFieldTest, AddAllocatedOnAFullArrayReplacesAClearedObject) {
  RepeatedPtrField<std::string> field;
  for (int i = 0; i < 4; ++i) field.Add();
  field.Clear();
  field.Add();
  ASSERT_EQ(field.Capacity(), 4);
  ASSERT_EQ(field.AllocatedSize(), 4);
  // Not full: a cleared object moves behind the new element.
  field.Clear();
  RepeatedPtrField<std::string> other;
  for (int i = 0; i < 2; ++i) other.Add();
  other.Clear();
  other.AddAllocated(new std::string("new"));
  EXPECT_EQ(other.AllocatedSize(), 3);
  EXPECT_EQ(other.Get(0), "new");
  // Full only because of cleared objects: one is deleted, the array does not grow.
  for (int i = 0; i < 10; ++i) {
    field.AddAllocated(new std::string("v"));
    field.Clear();
  }
  EXPECT_EQ(field.Capacity(), 4);
  EXPECT_EQ(field.AllocatedSize(), 4);
}

TEST(RepeatedPtrFieldTest, MergeReusesClearedElementsThenCreates) {
  RepeatedPtrField<TestMessage> from;
  for (int i = 0; i < 5; ++i) from.Add()->set_id(i + 1);
  RepeatedPtrField<TestMessage> to;
  TestMessage* kept0 = to.Add();
  TestMessage* kept1 = to.Add();
  kept0->set_name("stale");
  to.Clear();
  to.MergeFrom(from);
  EXPECT_EQ(to.size(), 5);
  EXPECT_EQ(to.AllocatedSize(), 5);
  EXPECT_EQ(to.Mutable(0), kept0);
  EXPECT_EQ(to.Mutable(1), kept1);
  EXPECT_FALSE(to.Get(0).has_name());  // cleared before reuse
  for (int i = 0; i < 5; ++i) EXPECT_EQ(to.Get(i).id(), i + 1);
  RepeatedPtrField<TestMessage> empty;
  RepeatedPtrField<TestMessage> untouched;
  untouched.MergeFrom(empty);
  EXPECT_EQ(untouched.pointer_begin(), nullptr);
}

TEST(RepeatedPtrFieldDeathTest, MergeIntoItselfIsFatal) {
  RepeatedPtrField<std::string> field;
  field.Add();
  EXPECT_DEATH(field.MergeFrom(field), "");
}

TEST(RepeatedPtrFieldTest, ArenaFieldFreesNothingYetEndsWithoutStorage) {
  Arena arena;
  auto* field = Arena::CreateContainer<RepeatedPtrField<std::string>>(&arena);
  for (int i = 0; i < 10; ++i) field->Add()->assign(64, 'a');
  auto* messages = Arena::CreateContainer<RepeatedPtrField<TestMessage>>(&arena);
  for (int i = 0; i < 10; ++i) messages->Add()->set_name(std::string(64, 'b'));
  EXPECT_EQ(messages->Get(3).GetArena(), &arena);
  // The arena's cleanups destroy the containers and the strings; ASan checks that nothing is
  // freed twice or leaked.
}

TEST(RepeatedPtrFieldTest, DestroyFreesEveryAllocatedElementOnTheHeap) {
  auto field = std::make_unique<RepeatedPtrField<TestMessage>>();
  for (int i = 0; i < 6; ++i) field->Add()->add_tags()->assign(100, 'c');
  field->RemoveLast();
  field->Clear();
  field.reset();  // LeakSanitizer reports any element that is not deleted
}

TEST(RepeatedPtrFieldTest, ReleaseLastHandsOverTheElementOrAHeapCopy) {
  RepeatedPtrField<std::string> heap;
  EXPECT_EQ(heap.ReleaseLast(), nullptr);
  for (const char* s : {"a", "b", "c"}) heap.Add()->assign(s);
  heap.RemoveLast();  // "c" stays allocated, cleared
  const std::string* b = &heap.Get(1);
  std::unique_ptr<std::string> taken(heap.ReleaseLast());
  EXPECT_EQ(taken.get(), b);
  EXPECT_EQ(*taken, "b");
  EXPECT_EQ(heap.size(), 1);
  EXPECT_EQ(heap.AllocatedSize(), 2);  // the cleared spare moved into the freed slot
  EXPECT_NE(heap.Add(), taken.get());

  Arena arena;
  auto* messages = Arena::CreateContainer<RepeatedPtrField<TestMessage>>(&arena);
  messages->Add()->set_name("on the arena");
  const TestMessage* element = &messages->Get(0);
  std::unique_ptr<TestMessage> copy(messages->ReleaseLast());
  EXPECT_NE(copy.get(), element);
  EXPECT_EQ(copy->GetArena(), nullptr);
  EXPECT_EQ(copy->name(), "on the arena");
  EXPECT_EQ(messages->size(), 0);
  EXPECT_EQ(messages->Add(), element);  // kept, cleared, for reuse
  EXPECT_EQ(element->name(), "");
}

TEST(RepeatedPtrFieldTest, IteratesOverElements) {
  RepeatedPtrField<std::string> field;
  for (const char* s : {"a", "b", "c"}) field.Add()->assign(s);
  std::string joined;
  for (const std::string& s : field) joined += s;
  EXPECT_EQ(joined, "abc");
}

}  // namespace
}  // namespace zud
