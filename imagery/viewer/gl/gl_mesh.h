// GlMesh: one patch of the photo sphere (grid vertices and a triangle strip), drawn with the
// photo-sphere program. GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_GL_GL_MESH_H_
#define ZUD_IMAGERY_VIEWER_GL_GL_MESH_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/gl/math/panorama_projection.h"
#include "imagery/viewer/gl/shader_programs.h"

namespace geo_imagery_viewer_lib_render {

class GlMesh {
 public:
  // Minimum (x, y, z) then maximum (x, y, z).
  using Box = std::array<double, 6>;

  // A patch with its own storage: `vertices` holds (u, v, w) triples.
  GlMesh(std::vector<float> vertices, std::vector<uint16_t> indices,
         const PanoramaProjection& projection);
  // A patch over built-in tables that outlive it.
  GlMesh(const float* vertices, int vertexCount, const uint16_t* indices, int indexCount,
         const PanoramaProjection& projection);
  GlMesh(const GlMesh&) = delete;
  GlMesh& operator=(const GlMesh&) = delete;
  virtual ~GlMesh();

  // Boxes of the grid vertices, of their points in the photo's frame, and of those points
  // moved along their directions to distance 10.
  virtual const Box& OuterBox() const { return outerBox_; }
  virtual const Box& GridBox() const { return gridBox_; }
  virtual const Box& InnerBox() const { return innerBox_; }
  // Draws the strip with `program` (current, uniforms set) through attribute f; nothing
  // without vertices or indices. The vertex buffer is made on the first draw.
  virtual void Draw(PhotoSphereProgram& program);
  // Destroys the vertex buffer (after a new surface was created).
  virtual void DropBuffer();

  int vertexCount() const { return vertexCount_; }
  int indexCount() const { return indexCount_; }
  bool has_buffer() const { return vertexBuffer_ != nullptr; }

 private:
  void ComputeBoxes(const PanoramaProjection& projection);

  std::vector<float> vertexStorage_;
  std::vector<uint16_t> indexStorage_;
  const float* vertices_;
  int vertexCount_;
  const uint16_t* indices_;
  int indexCount_;
  Box gridBox_{};
  Box outerBox_{};
  Box innerBox_{};
  std::unique_ptr<GlBuffer> vertexBuffer_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_GL_MESH_H_
