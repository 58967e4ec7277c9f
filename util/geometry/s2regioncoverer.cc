/*
 * Turns cells into candidates, and candidates into either covering cells or heap entries. Adding a
 * candidate emits it when it is terminal and otherwise expands it, testing the descendants against
 * the region through NewCandidate. The region must be set before any cell is tested. Options and
 * region must then stay the same while candidates are queued, because terminal flags, child counts
 * and priorities are worked out once and not refreshed.
 */
#include "util/geometry/s2regioncoverer.h"

#include <algorithm>

#include "base/logging.h"

namespace zud {

S2RegionCoverer::S2RegionCoverer() = default;
S2RegionCoverer::~S2RegionCoverer() = default;

void S2RegionCoverer::set_min_level(int level) {
  min_level_ = std::max(0, std::min(S2CellId::kMaxLevel, level));
}

void S2RegionCoverer::set_max_level(int level) {
  max_level_ = std::max(0, std::min(S2CellId::kMaxLevel, level));
}

void S2RegionCoverer::set_level_mod(int mod) { level_mod_ = std::max(1, std::min(3, mod)); }

int S2RegionCoverer::AdjustLevel(int level) const {
  // With min level 2 and step 3, level 7 loses (7 - 2) % 3 = 2 and becomes 5.
  if (level_mod_ > 1 && level > min_level_) {
    level -= (level - min_level_) % level_mod_;
  }
  return level;
}

std::unique_ptr<S2RegionCoverer::Candidate> S2RegionCoverer::NewCandidate(const S2Cell& cell) {
  if (!region_->MayIntersect(cell)) return nullptr;
  bool is_terminal = false;
  if (cell.level() >= min_level_) {
    if (interior_covering_) {
      if (region_->Contains(cell)) {
        is_terminal = true;
      } else if (cell.level() + level_mod_ > max_level_) {
        // Its children would lie past max_level_, and an interior covering cannot take a cell not
        // known to be inside.
        return nullptr;
      }
    } else {
      if (cell.level() + level_mod_ > max_level_ || region_->Contains(cell)) is_terminal = true;
    }
  }
  auto candidate = std::make_unique<Candidate>();
  candidate->cell = cell;
  candidate->is_terminal = is_terminal;
  if (!is_terminal) candidate->children.reserve(size_t{1} << max_children_shift());
  ++candidates_created_counter_;
  return candidate;
}

int S2RegionCoverer::ExpandChildren(Candidate* candidate, const S2Cell& cell, int num_levels) {
  --num_levels;
  S2Cell child_cells[4];
  if (!cell.Subdivide(child_cells)) return 0;
  int num_terminals = 0;
  for (const S2Cell& child_cell : child_cells) {
    // Levels in between are only pruned against the region; candidates are made at the last level
    // alone.
    if (num_levels > 0) {
      if (region_->MayIntersect(child_cell)) {
        num_terminals += ExpandChildren(candidate, child_cell, num_levels);
      }
      continue;
    }
    std::unique_ptr<Candidate> child = NewCandidate(child_cell);
    if (child != nullptr) {
      if (child->is_terminal) ++num_terminals;
      candidate->children.push_back(std::move(child));
    }
  }
  return num_terminals;
}

void S2RegionCoverer::AddCandidate(std::unique_ptr<Candidate> candidate) {
  if (candidate == nullptr) return;
  if (candidate->is_terminal) {
    result_.push_back(candidate->cell.id());
    DeleteCandidate(std::move(candidate), true);
    return;
  }
  // Single steps below min_level_ make sure that level itself is reached, whatever the step.
  int num_levels = candidate->cell.level() < min_level_ ? 1 : level_mod_;
  int num_terminals = ExpandChildren(candidate.get(), candidate->cell, num_levels);
  if (candidate->num_children() == 0) {
    DeleteCandidate(std::move(candidate), false);
  } else if (!interior_covering_ && num_terminals == 1 << max_children_shift() &&
             candidate->cell.level() >= min_level_) {
    // Every child is terminal: the cell itself replaces them.
    candidate->is_terminal = true;
    AddCandidate(std::move(candidate));
  } else {
    int shift = max_children_shift();
    // Negated so that larger cells pop first. With step 1, level 3 with 4 children, 1 of them
    // terminal, gives -65; level 2 with 4 children, 3 terminal, gives -51 and wins.
    int priority =
        -((((candidate->cell.level() << shift) + candidate->num_children()) << shift) +
          num_terminals);
    queue_.emplace_back(priority, std::move(candidate));
    std::push_heap(queue_.begin(), queue_.end(), CompareQueueEntries());
  }
}

void S2RegionCoverer::DeleteCandidate(std::unique_ptr<Candidate> candidate,
                                      bool delete_children) {
  if (candidate != nullptr && delete_children) {
    for (std::unique_ptr<Candidate>& child : candidate->children) {
      DeleteCandidate(std::move(child), true);
    }
  }
  // The candidate, and any child it still owns, is freed here.
}

std::unique_ptr<S2RegionCoverer::Candidate> S2RegionCoverer::PopCandidate() {
  // pop_heap needs a non-empty range, so this check must come first.
  CHECK(!queue_.empty());
  std::pop_heap(queue_.begin(), queue_.end(), CompareQueueEntries());
  std::unique_ptr<Candidate> candidate = std::move(queue_.back().second);
  queue_.pop_back();
  return candidate;
}

}  // namespace zud
