/*
 * Runs one outline at a time through GLU and collects the result as vertex numbers. Create
 * registers the callbacks, a prepare call borrows the coordinates, and AddLoop copies a range into
 * loop_vertices_ and hands GLU the addresses of those copies. GLU calls back into OnVertex, which
 * turns an address into a number, and OnCombine, which makes a new vertex where edges meet. Both
 * reach the object through the polygon pointer given when the polygon begins.
 */
#include "map/geometry/tessellator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "map/geometry/glu_library_internal.h"

namespace zud {
namespace {

// The primitive type carries no news, as independent triangles are the only kind requested.
void IgnoreBegin(GLenum /*type*/) {}
void IgnoreError(GLenum /*error*/) {}
// Its presence alone matters: with an edge-flag callback GLU reports independent triangles
// only, never fans or strips, so vertices arrive in groups of three.
void IgnoreEdgeFlag(GLboolean /*flag*/) {}

// GLU takes every callback under one generic function type. The cast switches off the compiler's
// check, so the signature of `function` has to match the callback code it is registered for.
template <typename F>
_GLUfuncptr Callback(F* function) {
  return reinterpret_cast<_GLUfuncptr>(function);
}

// Truncation toward zero; the combined point of int32 vertices lies between them, so the
// saturation only guards against values GLU should never produce.
int32_t TruncateToInt32(double value) {
  // The negated test also catches NaN, which fails each comparison and becomes 0. The bound is one
  // below the smallest int32 because -2147483648.5 still truncates to a value that fits.
  if (!(value > -2147483649.0)) return std::isnan(value) ? 0 : std::numeric_limits<int32_t>::min();
  if (!(value < 2147483648.0)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// Converting a double beyond the float range is undefined, hence the clamp first.
float ToFloat(double value) {
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

}  // namespace

std::unique_ptr<Tessellator> Tessellator::Create() {
  const GluTessFunctions* glu = GetGluTessFunctions();
  if (glu == nullptr) return nullptr;
  GLUtesselator* tess = glu->new_tess();
  if (tess == nullptr) return nullptr;
  glu->tess_callback(tess, GLU_TESS_BEGIN, Callback(&IgnoreBegin));
  // The _DATA forms of the callbacks also receive the pointer passed to tess_begin_polygon, which
  // is how these static functions find their object.
  glu->tess_callback(tess, GLU_TESS_VERTEX_DATA, Callback(&Tessellator::OnVertex));
  glu->tess_callback(tess, GLU_TESS_COMBINE_DATA, Callback(&Tessellator::OnCombine));
  glu->tess_callback(tess, GLU_TESS_ERROR, Callback(&IgnoreError));
  glu->tess_callback(tess, GLU_TESS_EDGE_FLAG, Callback(&IgnoreEdgeFlag));
  // Outlines lie in the z = 0 plane. A given normal spares GLU from working one out and keeps the
  // triangles' orientation the same from one outline to the next.
  glu->tess_normal(tess, 0.0, 0.0, 1.0);
  glu->tess_property(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  return std::unique_ptr<Tessellator>(new Tessellator(glu, tess));
}

Tessellator::~Tessellator() { glu_->delete_tess(tess_); }

void Tessellator::PrepareForLoops(const int32_t* coords, size_t length, int32_t vertex_count) {
  Prepare(coords, nullptr, length, vertex_count);
}

void Tessellator::PrepareForLoops(const float* coords, size_t length, int32_t vertex_count) {
  Prepare(nullptr, coords, length, vertex_count);
}

void Tessellator::Prepare(const int32_t* int_coords, const float* float_coords, size_t length,
                          int32_t vertex_count) {
  int_coords_ = int_coords;
  float_coords_ = float_coords;
  coords_length_ = (int_coords == nullptr && float_coords == nullptr) ? 0 : length;
  vertex_count_ = vertex_count;
}

// The vertex count stays; dropping both pointers is what turns AddLoop into a no-op.
void Tessellator::FinishLoops() { Prepare(nullptr, nullptr, 0, vertex_count_); }

bool Tessellator::AddLoop(int32_t start, int32_t end) {
  if (int_coords_ == nullptr && float_coords_ == nullptr) return true;
  // The smaller bound wins: a vertex count of 10 with 12 coordinates allows only vertices 0 to 5.
  int64_t limit = std::min<int64_t>(vertex_count_, static_cast<int64_t>(coords_length_ / 2));
  if (start < 0 || start > end || end > limit) return false;
  if (end - start < 3) return true;

  // Filled completely before the first GLU call, because growing the vector later would move
  // records whose addresses GLU holds.
  loop_vertices_.clear();
  for (int32_t i = start; i < end; ++i) {
    size_t at = 2 * static_cast<size_t>(i);
    double x = int_coords_ != nullptr ? int_coords_[at] : float_coords_[at];
    double y = int_coords_ != nullptr ? int_coords_[at + 1] : float_coords_[at + 1];
    // GLU's sweep is undefined over NaN and infinities; such an outline yields nothing.
    if (!std::isfinite(x) || !std::isfinite(y)) {
      loop_vertices_.clear();
      return true;
    }
    loop_vertices_.push_back({x, y, 0.0});
  }
  loop_start_ = start;
  // A closed ring is given once.
  if (loop_vertices_.back() == loop_vertices_.front()) loop_vertices_.pop_back();

  glu_->tess_begin_polygon(tess_, this);
  glu_->tess_begin_contour(tess_);
  for (std::array<double, 3>& vertex : loop_vertices_) {
    // The same address serves as position and as vertex data, so OnVertex gets back a pointer into
    // loop_vertices_.
    glu_->tess_vertex(tess_, vertex.data(), vertex.data());
  }
  glu_->tess_end_contour(tess_);
  glu_->tess_end_polygon(tess_);
  // Only now may the records go: GLU reads them and calls back until the polygon has ended.
  loop_vertices_.clear();
  return true;
}

void Tessellator::Clear() {
  indices_.clear();
  synthetic_int_.clear();
  synthetic_float_.clear();
  synthetic_vertices_.clear();
  FinishLoops();
}

// A record inside loop_vertices_ is numbered by its offset: with loop_start_ 10, the third record
// is vertex 12. Comparing as integers avoids ordering pointers into unrelated objects.
int32_t Tessellator::NumberOf(const void* record) const {
  auto address = reinterpret_cast<uintptr_t>(record);
  auto first = reinterpret_cast<uintptr_t>(loop_vertices_.data());
  auto last = reinterpret_cast<uintptr_t>(loop_vertices_.data() + loop_vertices_.size());
  if (address >= first && address < last) {
    return loop_start_ + static_cast<int32_t>((address - first) / sizeof(loop_vertices_[0]));
  }
  return static_cast<const SyntheticVertex*>(record)->number;
}

void* Tessellator::MakeSyntheticVertex(const double coords[3]) {
  // With 8 batch vertices and two synthetic ones already made, the next is number 10. The count
  // covers both coordinate types, so it matches a position in synthetic_int_ or synthetic_float_
  // only while one type is in use between Clears.
  auto number = static_cast<int32_t>(static_cast<int64_t>(vertex_count_) +
                                     static_cast<int64_t>(synthetic_vertices_.size()));
  SyntheticVertex& vertex =
      synthetic_vertices_.emplace_back(SyntheticVertex{{coords[0], coords[1], coords[2]}, number});
  if (int_coords_ != nullptr) {
    synthetic_int_.push_back(TruncateToInt32(coords[0]));
    synthetic_int_.push_back(TruncateToInt32(coords[1]));
  } else {
    synthetic_float_.push_back(ToFloat(coords[0]));
    synthetic_float_.push_back(ToFloat(coords[1]));
  }
  return &vertex;
}

void Tessellator::OnVertex(void* record, void* polygon) {
  auto* self = static_cast<Tessellator*>(polygon);
  self->indices_.push_back(self->NumberOf(record));
}

// GLU has already computed the merged position, so parents and weights are not needed. The record
// stored in `out` later returns as the vertex data of OnVertex.
void Tessellator::OnCombine(double coords[3], void* /*parents*/[4], float /*weights*/[4],
                            void** out, void* polygon) {
  *out = static_cast<Tessellator*>(polygon)->MakeSyntheticVertex(coords);
}

}  // namespace zud
