// AllocationBudget: counts the allocations of the global operator new while it lives, and
// ends the process with a message once they pass its budget, so that a test of work that
// should stay small fails at once when the work grows instead of exhausting memory. Linking
// it replaces the global operator new and delete of the test binary (plain malloc and free
// underneath; outside a budget they only forward). One budget at a time; any thread's
// allocations count.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_ALLOCATION_BUDGET_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_ALLOCATION_BUDGET_H_

#include <cstdint>

namespace zud {

class AllocationBudget {
 public:
  explicit AllocationBudget(uint64_t budget);
  ~AllocationBudget();
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;

  // The allocations made since the budget began.
  uint64_t count() const;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_ALLOCATION_BUDGET_H_
