// The overlays the frame draws over the dominant photo with the line program: the swipe rails
// (strips and discs with their shadows), the neighbour arrows and the route arrow.
#include <GLES2/gl2.h>

#include <cmath>
#include <limits>

#include "imagery/viewer/render/overlay_geometry.h"
#include "imagery/viewer/render/renderer_impl.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Six (x, y, edge) vertices of one triangle strip: x across the rail, y along it.
constexpr float kRailStrip[18] = {0, 1, 0, 0, 0, 0, 0.5f, 1, 1, 0.5f, 0, 1, 1, 1, 0, 1, 0, 0};
// Nine (x, y, edge) vertices of one triangle fan: the chevron, pointing along +y.
constexpr float kNavArrow[27] = {0,     0.55f, 1, 0.15f,  0.4f, 0, 0.15f, 0.5f, 0,
                                 0,     0.6f,  0, -0.15f, 0.5f, 0, -0.15f, 0.4f, 0,
                                 0,     0.5f,  0, 0.15f,  0.4f, 0, 0,     0.55f, 1};
// The last component is alpha, which SetColour multiplies by the overlay's opacity before the
// upload.
constexpr float kRailColour[4] = {31 / 255.0f, 180 / 255.0f, 250 / 255.0f, 192 / 255.0f};
constexpr float kRailShadowColour[4] = {32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 64 / 255.0f};
constexpr float kArrowShadowColour[4] = {0, 0, 0, 0.6f};
constexpr float kArrowColour[4] = {0.9f, 0.9f, 0.9f, 1};
// Single-precision offsets of the arrows' shadow and body.
constexpr double kNavArrowLift = 0.014999999664723873;
// Used with both signs along z: the shadow sits this far below the arrow's plane and the body this
// far above it, about 0.04 apart.
constexpr double kRouteArrowLift = 0.019999999552965164;

// Takes a point packed as x = longitude, y = latitude, z = altitude, so it must not be given a
// point that is already in world coordinates.
Vector3d World(const Vector3d& p) { return LngLatAltToWorld(p.x, p.y, p.z); }

// Scales only the alpha; red, green and blue go through unchanged.
void SetColour(ShaderVariable& variable, const float colour[4], float alphaFactor) {
  variable.SetVec4(colour[0], colour[1], colour[2], colour[3] * alphaFactor);
}

// Matrices are narrowed to floats only here, after the whole product has been formed from Matrix4d
// values. The temporary array lives until the call ends, so its pointer is valid for the upload.
void SetMatrix(ShaderVariable& variable, const Matrix4d& m) {
  variable.SetMatrix4(ToFloats(m).data());
}

}  // namespace

// Chooses an anchor for the rail set, then draws the rails if RailsShownFor allows it. Returns
// false when they are hidden, and true once the draw loops have run, even if every strip and disc
// was culled.
bool RendererImpl::DrawRails(const ViewCamera& view, Photo& photo, const FrameContext& frame,
                             const api::RenderOptions& options) {
  areaConnectivity->Update(view, &photo, platformContext->GetNetworkService());
  const Vector3d camera = view.Location();
  PhotoTarget anchor;
  const AreaPageRequest* centre = areaConnectivity->centre_request();
  // While the centre page is requested but not yet answered, this search is skipped and the anchor
  // comes from the cached photos below.
  if (centre == nullptr || centre->state == kRequestAnswered) {
    double best = std::numeric_limits<double>::infinity();
    const Vector3d at = World(camera);
    // Positions only; the nearest vertex alone is copied, with its id.
    RailVertex nearest;
    for (const auto& [key, page] : areaConnectivity->pages()) {
      const AreaPageRequest& request = *page.request;
      if (request.state != kRequestAnswered || !Contains(page.bounds, camera.x, camera.y)) {
        continue;
      }
      for (int32_t k = 0; k < request.VertexCount(); ++k) {
        // Distances are measured between world positions, so altitude counts as well as longitude
        // and latitude. On a tie the vertex met first stays, because the comparison is strict.
        const double d = Norm(Subtract(at, World(request.VertexPosition(k))));
        if (d < best) {
          best = d;
          nearest = {&request, k};
        }
      }
    }
    if (nearest.page != nullptr) anchor = nearest.Target();
  }
  // No page gave a usable vertex, so fall back to the cached photo nearest to the eye. Squared
  // distances give the same order as distances and save the root.
  if (!anchor.IsValid()) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [id, cached] : photoCache.photos()) {
      if (cached == nullptr) continue;
      const PhotoPose& pose = cached->GetPose();
      // Written as a negated comparison so that a NaN altitude is rejected too, along with any at
      // or below minus the earth's radius.
      if (!(pose.altitude > -kEarthRadiusMeters)) continue;
      const double d2 = SquaredNorm(Subtract(pose.position, view.eye));
      if (d2 < best) {
        best = d2;
        anchor.longitude = pose.longitude;
        anchor.latitude = pose.latitude;
        anchor.altitude = pose.altitude;
        anchor.id = cached->id;
      }
    }
  }
  // Runs before the visibility check, so the rail set keeps following the camera while the rails
  // are hidden. The anchor may still be invalid here if both searches found nothing.
  railSet->SetAnchor(anchor);
  if (!RailsShownFor(photo, options.uiSwipeRailOpacity)) return false;

  LineProgram& program = *lineProgram;
  program.Use();
  LineGeometry& g = railSet->geometry;
  const double w = options.railWidthMeters;
  // Both buffers are made on the first visible draw and reused afterwards; the strip buffer alone
  // tells whether that has happened, so the two must be created and dropped together.
  if (g.stripBuffer == nullptr) {
    g.stripBuffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    g.stripBuffer->Fill3f(kRailStrip, 6);
    g.discBuffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    g.discBuffer->Fill3f(g.discVertices.data(), kDiscVertexCount);
  }
  // Every rail fragment at depth 0 under GL_LESS: the first one written at a pixel keeps all
  // later ones out, so overlapping strips, discs and shadows blend once.
  glEnable(GL_DEPTH_TEST);
  // With depth 0 and GL_LESS, a rail fragment passes only where the stored depth is above 0, and
  // the write mask must be on for it to block later ones. These settings are still in force on
  // return.
  glDepthFunc(GL_LESS);
  glDepthRangef(0, 0);
  glDepthMask(GL_TRUE);
  // Multiplied on the right of a strip or disc matrix, so it moves along the local z, which
  // ScaleColumns leaves at factor 1. A height of 2 lowers the shadow by 0.25.
  const Matrix4d shadowShift = Translation(0, 0, -0.125 * g.height);
  const Vector3d offset = RailGroundOffset(g, view);
  const auto count = static_cast<int64_t>(g.vertices.size());
  std::vector<Matrix4d> strips;
  for (const auto& [i, j] : g.edges) {
    // An edge may name a vertex that is not in the list; such edges are skipped rather than read
    // out of range.
    if (i < 0 || j < 0 || i >= count || j >= count) continue;
    const Vector3d p = {g.vertices[i][0] + offset.x, g.vertices[i][1] + offset.y,
                        g.vertices[i][2] + offset.z};
    const Vector3d q = {g.vertices[j][0] + offset.x, g.vertices[j][1] + offset.y,
                        g.vertices[j][2] + offset.z};
    const Vector3d P = World(p), Q = World(q);
    Vector4d hp = Transform(view.viewProjection, {P.x, P.y, P.z, 1});
    Vector4d hq = Transform(view.viewProjection, {Q.x, Q.y, Q.z, 1});
    // Only the verdict is used: the strip is still built from the full segment P to Q, and the GL
    // clips it.
    if (!ClipSegmentToFrustum(hp, hq)) continue;
    // The edge is treated as a photo pose standing at p and facing Q, so FrameContext supplies the
    // matrix that lays the strip's y axis along the edge.
    const Vector2d along = HeadingAndTiltTowards(p, Q);
    const double length = Norm(Subtract(Q, P));
    const PhotoPose pose(p.x, p.y, p.z, along.x, along.y, 0);
    // Scaling applies first, then the shift. With w = 2, strip x of 0, 0.5 and 1 becomes -1, 0 and
    // 1, centring the rail on the edge, while y runs from 0 to length.
    Matrix4d m = Translation(-w / 2, 0, 0);
    ScaleColumns(m, w, length, 1);
    strips.push_back(Multiply(FrameContext(view, pose).photoToClip, m));
  }
  std::vector<Matrix4d> discs;
  for (const auto& vertex : g.vertices) {
    const Vector3d p = {vertex[0] + offset.x, vertex[1] + offset.y, vertex[2] + offset.z};
    if (Dot(Subtract(World(p), view.eye), view.forward) < 0) continue;  // behind the camera
    Matrix4d m = FrameContext(view, PhotoPose(p.x, p.y, p.z)).photoToClip;
    ScaleColumns(m, w / 2, w / 2, 1);
    discs.push_back(m);
  }
  const float opacity = options.uiSwipeRailOpacity;
  // Order decides what is seen, since the first fragment at a pixel wins: everything drawn with 1
  // takes precedence over everything drawn with 0.
  for (const int discard : {1, 0}) {
    program.e.SetInt(discard);
    // Bodies go before shadows, so within a pass a shadow fills only pixels that no body has
    // taken.
    for (const bool shadow : {false, true}) {
      SetColour(program.d, shadow ? kRailShadowColour : kRailColour, opacity);
      program.f.SetFloat(shadow ? 3.0f : 1.0f);
      program.b.BindBuffer3(*g.stripBuffer);
      for (const Matrix4d& m : strips) {
        SetMatrix(program.a, shadow ? Multiply(m, shadowShift) : m);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 6);
      }
      program.b.BindBuffer3(*g.discBuffer);
      for (const Matrix4d& m : discs) {
        SetMatrix(program.a, shadow ? Multiply(m, shadowShift) : m);
        glDrawArrays(GL_TRIANGLE_FAN, 0, kDiscVertexCount);
      }
    }
  }
  return true;
}

void RendererImpl::DrawNeighbourArrows(Photo& photo, const FrameContext& frame,
                                       const api::RenderOptions& options, bool railsDrawn) {
  LineProgram& program = *lineProgram;
  program.Use();
  if (navArrowBuffer == nullptr) {
    navArrowBuffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    navArrowBuffer->Fill3f(kNavArrow, 9);
  }
  // Rails may have left depth 0 under GL_LESS, which would reject arrows crossing them; with the
  // test off, draw order alone decides.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  const Vector3d g = ArrowAnchor(frame);
  const Matrix4d down = Translation(0, 0, -kNavArrowLift);
  const Matrix4d up = Translation(0, 0, kNavArrowLift);
  program.e.SetInt(0);
  program.f.SetFloat(1.0f);
  program.b.BindBuffer3(*navArrowBuffer);
  const float opacity = options.uiNavArrowOpacity;
  for (const NeighborLink& link : photo.metadataRequest.neighbors) {
    const Matrix4d mvp =
        Multiply(frame.photoToClip, Multiply(Translation(g.x, g.y, g.z), link.rotation));
    // When no rails were drawn the rail set is not consulted and each link gets its arrow.
    if (railsDrawn && railSet->CoversTarget(LinkTargetOf(link))) continue;  // rails show it
    // Shadow first, then body on top: without a depth test the later draw covers the earlier, the
    // reverse of the order in DrawRails.
    SetMatrix(program.a, Multiply(mvp, down));
    SetColour(program.d, kArrowShadowColour, opacity);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 9);
    SetMatrix(program.a, Multiply(mvp, up));
    SetColour(program.d, kArrowColour, opacity);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 9);
  }
  program.b.SetArrayEnabled(false);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RendererImpl::DrawRouteArrow(const FrameContext& frame) {
  LineProgram& program = *lineProgram;
  program.Use();
  // The mesh is built once, from the turn held at that moment. A later change of routeArrowTurn
  // shows only if routeArrowVertexBuffer is reset.
  if (routeArrowVertexBuffer == nullptr) {
    RouteArrowMesh mesh = BuildRouteArrowMesh(routeArrowTurn);
    routeArrowVertices = std::move(mesh.vertices);
    routeArrowIndices = std::move(mesh.indices);
    routeArrowVertexBuffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    routeArrowIndexBuffer = std::make_unique<GlBuffer>(GL_ELEMENT_ARRAY_BUFFER);
    routeArrowVertexBuffer->Fill3f(routeArrowVertices.data(),
                                   static_cast<int>(routeArrowVertices.size() / 3));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, routeArrowIndexBuffer->id);
    // The element count serves as the byte size because each index is one byte, matching
    // GL_UNSIGNED_BYTE in the draws; the mesh can therefore address at most 256 vertices.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(routeArrowIndices.size()),
                 routeArrowIndices.data(), GL_STATIC_DRAW);
  }
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  const Vector3d g = ArrowAnchor(frame);
  Matrix4d m = Translation(g.x, g.y, g.z);
  // The pose heading is converted from degrees, while routeArrowHeading is already in radians. A
  // heading of 90 gives about 1.571, so a routeArrowHeading of 0.5 leaves a turn of about 1.071.
  const float turn = static_cast<float>(frame.pose->heading * kDegreesToRadians) - routeArrowHeading;
  RotateZ(m, turn);
  const Matrix4d mvp = Multiply(frame.photoToClip, m);
  program.e.SetInt(0);
  program.f.SetFloat(1.0f);
  program.b.BindBuffer3(*routeArrowVertexBuffer);
  // Needed on every call, because the binding is cleared at the end and the null pointer in
  // glDrawElements means offset 0 in the bound index buffer.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, routeArrowIndexBuffer->id);
  const auto indices = static_cast<GLsizei>(routeArrowIndices.size());
  // The shift of 4 along y applies before the rotation, so the arrow stands 4 units from the
  // anchor in the direction it points.
  SetMatrix(program.a, Multiply(mvp, Translation(0, 4, -kRouteArrowLift)));
  SetColour(program.d, kArrowShadowColour, 1);
  glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_BYTE, nullptr);
  SetMatrix(program.a, Multiply(mvp, Translation(0, 4, kRouteArrowLift)));
  SetColour(program.d, kArrowColour, 1);
  glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_BYTE, nullptr);
  program.b.SetArrayEnabled(false);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

}  // namespace geo_imagery_viewer_lib_render
