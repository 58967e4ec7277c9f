// Draws one photo-sphere patch of a known 4x4 tile on an offscreen context and prints the
// texture, uniforms, mesh and read-back pixels, one item per line, for the numpy oracle
// gl_mesh_oracle_test.py to predict from the vertex shader's formulas. Test-only.
#include <cstdio>
#include <string>
#include <vector>

#include "imagery/viewer/gl/gl_mesh.h"
#include "imagery/viewer/gl/gl_program_backend.h"
#include "imagery/viewer/gl/gl_test_util.h"
#include "imagery/viewer/gl/shader_programs.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr int kSize = 64;
constexpr int kTexels = 4;
constexpr int kColumns = 5;
constexpr int kRows = 5;

int Run() {
  std::string error;
  auto context = testing::OffscreenGlContext::Create(kSize, kSize, &error);
  if (context == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  GlProgramBackend backend;
  {
    std::vector<uint8_t> texels;
    for (int t = 0; t < kTexels; ++t) {
      for (int s = 0; s < kTexels; ++s) {
        texels.insert(texels.end(), {static_cast<uint8_t>(20 + 70 * s),
                                     static_cast<uint8_t>(250 - 60 * t),
                                     static_cast<uint8_t>((s * 97 + t * 53) % 256), 255});
      }
    }
    auto texture = MakeTexture(texels, kTexels, kTexels);
    // The patch u, v in [0.4, 0.6], w from 1 to 1.4 across the columns; the tile transform maps
    // that range onto the whole texture.
    std::vector<float> vertices;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        vertices.insert(vertices.end(), {0.4f + 0.05f * c, 0.4f + 0.05f * r, 1.0f + 0.1f * c});
      }
    }
    std::vector<uint16_t> indices;
    for (int r = 0; r + 1 < kRows; ++r) {
      if (r > 0) indices.push_back(static_cast<uint16_t>(r * kColumns));  // degenerate joins
      for (int c = 0; c < kColumns; ++c) {
        indices.push_back(static_cast<uint16_t>(r * kColumns + c));
        indices.push_back(static_cast<uint16_t>((r + 1) * kColumns + c));
      }
      indices.push_back(static_cast<uint16_t>((r + 1) * kColumns + kColumns - 1));
    }
    const float c[4] = {5, 5, -2, -2};
    const float e[4] = {1, 1, 0, 0};
    const float g[16] = {1.5f, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0.05f, 0, 0, 1};
    GlMesh mesh(vertices, indices, PanoramaProjection());
    PhotoSphereProgram program(&backend);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    program.Use();
    texture->Bind();
    program.h.SetInt(0);
    program.i.SetInt(0);
    program.c.SetVec4(c);
    program.d.SetVec4(c);
    program.e.SetVec4(e);
    program.g.SetMatrix4(g);
    program.j.SetFloat(1);
    program.k.SetFloat(1);
    mesh.Draw(program);

    std::printf("texture %d %d", kTexels, kTexels);
    for (uint8_t v : texels) std::printf(" %d", v);
    std::printf("\nuniforms");
    for (float v : c) std::printf(" %.9g", v);
    for (float v : e) std::printf(" %.9g", v);
    for (float v : g) std::printf(" %.9g", v);
    std::printf("\nvertices");
    for (float v : vertices) std::printf(" %.9g", v);
    std::printf("\nindices");
    for (uint16_t v : indices) std::printf(" %d", v);
    std::printf("\npixels %d %d", kSize, kSize);
    for (uint8_t v : context->ReadPixels()) std::printf(" %d", v);
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

int main() { return geo_imagery_viewer_lib_render::Run(); }
