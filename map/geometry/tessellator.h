// Tessellator: triangulates polygon outlines of the map renderer with the GLU polygon
// tessellator, numbering triangle corners by the batch's vertex numbers.
//
// A batch is one borrowed array of x, y coordinate pairs (int32 or float) named by
// PrepareForLoops; each AddLoop triangulates one range of its vertices as its own polygon
// (odd winding rule, one contour). Vertex i of the batch has number i. Where GLU has to make a
// new vertex (at a self-intersection or a merge), it gets the number vertex_count + k, k
// counting the new vertices since the last Clear, and its coordinates go to the synthetic list
// of the batch's type. Results accumulate across batches until Clear.
//
// Not thread-safe: one thread at a time per tessellator.
#ifndef ZUD_MAP_GEOMETRY_TESSELLATOR_H_
#define ZUD_MAP_GEOMETRY_TESSELLATOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct GLUtesselator;

namespace zud {

struct GluTessFunctions;

class Tessellator {
 public:
  // Null when libGLU cannot be loaded or cannot allocate its tessellator object.
  static std::unique_ptr<Tessellator> Create();
  ~Tessellator();
  Tessellator(const Tessellator&) = delete;
  Tessellator& operator=(const Tessellator&) = delete;

  // Borrows `length` coordinates (x, y per vertex) until FinishLoops, Clear or the next
  // prepare; `vertex_count` is the batch's vertex count, the first synthetic vertex number.
  void PrepareForLoops(const int32_t* coords, size_t length, int32_t vertex_count);
  void PrepareForLoops(const float* coords, size_t length, int32_t vertex_count);
  // Forgets the borrowed coordinates; AddLoop does nothing until the next prepare.
  void FinishLoops();

  // Triangulates vertices start .. end - 1 as one polygon; a closing vertex equal to the first
  // is dropped. False, with nothing done, when the range is not within
  // 0 <= start <= end <= min(vertex_count, length / 2). True otherwise, also when nothing was
  // produced: fewer than 3 vertices, nothing borrowed, or a coordinate that is not finite.
  bool AddLoop(int32_t start, int32_t end);

  // Empties the triangle list and the synthetic vertices (numbering restarts) and forgets the
  // borrowed coordinates.
  void Clear();

  // Three vertex numbers per triangle, in GLU's order.
  const std::vector<int32_t>& indices() const { return indices_; }
  // x, y of the synthetic vertices made while int32 (float) coordinates were borrowed.
  const std::vector<int32_t>& synthetic_int() const { return synthetic_int_; }
  const std::vector<float>& synthetic_float() const { return synthetic_float_; }
  // Synthetic vertices of either type since the last Clear.
  size_t num_synthetic_vertices() const { return synthetic_vertices_.size(); }

 private:
  // A vertex GLU made. GLU keeps the record's address and hands it back to OnVertex, which
  // tells it from a loop vertex by whether it lies inside `loop_vertices_`.
  struct SyntheticVertex {
    std::array<double, 3> coords;
    int32_t number;
  };

  Tessellator(const GluTessFunctions* glu, GLUtesselator* tess) : glu_(glu), tess_(tess) {}

  static void OnVertex(void* record, void* polygon);
  static void OnCombine(double coords[3], void* parents[4], float weights[4], void** out,
                        void* polygon);

  void Prepare(const int32_t* int_coords, const float* float_coords, size_t length,
               int32_t vertex_count);
  int32_t NumberOf(const void* record) const;
  void* MakeSyntheticVertex(const double coords[3]);

  const GluTessFunctions* glu_;
  GLUtesselator* tess_;
  std::vector<int32_t> synthetic_int_;
  std::vector<float> synthetic_float_;
  std::vector<int32_t> indices_;
  // Deque: records keep their addresses while GLU holds them.
  std::deque<SyntheticVertex> synthetic_vertices_;
  std::vector<std::array<double, 3>> loop_vertices_;
  int32_t loop_start_ = 0;
  const int32_t* int_coords_ = nullptr;
  const float* float_coords_ = nullptr;
  size_t coords_length_ = 0;
  int32_t vertex_count_ = 0;
};

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_TESSELLATOR_H_
