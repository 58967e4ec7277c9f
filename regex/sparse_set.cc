/*
 * Reads RUNNING_ON_VALGRIND once per process and keeps the answer, so later containers skip the
 * lookup; unset or "0" means no filling.
 */
#include "regex/sparse_set.h"

#include <cstdlib>
#include <cstring>

#include "base/port/once.h"

namespace zud::quorl {

namespace {

OnceWord fill_once{kOnceIdle};
bool fill_slots = false;

void ReadValgrindVariable() {
  const char* v = getenv("RUNNING_ON_VALGRIND");
  fill_slots = v != nullptr && strcmp(v, "0") != 0;
}

}  // namespace

bool FillSparseSlots() {
  OnceInit(&fill_once, ReadValgrindVariable);
  return fill_slots;
}

}  // namespace zud::quorl
