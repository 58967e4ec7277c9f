#include "util/callback/closure.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

int g_destroyed = 0;

// A bound argument that counts its copies' destructions, showing when a closure is freed.
struct Tracked {
  explicit Tracked(int v) : value(v) {}
  Tracked(const Tracked& o) : value(o.value) {}
  ~Tracked() { ++g_destroyed; }
  int value;
};

int Twice(Tracked t) { return 2 * t.value; }

int g_sum = 0;
void AddTo(int v) { g_sum += v; }

TEST(ClosureTest, OneShotFreesItselfAfterItsRun) {
  ResultCallback<int>* c = NewCallback(&Twice, Tracked(21));
  g_destroyed = 0;
  EXPECT_EQ(c->Run(), 42);
  // The copy passed to Twice and the bound argument of the deleted closure.
  EXPECT_EQ(g_destroyed, 2);
}

TEST(ClosureTest, PermanentRunsRepeatedlyUntilItsOwnerDeletesIt) {
  g_sum = 0;
  Closure* c = NewPermanentCallback(&AddTo, 5);
  for (int i = 0; i < 3; ++i) c->Run();
  EXPECT_EQ(g_sum, 15);

  ResultCallback<int>* d = NewPermanentCallback(&Twice, Tracked(4));
  g_destroyed = 0;
  EXPECT_EQ(d->Run(), 8);
  EXPECT_EQ(d->Run(), 8);
  EXPECT_EQ(g_destroyed, 2);  // only the two copies handed to Twice
  DeleteVirtual(d);
  EXPECT_EQ(g_destroyed, 3);
  DeleteVirtual(c);
  DeleteVirtual<Closure>(nullptr);
}

}  // namespace
}  // namespace zud
