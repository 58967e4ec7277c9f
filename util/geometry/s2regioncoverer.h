// S2RegionCoverer: the options and candidate mechanics of approximating a region by cells.
//
// A candidate is a cell that meets the region, terminal when it goes into the result as it
// is, otherwise carrying the children (4^level_mod at most) that meet the region too.
// Candidates wait in a priority queue, a max-heap on their priority alone, where smaller,
// emptier and less terminal-rich cells come first. The loop that seeds and drains the queue
// within the maximum cell count is the caller's: it pops candidates, adds their children or
// makes them terminal, and reads the result. One coverer belongs to one thread; the region is
// borrowed and must outlive its use.
#ifndef ZUD_UTIL_GEOMETRY_S2REGIONCOVERER_H_
#define ZUD_UTIL_GEOMETRY_S2REGIONCOVERER_H_

#include <memory>
#include <utility>
#include <vector>

#include "util/geometry/s2cell.h"
#include "util/geometry/s2cellid.h"
#include "util/geometry/s2region.h"

namespace zud {

class S2RegionCoverer {
 public:
  static constexpr int kDefaultMaxCells = 8;

  struct Candidate {
    S2Cell cell;
    bool is_terminal = false;
    // Owned; a child handed on to AddCandidate is moved out and leaves a null here.
    std::vector<std::unique_ptr<Candidate>> children;
    int num_children() const { return static_cast<int>(children.size()); }
  };

  // min level 0, max level 30, level_mod 1, 8 cells at most, not an interior covering.
  S2RegionCoverer();
  ~S2RegionCoverer();
  S2RegionCoverer(const S2RegionCoverer&) = delete;
  S2RegionCoverer& operator=(const S2RegionCoverer&) = delete;

  int min_level() const { return min_level_; }
  int max_level() const { return max_level_; }
  int level_mod() const { return level_mod_; }
  int max_cells() const { return max_cells_; }
  bool interior_covering() const { return interior_covering_; }
  // Levels are clamped to [0, 30] and the step to [1, 3].
  void set_min_level(int level);
  void set_max_level(int level);
  void set_level_mod(int mod);
  void set_max_cells(int max_cells) { max_cells_ = max_cells; }
  void set_interior_covering(bool interior) { interior_covering_ = interior; }

  // The region the candidates are tested against.
  void set_region(const S2Region* region) { region_ = region; }

  // `level` rounded down to the nearest min_level + k level_mod (unchanged at or below the
  // min level, or for a step of 1).
  int AdjustLevel(int level) const;

  // A candidate for `cell`, or null when the region does not meet the cell (or, for an
  // interior covering, when the cell is neither contained nor refinable).
  std::unique_ptr<Candidate> NewCandidate(const S2Cell& cell);
  // Adds the descendants of `cell` `num_levels` below it that make candidates to
  // `candidate`'s children; returns how many of them are terminal.
  int ExpandChildren(Candidate* candidate, const S2Cell& cell, int num_levels);
  // A terminal candidate goes to the result; another is expanded and queued, made terminal
  // when all its children are, or dropped when it has none. Null does nothing.
  void AddCandidate(std::unique_ptr<Candidate> candidate);
  // Frees the candidate; with `delete_children`, also the children it still holds (children
  // handed on are not touched either way).
  static void DeleteCandidate(std::unique_ptr<Candidate> candidate, bool delete_children);

  // The queue: the highest priority first. top_priority and PopCandidate need a non-empty
  // queue.
  bool queue_empty() const { return queue_.empty(); }
  size_t queue_size() const { return queue_.size(); }
  int top_priority() const { return queue_.front().first; }
  std::unique_ptr<Candidate> PopCandidate();

  const std::vector<S2CellId>& result() const { return result_; }
  std::vector<S2CellId>* mutable_result() { return &result_; }
  int candidates_created() const { return candidates_created_counter_; }

 private:
  using QueueEntry = std::pair<int, std::unique_ptr<Candidate>>;
  struct CompareQueueEntries {
    bool operator()(const QueueEntry& a, const QueueEntry& b) const { return a.first < b.first; }
  };

  int max_children_shift() const { return 2 * level_mod_; }

  int min_level_ = 0;
  int max_level_ = S2CellId::kMaxLevel;
  int level_mod_ = 1;
  int max_cells_ = kDefaultMaxCells;
  bool interior_covering_ = false;
  const S2Region* region_ = nullptr;
  std::vector<S2CellId> result_;
  std::vector<QueueEntry> queue_;  // a heap under CompareQueueEntries
  int candidates_created_counter_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2REGIONCOVERER_H_
