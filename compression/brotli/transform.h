// The 121 word transforms of RFC 7932 (Appendix B): prefix + elementary transform + suffix,
// applied to static-dictionary words. Read-only data and pure functions.
#ifndef ZUD_COMPRESSION_BROTLI_TRANSFORM_H_
#define ZUD_COMPRESSION_BROTLI_TRANSFORM_H_

#include <cstdint>

namespace zud {

constexpr int kNumTransforms = 121;
// Longest transformed word: a 24-byte word with 13 bytes of prefix and suffix.
constexpr int kMaxTransformedWordLength = 37;

// Elementary transforms, numbered as in the RFC's check sequence of the transform list.
enum TransformKind : uint8_t {
  kIdentity = 0,
  kFermentFirst = 1,
  kFermentAll = 2,
  kOmitFirst1 = 3, kOmitFirst2, kOmitFirst3, kOmitFirst4, kOmitFirst5, kOmitFirst6,
  kOmitFirst7, kOmitFirst8, kOmitFirst9,
  kOmitLast1 = 12, kOmitLast2, kOmitLast3, kOmitLast4, kOmitLast5, kOmitLast6, kOmitLast7,
  kOmitLast8, kOmitLast9,
};

struct WordTransform {
  const char* prefix;
  TransformKind kind;
  const char* suffix;
};
extern const WordTransform kWordTransforms[kNumTransforms];

// Writes transform `transform_id` (0..120) of word[0, length) at dst, which must have room for
// kMaxTransformedWordLength bytes. Returns the number of bytes written.
int TransformDictionaryWord(uint8_t* dst, const uint8_t* word, int length, int transform_id);

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_TRANSFORM_H_
