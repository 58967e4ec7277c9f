/*
 * Holds a patch's vertices and strip indices in client memory, measures them at construction and
 * uploads the vertices lazily. Both constructors end in ComputeBoxes, which makes no GL call of
 * its own. The first Draw creates the vertex buffer and later draws reuse it until DropBuffer,
 * after which the next Draw uploads again from the same arrays.
 */
#include "imagery/viewer/gl/gl_mesh.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace geo_imagery_viewer_lib_render {

namespace {

// The distance of the inner box's points from the photo's centre.
constexpr double kInnerDistance = 10.0;

void Extend(GlMesh::Box& box, const Vector3d& p) {
  for (int axis = 0; axis < 3; ++axis) {
    box[axis] = std::min(box[axis], p[axis]);
    box[axis + 3] = std::max(box[axis + 3], p[axis]);
  }
}

// Inverted infinities, so the first point given to Extend sets both ends of each axis.
GlMesh::Box EmptyBox() {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  return {kInf, kInf, kInf, -kInf, -kInf, -kInf};
}

}  // namespace

// The storage members are declared before the pointers, so the vectors are already moved in when
// data() and size() are read; reordering the fields would break this.
GlMesh::GlMesh(std::vector<float> vertices, std::vector<uint16_t> indices,
               const PanoramaProjection& projection)
    : vertexStorage_(std::move(vertices)),
      indexStorage_(std::move(indices)),
      vertices_(vertexStorage_.data()),
      vertexCount_(static_cast<int>(vertexStorage_.size() / 3)),
      indices_(indexStorage_.data()),
      indexCount_(static_cast<int>(indexStorage_.size())) {
  ComputeBoxes(projection);
}

GlMesh::GlMesh(const float* vertices, int vertexCount, const uint16_t* indices, int indexCount,
               const PanoramaProjection& projection)
    : vertices_(vertices),
      vertexCount_(vertexCount),
      indices_(indices),
      indexCount_(indexCount) {
  ComputeBoxes(projection);
}

GlMesh::~GlMesh() = default;

void GlMesh::ComputeBoxes(const PanoramaProjection& projection) {
  if (vertices_ == nullptr || vertexCount_ <= 0) return;
  gridBox_ = outerBox_ = innerBox_ = EmptyBox();
  for (int k = 0; k < vertexCount_; ++k) {
    const Vector3d uvw{vertices_[3 * k], vertices_[3 * k + 1], vertices_[3 * k + 2]};
    Extend(gridBox_, uvw);
    const Vector3d point = projection.ToPoint(uvw);
    Extend(outerBox_, point);
    Extend(innerBox_, Scale(Normalize(point), kInnerDistance));
  }
}

void GlMesh::Draw(PhotoSphereProgram& program) {
  if (vertices_ == nullptr || indices_ == nullptr || vertexCount_ == 0 || indexCount_ == 0) {
    return;
  }
  if (vertexBuffer_ == nullptr) {
    vertexBuffer_ = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    vertexBuffer_->Fill3f(vertices_, vertexCount_);
  }
  program.f.BindBuffer3(*vertexBuffer_);
  // The indices stay in client memory, so no GL_ELEMENT_ARRAY_BUFFER may be bound here; otherwise
  // GL would read the pointer as an offset.
  glDrawElements(GL_TRIANGLE_STRIP, indexCount_, GL_UNSIGNED_SHORT, indices_);
  program.f.SetArrayEnabled(false);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlMesh::DropBuffer() { vertexBuffer_.reset(); }

}  // namespace geo_imagery_viewer_lib_render
