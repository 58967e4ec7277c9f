#include "offline/search/viewport/viewport_covering.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <utility>

#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2cellunion.h"
#include "util/geometry/s2regioncoverer.h"

namespace zud {

namespace {

// The smallest width of a cell of level L is kMinWidthDerivative * 2^-L (on the quadratic
// face projection).
constexpr double kMinWidthDerivative = 0.9428090415820634;

// The deepest level whose cells are all at least `width` wide.
int DeepestLevelOfMinWidth(double width) {
  if (!(width > 0)) return S2CellId::kMaxLevel;
  int level = std::ilogb(kMinWidthDerivative / width);
  return std::clamp(level, 0, S2CellId::kMaxLevel);
}

S2CellId CellAt(int face, int i, int j, bool same_face) {
  return same_face ? S2CellId::FromFaceIJ(face, i, j) : S2CellId::FromFaceIJWrap(face, i, j);
}

// The cells of `level` that meet at the cell corner nearest to the leaf `id`: four, or three
// where the corner is a cube vertex.
std::vector<S2CellId> VertexNeighbors(S2CellId id, int level) {
  int i = 0;
  int j = 0;
  int face = id.ToFaceIJOrientation(&i, &j, nullptr);
  const int half_size = 1 << (S2CellId::kMaxLevel - (level + 1));
  const int size = half_size << 1;
  bool i_same;
  bool j_same;
  int i_offset;
  int j_offset;
  if (i & half_size) {
    i_offset = size;
    i_same = (i + size) < S2CellId::kMaxSize;
  } else {
    i_offset = -size;
    i_same = (i - size) >= 0;
  }
  if (j & half_size) {
    j_offset = size;
    j_same = (j + size) < S2CellId::kMaxSize;
  } else {
    j_offset = -size;
    j_same = (j - size) >= 0;
  }
  std::vector<S2CellId> out;
  out.push_back(id.parent(level));
  out.push_back(CellAt(face, i + i_offset, j, i_same).parent(level));
  out.push_back(CellAt(face, i, j + j_offset, j_same).parent(level));
  if (i_same || j_same) {
    out.push_back(CellAt(face, i + i_offset, j + j_offset, i_same && j_same).parent(level));
  }
  return out;
}

// Seeds the queue from the region's cap: the cells around its centre at the deepest level
// still twice as wide as the cap's angle, or the six faces.
void AddInitialCandidates(const S2Region& region, S2RegionCoverer* coverer) {
  if (coverer->max_cells() >= 4) {
    S2Cap cap = region.GetCapBound();
    int level = std::min(DeepestLevelOfMinWidth(2 * cap.GetAngle().radians()),
                         std::min(coverer->max_level(), S2CellId::kMaxLevel - 1));
    level = coverer->AdjustLevel(level);
    if (level > 0) {
      for (S2CellId id : VertexNeighbors(S2CellId::FromPoint(cap.axis()), level)) {
        coverer->AddCandidate(coverer->NewCandidate(S2Cell(id)));
      }
      return;
    }
  }
  for (int face = 0; face < S2CellId::kNumFaces; ++face) {
    coverer->AddCandidate(coverer->NewCandidate(S2Cell::FromFace(face)));
  }
}

// Refines the queued candidates while the cell budget allows; a candidate that would break
// it goes into the result whole.
void RefineCandidates(S2RegionCoverer* coverer) {
  while (!coverer->queue_empty()) {
    std::unique_ptr<S2RegionCoverer::Candidate> candidate = coverer->PopCandidate();
    const size_t budget = coverer->result().size() + coverer->queue_size() +
                          static_cast<size_t>(candidate->num_children());
    if (candidate->cell.level() < coverer->min_level() || candidate->num_children() == 1 ||
        budget <= static_cast<size_t>(coverer->max_cells())) {
      for (auto& child : candidate->children) coverer->AddCandidate(std::move(child));
      S2RegionCoverer::DeleteCandidate(std::move(candidate), false);
    } else {
      candidate->is_terminal = true;
      coverer->AddCandidate(std::move(candidate));
    }
  }
}

}  // namespace

ViewportCovering::ViewportCovering(const S2Region& region) {
  S2RegionCoverer coverer;
  coverer.set_min_level(kMinLevel);
  coverer.set_max_level(kMaxLevel);
  coverer.set_level_mod(kLevelStep);
  coverer.set_max_cells(kMaxCells);
  coverer.set_region(&region);
  AddInitialCandidates(region, &coverer);
  RefineCandidates(&coverer);
  S2CellUnion united;
  united.Init(coverer.result());
  united.Denormalize(kMinLevel, kLevelStep, &cells_);
}

std::string CellIdDigits(S2CellId id) {
  if (!id.is_valid()) return std::string();
  const int level = id.level();
  const uint64_t bits = id.id();
  std::string name;
  name.reserve(static_cast<size_t>(level) + 1);
  name.push_back(static_cast<char>('0' + (bits >> 61)));
  for (int i = 1; i <= level; ++i) {
    name.push_back(static_cast<char>('0' + ((bits >> (61 - 2 * i)) & 3)));
  }
  return name;
}

std::vector<std::string> ViewportCovering::CellTerms() const {
  std::vector<std::string> names;
  names.reserve(cells_.size());
  for (S2CellId id : cells_) names.push_back(CellIdDigits(id));
  return names;
}

std::vector<std::string> ViewportCovering::AncestorTerms() const {
  std::vector<std::string> names;
  std::unordered_set<uint64_t> emitted;
  for (S2CellId id : cells_) {
    for (int level = id.level() - 1; level >= kMinLevel; --level) {
      S2CellId ancestor = id.parent(level);
      if (!emitted.insert(ancestor.id()).second) break;
      names.push_back(CellIdDigits(ancestor));
    }
  }
  return names;
}

}  // namespace zud
