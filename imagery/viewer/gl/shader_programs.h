// The viewer's five GLSL ES 1.0 programs: photo sphere, anti-aliased line, road label, screen
// icon and mesh tile. The one-letter variable names are the names the sources use. GL thread
// only.
#ifndef ZUD_IMAGERY_VIEWER_GL_SHADER_PROGRAMS_H_
#define ZUD_IMAGERY_VIEWER_GL_SHADER_PROGRAMS_H_

#include <string>

#include "imagery/viewer/gl/gl_program_backend.h"
#include "imagery/viewer/gl/shader_program.h"

namespace geo_imagery_viewer_lib_render {

// Street-level photo tiles on a sphere, two textures blended.
class PhotoSphereProgram : public ShaderProgram {
 public:
  explicit PhotoSphereProgram(GlProgramBackend* backend);
  const std::string& VertexShaderSource() const override { return vertexSource_; }
  const std::string& FragmentShaderSource() const override { return fragmentSource_; }

  ShaderVariable c{this, "c"};  // vec4: texture transform of h
  ShaderVariable d{this, "d"};  // vec4: texture transform of i
  ShaderVariable e{this, "e"};  // vec4: grid-to-panorama transform
  ShaderVariable g{this, "g"};  // mat4: model-view-projection
  ShaderVariable h{this, "h"};  // sampler2D: first texture
  ShaderVariable i{this, "i"};  // sampler2D: second texture
  ShaderVariable j{this, "j"};  // float: weight of the first texture
  ShaderVariable k{this, "k"};  // float: output alpha
  ShaderVariable f{this, "f"};  // attribute vec3: grid vertex (u, v, w)
};

// Rails and arrows with smoothed edges where GL_OES_standard_derivatives exists.
class LineProgram : public ShaderProgram {
 public:
  // `smooth_edges`: whether the backend has GL_OES_standard_derivatives; both sources then
  // start with the define of _a.
  LineProgram(GlProgramBackend* backend, bool smooth_edges);
  // Asks the backend itself.
  explicit LineProgram(GlProgramBackend* backend);
  const std::string& VertexShaderSource() const override { return vertexSource_; }
  const std::string& FragmentShaderSource() const override { return fragmentSource_; }

  ShaderVariable a{this, "a"};  // mat4: model-view-projection
  ShaderVariable d{this, "d"};  // vec4: colour
  ShaderVariable e{this, "e"};  // int: discard switch
  ShaderVariable f{this, "f"};  // float: edge width factor
  ShaderVariable b{this, "b"};  // attribute vec3: (x, y, edge coordinate)
};

// Road labels: fill coverage in red, outline coverage in green.
class LabelProgram : public ShaderProgram {
 public:
  explicit LabelProgram(GlProgramBackend* backend);
  const std::string& VertexShaderSource() const override { return vertexSource_; }
  const std::string& FragmentShaderSource() const override { return fragmentSource_; }

  ShaderVariable c{this, "c"};  // mat4: model-view-projection
  ShaderVariable e{this, "e"};  // sampler2D: label texture
  ShaderVariable f{this, "f"};  // vec4: fill colour
  ShaderVariable g{this, "g"};  // vec4: outline colour
  ShaderVariable a{this, "a"};  // attribute vec3: position
  ShaderVariable b{this, "b"};  // attribute vec2: texture coordinate
};

// A screen icon of constant size at a projected anchor.
class IconProgram : public ShaderProgram {
 public:
  explicit IconProgram(GlProgramBackend* backend);
  const std::string& VertexShaderSource() const override { return vertexSource_; }
  const std::string& FragmentShaderSource() const override { return fragmentSource_; }

  ShaderVariable b{this, "b"};  // vec4: clip-space anchor
  ShaderVariable c{this, "c"};  // vec2: size in normalised device units
  ShaderVariable d{this, "d"};  // vec2: anchor offset
  ShaderVariable f{this, "f"};  // sampler2D: icon texture
  ShaderVariable g{this, "g"};  // float: alpha factor
  ShaderVariable a{this, "a"};  // attribute vec2: unit-quad corner
};

// Textured 3D mesh tiles.
class QuillmeshProgram : public ShaderProgram {
 public:
  explicit QuillmeshProgram(GlProgramBackend* backend);
  const std::string& VertexShaderSource() const override { return vertexSource_; }
  const std::string& FragmentShaderSource() const override { return fragmentSource_; }

  ShaderVariable d{this, "d"};  // mat4: model-view-projection
  ShaderVariable e{this, "e"};  // vec4: texture-coordinate offset (xy) and scale (zw)
  ShaderVariable f{this, "f"};  // sampler2D: mesh texture
  ShaderVariable b{this, "b"};  // attribute vec3: position
  ShaderVariable c{this, "c"};  // attribute vec2: texture coordinate in mesh units
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_SHADER_PROGRAMS_H_
