// Depth models of a photo: a constant 100 m, or a depth map (a grid of plane numbers over the
// panorama and a table of planes) decoded from the metadata's cursor overlay. Immutable after
// construction; safe to share between threads.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_DEPTH_MODEL_H_
#define ZUD_IMAGERY_VIEWER_RENDER_DEPTH_MODEL_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {

class DepthModel {
 public:
  static const char kTypeKey;

  // Every depth model answers DepthModel's key; each class also its own.
  virtual bool IsInstanceOf(const void* typeKey) const { return typeKey == &kTypeKey; }
  virtual ~DepthModel() = default;
  // The distance to the scene in the direction of panorama coordinates uv (each in [0, 1]).
  virtual double DistanceAt(const double uv[2]) const = 0;
};

class ConstantDepth : public DepthModel {
 public:
  static const char kTypeKey;
  static constexpr double kDistance = 100.0;

  bool IsInstanceOf(const void* typeKey) const override {
    return typeKey == &kTypeKey || DepthModel::IsInstanceOf(typeKey);
  }
  double DistanceAt(const double uv[2]) const override { return distance; }

  double distance = kDistance;
};

// Depth map bytes, little-endian (doc/formats/depth_map.md):
//
//   +0  u8   header size h
//   +1  u16  plane count P
//   +3  u16  grid width W
//   +5  u16  grid height H
//   +7  u8   offset o of the plane indices (o >= h)
//   +o  u8[W*H]        plane number per cell, rows top to bottom; 0 = sky
//   +o+W*H  f32[4*P]   planes (nx, ny, nz, d): the points p with n.p + d = 0
class DepthMap : public DepthModel {
 public:
  static const char kTypeKey;
  static constexpr int kPlaneSlots = 256;
  // Where sky and unusable planes are placed, and the nearest a plane may be.
  static constexpr double kFarDistance = 500.0;
  static constexpr double kNearDistance = 0.1;

  struct Hit {
    Vector3d point;
    Vector3d normal;
  };

  // Decodes `bytes`; never fails. Data that does not hold its header, grid and planes leaves
  // the reset state (one sky cell: a sphere of 100 m). Data declaring more than 256 planes is
  // accepted with the first 256 (plane numbers are bytes).
  explicit DepthMap(const std::string& bytes);

  bool IsInstanceOf(const void* typeKey) const override {
    return typeKey == &kTypeKey || DepthModel::IsInstanceOf(typeKey);
  }
  // The length of Intersect(uv).point.
  double DistanceAt(const double uv[2]) const override;
  // The scene point seen in the direction of uv (distances clamped to [0.1, 500], sky and
  // planes giving no distance at 500) and the plane's normal facing the viewer.
  Hit Intersect(const double uv[2]) const;

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  const std::vector<uint8_t>& planeIndices() const { return planeIndices_; }
  const std::vector<std::array<float, 4>>& planes() const { return planes_; }

 private:
  void Reset();

  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> planeIndices_;
  std::vector<std::array<float, 4>> planes_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_DEPTH_MODEL_H_
