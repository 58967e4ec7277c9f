// ViewportCovering: a short list of sphere cells (levels 6 to 14, at most 8 before the
// expansion to level 6) covering a viewport region, and the cell names under which the index
// files documents in its "s2" restricts.
//
// A cell of level L is named by L + 1 digits: its face '0'..'5', then its child position
// '0'..'3' at each level 1..L.
//
// Immutable once built; thread-safe to read.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_COVERING_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_COVERING_H_

#include <string>
#include <vector>

#include "util/geometry/s2cellid.h"
#include "util/geometry/s2region.h"

namespace zud {

class ViewportCovering {
 public:
  static constexpr int kMinLevel = 6;
  static constexpr int kMaxLevel = 14;
  static constexpr int kLevelStep = 1;
  static constexpr int kMaxCells = 8;

  // Covers `region` (borrowed for the call only). The cells are normalised and then expanded
  // so that none lies above level 6; they come out in increasing id order.
  explicit ViewportCovering(const S2Region& region);
  // Takes the cells as given, for callers that already hold a covering.
  explicit ViewportCovering(std::vector<S2CellId> cells) : cells_(std::move(cells)) {}
  virtual ~ViewportCovering() = default;

  // The names of the cells, in covering order.
  virtual std::vector<std::string> CellTerms() const;
  // For each cell in covering order, the names of its ancestors from one level above it up
  // to level 6, each name once: a cell stops at the first ancestor already named, whose own
  // ancestors came with it.
  virtual std::vector<std::string> AncestorTerms() const;

  const std::vector<S2CellId>& cells() const { return cells_; }

 private:
  std::vector<S2CellId> cells_;
};

// The name of `id`: its face digit and one digit per level down to its own; empty for an id
// that names no cell.
std::string CellIdDigits(S2CellId id);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_COVERING_H_
