// The tokenizer library's own logging and fatal checks.
//
// PebraLog writes one Android log record with the given priority and tag ("Pebra" when the tag
// is null); only when a tag is given it also writes "<letter>(<tag>) <seconds>: <message>\n" to
// standard error. A failed check logs "File <file> line <line>: <expression>" (and, when given,
// a detail record) with the tag "check-fail" and aborts. Thread-safe.
#ifndef ZUD_TOKENIZER_PEBRA_LOG_H_
#define ZUD_TOKENIZER_PEBRA_LOG_H_

#include <cstdio>
#include <string>
#include <type_traits>

namespace zud {

inline constexpr int kPebraWarning = 5;
inline constexpr int kPebraError = 6;

void PebraLog(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

[[noreturn]] void PebraCheckFailed(const char* file, int line, const char* expression,
                                   const char* detail_format, ...)
    __attribute__((format(printf, 4, 5)));
// The comparison form: the expression text becomes "<expression> failed: <left> vs <right>".
[[noreturn]] void PebraCheckOpFailed(const char* file, int line, const char* expression,
                                     const std::string& left, const std::string& right);

// Text of a compared value in a failed comparison check.
template <typename T>
std::string PebraValueText(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    char text[32];
    std::snprintf(text, sizeof(text), "%p", static_cast<const void*>(value));
    return text;
  } else if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return std::to_string(value);
  }
}

}  // namespace zud

// `file` is the logged source name, a constant of the calling file.
#define PEBRA_CHECK(file, condition)                                          \
  do {                                                                        \
    if (!(condition)) ::zud::PebraCheckFailed(file, __LINE__, #condition, nullptr); \
  } while (false)

#define PEBRA_CHECK_MSG(file, condition, ...)                                       \
  do {                                                                              \
    if (!(condition)) ::zud::PebraCheckFailed(file, __LINE__, #condition, __VA_ARGS__); \
  } while (false)

#define PEBRA_CHECK_OP(file, op, a, b)                                                      \
  do {                                                                                      \
    if (!((a)op(b))) {                                                                      \
      ::zud::PebraCheckOpFailed(file, __LINE__, "(" #a ") " #op " (" #b ")",                \
                                ::zud::PebraValueText(a), ::zud::PebraValueText(b));                      \
    }                                                                                       \
  } while (false)

#endif  // ZUD_TOKENIZER_PEBRA_LOG_H_
