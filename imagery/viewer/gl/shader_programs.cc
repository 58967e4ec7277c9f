/*
 * Holds the GLSL sources of five programs, and constructors that store them in the base class;
 * compiling waits until ShaderProgram::EnsureBuilt asks for them. Inputs have one-letter names
 * whose meaning changes per program: a is the matrix in the line shader but the position in the
 * label shader. Renaming one means changing the code that looks it up, and for a varying both
 * stages.
 */
#include "imagery/viewer/gl/shader_programs.h"

namespace geo_imagery_viewer_lib_render {

namespace {

// Grid vertex f = (u, v, w) -> the panorama direction at distance w (yaw from u', pitch from
// v'), with projective texture coordinates a and b scaled by w.
constexpr char kPhotoSphereVertex[] =
    "attribute vec3 f;uniform vec4 c,d,e;uniform mat4 g;varying vec3 a,b;"
    "void main(){"
    "float u=e.x*f.x+e.z,v=e.y*f.y+e.w;"
    "float y=3.141592653589793*(2.*u-1.),p=-1.*3.141592653589793*(v-.5);"
    "vec3 s=f.z*vec3(sin(y)*cos(p),cos(y)*cos(p),sin(p));"
    "a=f.z*vec3(f.x*c.x+c.z,f.y*c.y+c.w,1.);"
    "b=f.z*vec3(f.x*d.x+d.z,f.y*d.y+d.w,1.);"
    "gl_Position=g*vec4(s,1.);}";

// mix(second, first, j); the second texture is not read when j >= 1.
constexpr char kPhotoSphereFragment[] =
    "precision mediump float;uniform sampler2D h,i;uniform float j,k;varying vec3 a,b;"
    "void main(){vec4 l=texture2DProj(h,a);if(j<1.)l=mix(texture2DProj(i,b),l,j);"
    "gl_FragColor=vec4(l.rgb,k);}";

// Only x and y of b are position; its z carries the edge coordinate that the fragment stage
// smooths over.
constexpr char kLineVertex[] =
    "uniform mat4 a;attribute vec3 b;varying float c;void main(){gl_Position=a*vec4(b.xy,0,1);c=b.z;}";

// Coverage g smooths the edge over f pixels of the edge coordinate c when derivatives exist.
constexpr char kLineFragment[] =
    "#ifdef _a\n"
    "#extension GL_OES_standard_derivatives : enable\n"
    "#endif\n"
    "precision mediump float;uniform vec4 d;uniform int e;uniform float f;varying float c;"
    "void main(){vec4 l=d;\n"
    "#ifdef _a\n"
    "float g=smoothstep(0.,f*fwidth(c),c);\n"
    "#else\n"
    "float g=1.;\n"
    "#endif\n"
    "if(e>0&&g<1.)discard;l.a*=g;gl_FragColor=l;}";

constexpr char kLabelVertex[] =
    "attribute vec3 a;attribute vec2 b;uniform mat4 c;varying vec2 d;void main(){gl_Position=c*vec4(a,1);d=b;}";
// Red (i) weights colour f and green (j) weights colour g: the result is g * j * (1 - i) + f * i *
// i. Red 1 gives pure f, red 0 gives g * j, and red 0.5 with green 1 gives half of g plus a
// quarter of f.
constexpr char kLabelFragment[] =
    "precision mediump float;uniform sampler2D e;uniform vec4 f,g;varying vec2 d;void main(){vec4 h,k;h=texture2D(e,d);float i,j;i=h.r;j=h.g;k=mix(g*j,f*i,i);gl_FragColor=k;}";

// b is the anchor in clip space. Offsets are multiplied by b.w to cancel the perspective divide,
// so the icon keeps its size at any depth. The corner where a equals d sits on the anchor: with
// d.x = 0.5 and c.x = 0.1, a.x = 0 lands 0.05 to the right and samples e.x = 1.
constexpr char kIconVertex[] =
    "attribute vec2 a;uniform vec4 b;uniform vec2 c,d;varying vec2 e;void main(){e=1.-a;gl_Position=b+vec4((d.x-a.x)*c.x*b.w,(a.y-d.y)*c.y*b.w,0,0);}";
constexpr char kIconFragment[] =
    "precision mediump float;uniform sampler2D f;varying vec2 e;uniform float g;void main(){gl_FragColor=texture2D(f,e);gl_FragColor.a*=g;}";

// The offset e.xy is added before scaling by e.zw, so it is in the units of the raw coordinates:
// (10 + 2) * 0.01 = 0.12.
constexpr char kQuillmeshVertex[] =
    "varying vec2 a;attribute vec3 b;attribute vec2 c;uniform mat4 d;uniform vec4 e;void main(){vec4 f=vec4(b.xyz,1);gl_Position=d*f;a=(c+e.xy)*e.zw;}";
constexpr char kQuillmeshFragment[] =
    "precision mediump float;varying vec2 a;uniform sampler2D f;void main(){gl_FragColor=texture2D(f,a);}";

}  // namespace

PhotoSphereProgram::PhotoSphereProgram(GlProgramBackend* backend) : ShaderProgram(backend) {
  vertexSource_ = kPhotoSphereVertex;
  fragmentSource_ = kPhotoSphereFragment;
}

LineProgram::LineProgram(GlProgramBackend* backend, bool smooth_edges) : ShaderProgram(backend) {
  // Both stages get the same prelude. Without smooth edges it is empty, so the fragment stage
  // takes its #else branch, coverage stays 1 and nothing is discarded.
  const std::string prelude = MakeShaderDefine({"_a", smooth_edges ? 1 : 0});
  vertexSource_ = prelude + kLineVertex;
  fragmentSource_ = prelude + kLineFragment;
}

// fwidth is only available in GLSL ES 1.00 through this extension. The backend is asked during
// construction, not at build time, so the choice is fixed for the life of the program.
LineProgram::LineProgram(GlProgramBackend* backend)
    : LineProgram(backend, backend->HasExtension("GL_OES_standard_derivatives")) {}

LabelProgram::LabelProgram(GlProgramBackend* backend) : ShaderProgram(backend) {
  vertexSource_ = kLabelVertex;
  fragmentSource_ = kLabelFragment;
}

IconProgram::IconProgram(GlProgramBackend* backend) : ShaderProgram(backend) {
  vertexSource_ = kIconVertex;
  fragmentSource_ = kIconFragment;
}

QuillmeshProgram::QuillmeshProgram(GlProgramBackend* backend) : ShaderProgram(backend) {
  vertexSource_ = kQuillmeshVertex;
  fragmentSource_ = kQuillmeshFragment;
}

}  // namespace geo_imagery_viewer_lib_render
