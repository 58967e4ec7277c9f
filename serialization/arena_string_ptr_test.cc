/*
 * Checks that a field tells its default from its own string by address alone, and that clearing,
 * assigning and destroying never write to the default. The field cases pass the same default
 * pointer to each call, because the field does not remember it. ArenaStringPtr declares no
 * destructor, so strings on the heap are released by an explicit Destroy or DestroyNoArena before
 * a case ends.
 */
#include "serialization/arena_string_ptr.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "serialization/arena.h"

namespace zud {
namespace {

TEST(ArenaStringPtrTest, MutableCopiesTheDefaultOnceAndKeepsItsString) {
  const std::string* empty = &GetEmptyString();
  const std::string custom = "default text";
  for (const std::string* default_value : {empty, &custom}) {
    ArenaStringPtr field;
    field.UnsafeSetDefault(default_value);
    std::string* own = field.MutableNoArena(default_value);
    EXPECT_NE(own, default_value);
    EXPECT_EQ(*own, *default_value);
    EXPECT_EQ(field.MutableNoArena(default_value), own);
    // Owned by address: holding the default's text does not make it the default.
    EXPECT_FALSE(field.IsDefault(default_value));
    // The null arena tells Destroy that the string is on the heap, so it is deleted before the
    // pointer goes back to the default.
    field.Destroy(default_value, nullptr);
    EXPECT_TRUE(field.IsDefault(default_value));
  }
  EXPECT_EQ(GetEmptyString(), "");
}

TEST(ArenaStringPtrTest, SetOnAnArenaRegistersTheString) {
  const std::string* empty = &GetEmptyString();
  Arena arena;
  ArenaStringPtr field;
  field.UnsafeSetDefault(empty);
  field.Set(empty, std::string(100, 'x'), &arena);
  EXPECT_EQ(field.Get(), std::string(100, 'x'));
  field.Set(empty, "second", &arena);  // assigned in place
  // Destroy with an arena frees nothing (the arena deletes the string) and resets the pointer.
  field.Destroy(empty, &arena);
  EXPECT_TRUE(field.IsDefault(empty));
}

TEST(ArenaStringPtrTest, ClearAndAssignLeaveTheDefaultAlone) {
  const std::string* empty = &GetEmptyString();
  ArenaStringPtr a, b;
  a.UnsafeSetDefault(empty);
  b.UnsafeSetDefault(empty);
  a.ClearToEmptyNoArena(empty);
  EXPECT_TRUE(a.IsDefault(empty));
  a.AssignWithDefault(empty, b);  // both at the default: nothing happens
  EXPECT_TRUE(a.IsDefault(empty));
  a.AssignWithDefault(empty, a);
  EXPECT_TRUE(a.IsDefault(empty));
  b.SetNoArena(empty, "text");
  // `a` is still at the default, so it gets a new string holding the text rather than b's pointer.
  a.AssignWithDefault(empty, b);
  EXPECT_EQ(a.Get(), "text");
  EXPECT_NE(a.UnsafeRawPointer(), b.UnsafeRawPointer());
  std::string* owned = a.MutableNoArena(empty);
  a.ClearToEmptyNoArena(empty);
  EXPECT_EQ(a.UnsafeRawPointer(), owned);
  EXPECT_EQ(a.Get(), "");
  // This leaves null, not the default, so Get must not be called on `a` afterwards.
  a.DestroyNoArena(empty);
  EXPECT_EQ(a.UnsafeRawPointer(), nullptr);
  b.Destroy(empty, nullptr);
  EXPECT_EQ(*empty, "");
}

TEST(ArenaStringPtrTest, EmptyStringIsOneObjectAcrossThreads) {
  std::vector<const std::string*> seen(4);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no lock is needed.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = &GetEmptyString(); });
  for (auto& t : threads) t.join();
  for (const std::string* s : seen) EXPECT_EQ(s, &GetEmptyString());
}

}  // namespace
}  // namespace zud
