/*
 * Checks the GL layer by drawing into a 64 x 64 offscreen context and reading pixels back; two
 * plain tests cover extension splitting and define formatting without a context. GlTest gives each
 * of its tests a new context, a new backend and a frame cleared to transparent black, so a pixel
 * nothing has drawn on reads 0, 0, 0, 0. The drawing tests call Use before they set uniforms,
 * since a uniform call acts on the current program, then draw a small strip and compare chosen
 * pixels.
 */
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/image.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/gl/gl_mesh.h"
#include "imagery/viewer/gl/gl_program_backend.h"
#include "imagery/viewer/gl/gl_status_codes.h"
#include "imagery/viewer/gl/gl_test_util.h"
#include "imagery/viewer/gl/shader_program.h"
#include "imagery/viewer/gl/shader_programs.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::OffscreenGlContext;
using testing::Rgba;

constexpr int kSize = 64;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The default tolerance of 1 allows for rounding when a colour is stored in 8 bits per channel.
void ExpectColour(const Rgba& actual, const Rgba& expected, int tolerance = 1) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
  }
}

TEST(ExtensionScanTest, SplitsOnEveryBlank) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"A B C", {"A", "B", "C"}},
      {"A B C ", {"A", "B", "C"}},
      {"A  B ", {"A", "", "B"}},
      {"", {}},
      {" ", {""}},
      {nullptr, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlProgramBackend::SplitExtensions(c.text), c.names)
        << (c.text == nullptr ? "null" : c.text);
  }
}

TEST(ShaderDefineTest, Format) {
  // A value of 0 means no line at all, while -1 still produces one.
  EXPECT_EQ(MakeShaderDefine({"_a", 0}), "");
  EXPECT_EQ(MakeShaderDefine({"_a", 2}), "#define _a 2\n");
  EXPECT_EQ(MakeShaderDefine({"_a", -1}), "#define _a -1\n");
  // Uncut, the line would take 8 + 200 + 3 = 211 characters: the directive, the name, and a blank,
  // the digit and the newline.
  const std::string cut = MakeShaderDefine({std::string(200, 'x'), 1});
  EXPECT_EQ(cut.size(), 127u);
  EXPECT_EQ(cut.substr(0, 8), "#define ");
}

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = OffscreenGlContext::Create(kSize, kSize, &error);
    // A fatal failure here makes gtest skip the test body, and it stops SetUp before the backend's
    // constructor queries GL without a context.
    ASSERT_NE(context_, nullptr) << error;
    backend_ = std::make_unique<GlProgramBackend>();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // With 64 pixels a side, pixel 32 has its centre at 32.5 / 32 - 1 = 0.016 in NDC, half a pixel
  // off the exact middle.
  Rgba Centre() const { return context_->PixelAt(kSize / 2, kSize / 2); }

  // Declared before the backend, so the backend is destroyed first, while the context still
  // exists.
  std::unique_ptr<OffscreenGlContext> context_;
  std::unique_ptr<GlProgramBackend> backend_;
};

TEST_F(GlTest, ClearedFrameReadsBackClearColour) {
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153.
  ExpectColour(context_->PixelAt(0, 0), {51, 102, 153, 255});
  ExpectColour(context_->PixelAt(kSize - 1, kSize - 1), {51, 102, 153, 255});
  EXPECT_FALSE(backend_->extensions().empty());
}

TEST_F(GlTest, AllFiveProgramsBuild) {
  PhotoSphereProgram sphere(backend_.get());
  LineProgram line(backend_.get());
  LabelProgram label(backend_.get());
  IconProgram icon(backend_.get());
  QuillmeshProgram mesh(backend_.get());
  ShaderProgram* programs[] = {&sphere, &line, &label, &icon, &mesh};
  for (ShaderProgram* program : programs) {
    EXPECT_EQ(program->programId(), 0u);  // nothing is compiled before first use
    program->EnsureBuilt();
    EXPECT_NE(program->programId(), 0u) << program->VertexShaderSource() << "\n"
                                        << backend_->last_info_log();
    // The programs share one backend, whose report describes only the latest build, so it must be
    // read before the next program is built.
    EXPECT_TRUE(backend_->last_build_status().ok());
  }
  // GL reports -1 for a name that is not active in the linked program.
  EXPECT_NE(sphere.f.AttribLocation(), -1);
  EXPECT_NE(sphere.j.UniformLocation(), -1);
  EXPECT_EQ(sphere.f.UniformLocation(), -1);  // an attribute is no uniform
  EXPECT_NE(mesh.c.AttribLocation(), -1);
  EXPECT_NE(label.g.UniformLocation(), -1);
}

// A program whose sources the test changes.
class EditableProgram : public ShaderProgram {
 public:
  // The base class is constructed before the source strings exist; that works because nothing is
  // compiled until Use or EnsureBuilt.
  EditableProgram(GlProgramBackend* backend, const std::string& vertex,
                  const std::string& fragment)
      : ShaderProgram(backend) {
    vertexSource_ = vertex;
    fragmentSource_ = fragment;
  }
  const std::string& VertexShaderSource() const override { return vertexSource_; }
  const std::string& FragmentShaderSource() const override { return fragmentSource_; }
  // A new source takes effect at the next build; the test relies on a failed build being tried
  // again.
  void SetVertex(const std::string& source) { vertexSource_ = source; }
  void SetFragment(const std::string& source) { fragmentSource_ = source; }
};

constexpr char kGoodVertex[] = "attribute vec2 a;void main(){gl_Position=vec4(a,0,1);}";
constexpr char kGoodFragment[] = "precision mediump float;void main(){gl_FragColor=vec4(1);}";

// Both sources start out broken and are repaired one at a time, so the reported failure moves from
// the vertex stage to the fragment stage, then to linking, and ends in success.
TEST_F(GlTest, FailedBuildIsReportedAndRetried) {
  EditableProgram program(backend_.get(), "void main(){ this is not glsl", "also broken");
  program.Use();
  EXPECT_EQ(program.programId(), 0u);
  // The vertex stage is named: the fragment shader was never compiled.
  EXPECT_EQ(backend_->last_build_status().logged_code(), kVertexShaderCompileFailed);
  EXPECT_FALSE(backend_->last_info_log().empty());
  EXPECT_EQ(program.programId(), 0u);

  program.SetVertex(kGoodVertex);
  program.EnsureBuilt();
  EXPECT_EQ(program.programId(), 0u);
  EXPECT_EQ(backend_->last_build_status().logged_code(), kFragmentShaderCompileFailed);

  // Reads a varying the vertex shader never writes: compiles, does not link.
  program.SetFragment("precision mediump float;varying vec4 q;void main(){gl_FragColor=q;}");
  program.EnsureBuilt();
  EXPECT_EQ(program.programId(), 0u);
  EXPECT_EQ(backend_->last_build_status().logged_code(), kProgramLinkFailed);

  program.SetFragment(kGoodFragment);
  program.Use();
  EXPECT_NE(program.programId(), 0u);
  EXPECT_TRUE(backend_->last_build_status().ok());
}

// A patch around the panorama's centre (the direction (0, 1, 0)) seen through g: x -> x, z -> y.
constexpr float kFrontView[16] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1};

std::unique_ptr<GlMesh> CentrePatch() {
  // Four (u, v, w) corners with w = 1, around (0.5, 0.5); the strip 0, 1, 2, 3 makes two triangles
  // that cover the rectangle.
  std::vector<float> vertices = {0.4f, 0.4f, 1, 0.6f, 0.4f, 1, 0.4f, 0.6f, 1, 0.6f, 0.6f, 1};
  return std::make_unique<GlMesh>(std::move(vertices), std::vector<uint16_t>{0, 1, 2, 3},
                                  PanoramaProjection());
}

TEST_F(GlTest, PhotoSphereBlendsTwoTextures) {
  const Rgba first{200, 40, 10, 255};
  const Rgba second{20, 100, 240, 255};
  auto first_texture = SolidTexture(first);
  auto second_texture = SolidTexture(second);
  PhotoSphereProgram program(backend_.get());
  auto patch = CentrePatch();
  for (const float j : {0.0f, 0.25f, 1.0f}) {
    SCOPED_TRACE(j);
    glClear(GL_COLOR_BUFFER_BIT);
    program.Use();
    // Each texture is bound on its own unit, which h and i then select by number; unit 0 is left
    // active.
    glActiveTexture(GL_TEXTURE0);
    first_texture->Bind();
    glActiveTexture(GL_TEXTURE1);
    second_texture->Bind();
    glActiveTexture(GL_TEXTURE0);
    program.h.SetInt(0);
    program.i.SetInt(1);
    // Maps the patch's range onto the whole tile: 5 x 0.4 - 2 = 0 and 5 x 0.6 - 2 = 1.
    program.c.SetVec4(5, 5, -2, -2);
    program.d.SetVec4(5, 5, -2, -2);
    program.e.SetVec4(1, 1, 0, 0);
    program.g.SetMatrix4(kFrontView);
    program.j.SetFloat(j);
    program.k.SetFloat(1);
    patch->Draw(program);
    // j is the share of the first texture. At j = 0.25 red is 20 x 0.75 + 200 x 0.25 = 65, green
    // is 85, and blue is 182.5, rounded to 183.
    Rgba expected;
    for (int channel = 0; channel < 4; ++channel) {
      expected[channel] = static_cast<uint8_t>(
          std::lround(second[channel] * (1 - j) + first[channel] * j));
    }
    ExpectColour(Centre(), expected);
  }
  EXPECT_TRUE(patch->has_buffer());
  patch->DropBuffer();
  EXPECT_FALSE(patch->has_buffer());
}

TEST_F(GlTest, EmptyMeshDrawsNothing) {
  PhotoSphereProgram program(backend_.get());
  // Three vertices but no indices: Draw returns on the zero index count before it makes a buffer.
  GlMesh mesh(std::vector<float>{0.4f, 0.4f, 1, 0.6f, 0.4f, 1, 0.4f, 0.6f, 1},
              std::vector<uint16_t>{}, PanoramaProjection());
  program.Use();
  mesh.Draw(program);
  EXPECT_FALSE(mesh.has_buffer());
  ExpectColour(Centre(), {0, 0, 0, 0});
  // Boxes: the grid box spans the vertices, the inner box lies at distance 10.
  EXPECT_FLOAT_EQ(mesh.GridBox()[0], 0.4f);
  // Index 4 of a box is the greatest y, which in the grid box is the greatest v.
  EXPECT_FLOAT_EQ(mesh.GridBox()[4], 0.6f);
  // Each vertex lies 0.1 from the centre in both u and v, that is 0.2 pi and 0.1 pi as angles, so
  // each has y = 10 x 0.8090 x 0.9511 = 7.694.
  EXPECT_NEAR(mesh.InnerBox()[4], 10 * std::cos(0.2 * kPi) * std::cos(0.1 * kPi), 1e-6);
}

TEST_F(GlTest, LineEdgesFollowTheDerivativesExtension) {
  const bool derivatives = backend_->HasExtension("GL_OES_standard_derivatives");
  // Only the variable's presence counts, not its value. When it is unset the test demands the
  // extension, so it fails on a driver that lacks it.
  const bool switched_off = std::getenv("MESA_EXTENSION_OVERRIDE") != nullptr;
  EXPECT_EQ(derivatives, !switched_off);
  LineProgram program(backend_.get());
  const std::string prelude = "#define _a 1\n";
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(program.VertexShaderSource().rfind(prelude, 0) == 0, derivatives);
  EXPECT_EQ(program.FragmentShaderSource().rfind(prelude, 0) == 0, derivatives);
  // A screen-wide quad whose edge coordinate runs from 0 (left) to 1 (right).
  auto quad = MakeBuffer3({-1, -1, 0, 1, -1, 1, -1, 1, 0, 1, 1, 1});
  program.Use();
  ASSERT_NE(program.programId(), 0u) << backend_->last_info_log();
  program.a.SetMatrix4(kIdentity);
  program.d.SetVec4(0, 1, 0, 1);
  program.e.SetInt(1);
  program.f.SetFloat(1);
  program.b.BindBuffer3(*quad);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  program.b.SetArrayEnabled(false);
  ExpectColour(context_->PixelAt(kSize / 2, kSize / 2), {0, 255, 0, 255});
  // The leftmost column has c below one pixel's change of c: smoothed away and discarded with
  // the extension, full coverage without it.
  const Rgba edge = context_->PixelAt(0, kSize / 2);
  // Column 0 has its centre at c = 0.5 / 64 = 0.0078, half of the 1 / 64 = 0.0156 by which c
  // changes per pixel.
  if (derivatives) {
    ExpectColour(edge, {0, 0, 0, 0});
  } else {
    ExpectColour(edge, {0, 255, 0, 255});
  }
}

// Draws the unit quad with the icon program: anchor at the centre, size (0.5, 0.5) in NDC.
void DrawIcon(IconProgram& program, GlTexture& texture, float dx, float dy) {
  auto quad = MakeBuffer2({0, 0, 1, 0, 0, 1, 1, 1});
  program.Use();
  texture.Bind();
  program.b.SetVec4(0, 0, 0, 1);
  program.c.SetVec2(0.5f, 0.5f);
  // Shifts the quad back by this share of its size: 0.5 x 0.5 = 0.25 makes it run from -0.25 to
  // 0.25, while 0 leaves its edge on the anchor.
  program.d.SetVec2(dx, dy);
  program.f.SetInt(0);
  program.g.SetFloat(1);
  program.a.BindBuffer2(*quad);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  program.a.SetArrayEnabled(false);
}

TEST_F(GlTest, IconAnchorOffsets) {
  // Bottom texel row (t = 0) red, top row (t = 1) blue.
  auto texture = MakeTexture({255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255}, 2,
                             2);
  IconProgram program(backend_.get());
  // Pixel rows and columns at NDC -0.375, -0.125, 0.125, 0.375 and 0.625.
  auto at = [](double ndc) { return static_cast<int>((ndc + 1) / 2 * kSize); };

  DrawIcon(program, *texture, 0.5f, 0.5f);  // centred: [-0.25, 0.25] both ways
  // The quad covers pixels 24 to 39 each way. at(0.125) = 36 and at(-0.125) = 28 fall inside;
  // at(0.375) = 44 and at(-0.375) = 20 fall outside.
  EXPECT_NE(context_->PixelAt(at(0.125), at(0.125))[3], 0);
  EXPECT_NE(context_->PixelAt(at(-0.125), at(-0.125))[3], 0);
  EXPECT_EQ(context_->PixelAt(at(0.375), at(0)), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(context_->PixelAt(at(0), at(-0.375)), (Rgba{0, 0, 0, 0}));

  // Removes the first icon, which would otherwise still cover row 28, expected empty below.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawIcon(program, *texture, 0.5f, 0.0f);  // extends upward from the anchor: y in [0, 0.5]
  // The rows covered are now 32 to 47, so 28 is below the icon, 44 inside it and 52 above it.
  EXPECT_EQ(context_->PixelAt(at(0), at(-0.125)), (Rgba{0, 0, 0, 0}));
  EXPECT_NE(context_->PixelAt(at(0), at(0.375))[3], 0);
  EXPECT_EQ(context_->PixelAt(at(0), at(0.625)), (Rgba{0, 0, 0, 0}));
  // The texel row t = 1 sits on the anchor: texture coordinate 1 - a.
  const Rgba near_anchor = context_->PixelAt(at(0), at(0) + 1);
  // Comparing blue with red, not matching an exact colour, leaves room for filtering between the
  // two texel rows.
  EXPECT_GT(near_anchor[2], near_anchor[0]);
}

TEST_F(GlTest, ImagesUploadOnlyWhatTheyHold) {
  IconProgram program(backend_.get());
  const std::vector<uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255,
                                      0, 255, 0, 255, 0, 255, 0, 255};
  api::Image whole(green.data(), green.size(), 2, 2, GL_RGBA, GL_UNSIGNED_BYTE);
  auto texture = whole.CreateTexture();
  ASSERT_NE(texture->name(), 0u);
  DrawIcon(program, *texture, 0.5f, 0.5f);
  ExpectColour(Centre(), {0, 255, 0, 255});

  // One byte short: a texture without pixels (sampled as opaque black), nothing read past.
  api::Image short_image(green.data(), green.size() - 1, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE);
  // 2 x 2 RGBA pixels need 16 bytes and 15 are offered. A texture object still comes back here,
  // whereas a failed AndroidImage upload gives null.
  auto empty = short_image.CreateTexture();
  ASSERT_NE(empty, nullptr);
  // This sets the centre's alpha back to 0, so the 255 expected below shows that the quad was
  // really drawn.
  glClear(GL_COLOR_BUFFER_BIT);
  DrawIcon(program, *empty, 0.5f, 0.5f);
  ExpectColour(Centre(), {0, 0, 0, 255});
}

TEST_F(GlTest, AndroidImageUploadsThroughTheService) {
  testing::FakeImageService service;
  service.AddImage("http://img/9", 9, {2, 2, std::vector<uint8_t>(16, 200)});
  api::ImageRequest request("http://img/9");
  // The fake answers before it returns, so the image can be read at once.
  service.PerformImageRequest(&request);
  ASSERT_NE(request.GetImage(), nullptr);
  auto texture = request.GetImage()->CreateTexture();
  ASSERT_NE(texture, nullptr);
  // The count shows that the pixels went through the service.
  EXPECT_EQ(service.uploads(), 1);
  IconProgram program(backend_.get());
  DrawIcon(program, *texture, 0.5f, 0.5f);
  // All 16 bytes are 200, so alpha too must come back as 200.
  ExpectColour(Centre(), {200, 200, 200, 200});

  // An id the Java side does not know: the upload fails and no texture comes back.
  AndroidImage unknown(77, 2, 2, &service);
  EXPECT_EQ(unknown.CreateTexture(), nullptr);
  // Id 9 is known to the service, so only the null uploader can account for this failure.
  AndroidImage without_uploader(9, 2, 2, nullptr);
  EXPECT_EQ(without_uploader.CreateTexture(), nullptr);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
