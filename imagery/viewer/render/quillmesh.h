// Quillmesh: the viewer's surface of textured 3D mesh tiles (nodes), driven by the Java side
// through the viewer API binding. Every operation runs on the GL thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_H_
#define ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_H_

#include <memory>
#include <string>

#include "imagery/viewer/api/platform_services.h"
#include "proto/client/geom.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class Quillmesh {
 public:
  // A surface over `context`'s services (asked anew at each use; the context must outlive the
  // surface). No GL work is done before OnSurfaceCreated.
  static std::unique_ptr<Quillmesh> create(PlatformContext* context);

  virtual ~Quillmesh() = default;
  // Makes the GL objects for a new surface; decoded nodes and their images are kept and are
  // uploaded again by the next frame.
  virtual void OnSurfaceCreated() = 0;
  // Fetches new nodes, clears the frame and draws every decoded node. Nothing is drawn before
  // the first OnSurfaceCreated.
  virtual void OnDrawFrame(const lumo_shared::geom::Camera& camera, double nearPlane,
                           double farPlane) = 0;
  // Adds a node to be fetched from `url` at the next frame (a URL pushed twice is two nodes).
  virtual void PushBackNode(const std::string& url) = 0;
  // Destroys every node with its meshes, buffers and textures.
  virtual void ClearNodes() = 0;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_H_
