// S2Error: the code and text of a failed geometry validity check. Plain value.
#ifndef ZUD_UTIL_GEOMETRY_S2ERROR_H_
#define ZUD_UTIL_GEOMETRY_S2ERROR_H_

#include <cstdint>
#include <string>

namespace zud {

class S2Error {
 public:
  // Codes of S2Polyline::IsValid.
  static constexpr int32_t kOk = 0;
  static constexpr int32_t kNotUnitLength = 1;
  static constexpr int32_t kDuplicateVertices = 2;
  static constexpr int32_t kAntipodalVertices = 3;

  int32_t code() const { return code_; }
  const std::string& text() const { return text_; }

  // Stores `code` and replaces the text by the printf-style formatted arguments.
  void Init(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

 private:
  int32_t code_ = kOk;
  std::string text_;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2ERROR_H_
