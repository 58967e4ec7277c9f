/*
 * Implements the searches, comparisons and copies of StringPiece on top of two byte routines.
 * Equality and prefix or suffix tests go through MemEqual, and searching for a piece goes through
 * memmatch, whose pointer result is turned back into an offset. Ordering uses memcmp instead,
 * because it needs the sign of the difference.
 */
#include "strings/stringpiece.h"

#include <algorithm>
#include <ostream>

namespace zud {
namespace {

// Copies through memcpy because p may have any alignment.
uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

}  // namespace

bool MemEqual(const char* a, const char* b, size_t n) {
  if (a == b || n == 0) return true;
  if (n < 8) return std::memcmp(a, b, n) == 0;
  // The ends answer most unequal ranges at once.
  if (Load64(a) != Load64(b) || Load64(a + n - 8) != Load64(b + n - 8)) return false;
  // Rounding down to a multiple of 8 drops at most 7 bytes, which the final word above has already
  // compared.
  if (n >= 80) return std::memcmp(a, b, n & ~size_t{7}) == 0;
  for (size_t i = 8; i + 16 <= n; i += 16) {
    if (Load64(a + i) != Load64(b + i) || Load64(a + i + 8) != Load64(b + i + 8)) return false;
  }
  // Bytes between the last 16-byte step and the final word.
  size_t done = 8 + ((n - 8) / 16) * 16;
  // Fewer than 16 bytes are left here. For n = 23, done is 8: this word covers bytes 8 to 15, and
  // the final word covered 15 to 22. With under 8 left, as for n = 31 where done is 24, the memcmp
  // below finishes.
  if (done + 8 <= n) return Load64(a + done) == Load64(b + done);
  return std::memcmp(a + done, b + done, n - done) == 0;
}

StringPiece StringPiece::substr(size_type pos, size_type n) const {
  // Clamping pos first keeps size() - pos from wrapping around.
  pos = std::min(pos, size());
  n = std::min(n, size() - pos);
  return StringPiece(ptr_ + pos, n);
}

StringPiece::size_type StringPiece::find(char c, size_type pos) const {
  if (length_ <= 0 || pos >= size()) return npos;
  const void* hit = std::memchr(ptr_ + pos, c, size() - pos);
  return hit == nullptr ? npos : static_cast<size_type>(static_cast<const char*>(hit) - ptr_);
}

StringPiece::size_type StringPiece::find(StringPiece s, size_type pos) const {
  if (pos > size()) return npos;
  const char* hit = memmatch(ptr_ + pos, size() - pos, s.data(), s.size());
  return hit == nullptr ? npos : static_cast<size_type>(hit - ptr_);
}

StringPiece::size_type StringPiece::rfind(char c, size_type pos) const {
  if (length_ <= 0) return npos;
  // i is one past the byte tested, so the unsigned counter can stop at 0. The clamp comes before
  // the + 1, which would overflow for npos.
  for (size_type i = std::min(pos, size() - 1) + 1; i > 0; --i) {
    if (ptr_[i - 1] == c) return i - 1;
  }
  return npos;
}

bool StringPiece::starts_with(StringPiece prefix) const {
  return size() >= prefix.size() && MemEqual(ptr_, prefix.data(), prefix.size());
}

bool StringPiece::ends_with(StringPiece suffix) const {
  return size() >= suffix.size() &&
         MemEqual(end() - suffix.size(), suffix.data(), suffix.size());
}

int StringPiece::compare(StringPiece other) const {
  size_t n = std::min(size(), other.size());
  int r = n == 0 ? 0 : std::memcmp(ptr_, other.data(), n);
  if (r != 0) return r;
  if (size() < other.size()) return -1;
  return size() > other.size() ? 1 : 0;
}

void StringPiece::CopyToString(std::string* target) const { target->assign(ptr_, size()); }

void StringPiece::AppendToString(std::string* target) const {
  if (length_ > 0) target->append(ptr_, size());
}

std::ostream& operator<<(std::ostream& out, StringPiece piece) {
  return out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

bool HasPrefix(StringPiece piece, const char* bytes, size_t n) {
  return piece.size() >= n && MemEqual(piece.data(), bytes, n);
}

const char* memmatch(const char* haystack, size_t n, const char* needle, size_t m) {
  if (m == 0) return haystack;
  if (n < m) return nullptr;
  // The last place where a whole needle still fits; bounding memchr by it keeps the memcmp inside
  // the haystack.
  const char* last = haystack + (n - m);
  for (const char* p = haystack; p <= last;) {
    const void* hit = std::memchr(p, needle[0], static_cast<size_t>(last - p) + 1);
    if (hit == nullptr) return nullptr;
    p = static_cast<const char*>(hit);
    if (std::memcmp(p, needle, m) == 0) return p;
    ++p;
  }
  return nullptr;
}

}  // namespace zud
