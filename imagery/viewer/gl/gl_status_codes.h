// Logged codes of the viewer's GL failures, carried by the Status of a failed program build.
#ifndef ZUD_IMAGERY_VIEWER_GL_GL_STATUS_CODES_H_
#define ZUD_IMAGERY_VIEWER_GL_GL_STATUS_CODES_H_

namespace geo_imagery_viewer_lib_render {

inline constexpr int kVertexShaderCompileFailed = 18301;
inline constexpr int kFragmentShaderCompileFailed = 18302;
inline constexpr int kProgramLinkFailed = 18303;

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_GL_STATUS_CODES_H_
