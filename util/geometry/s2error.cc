/*
 * Records a failure code with printf-style text, clearing old text first because StringAppendV
 * appends.
 */
#include "util/geometry/s2error.h"

#include <cstdarg>

#include "strings/stringprintf.h"

namespace zud {

void S2Error::Init(int32_t code, const char* format, ...) {
  code_ = code;
  text_.clear();
  va_list args;
  va_start(args, format);
  StringAppendV(&text_, format, args);
  va_end(args);
}

}  // namespace zud
