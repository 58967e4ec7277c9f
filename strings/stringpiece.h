// StringPiece: a non-owning view of a byte range {pointer, length}, with the searches and
// comparisons the library's string code uses. The bytes must outlive the piece. Nothing here
// interprets UTF-8.
//
// Thread-safety: a piece is a value; concurrent reads are safe.
#ifndef ZUD_STRINGS_STRINGPIECE_H_
#define ZUD_STRINGS_STRINGPIECE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zud {

class StringPiece {
 public:
  using size_type = size_t;
  // Positions that are not found (all ones).
  static constexpr size_type npos = static_cast<size_type>(-1);

  constexpr StringPiece() : ptr_(nullptr), length_(0) {}
  // Length by strlen; a null pointer gives the empty piece.
  StringPiece(const char* text)  // NOLINT: implicit like the std types it stands beside
      : ptr_(text), length_(text == nullptr ? 0 : static_cast<int64_t>(std::strlen(text))) {}
  StringPiece(const std::string& s)  // NOLINT
      : ptr_(s.data()), length_(static_cast<int64_t>(s.size())) {}
  constexpr StringPiece(std::string_view s)  // NOLINT
      : ptr_(s.data()), length_(static_cast<int64_t>(s.size())) {}
  constexpr StringPiece(const char* data, size_type length)
      : ptr_(data), length_(static_cast<int64_t>(length)) {}

  const char* data() const { return ptr_; }
  size_type size() const { return static_cast<size_type>(length_); }
  size_type length() const { return size(); }
  bool empty() const { return length_ == 0; }
  const char* begin() const { return ptr_; }
  const char* end() const { return ptr_ + length_; }
  char operator[](size_type i) const { return ptr_[i]; }

  void clear() { ptr_ = nullptr, length_ = 0; }
  void set(const char* data, size_type length) {
    ptr_ = data;
    length_ = static_cast<int64_t>(length);
  }
  // Precondition: n <= size().
  void remove_prefix(size_type n) { ptr_ += n, length_ -= static_cast<int64_t>(n); }
  void remove_suffix(size_type n) { length_ -= static_cast<int64_t>(n); }

  // pos is clamped to the length and n to what remains after pos.
  StringPiece substr(size_type pos, size_type n = npos) const;

  // First position at or after pos of byte c; npos when absent or pos is not below size().
  size_type find(char c, size_type pos = 0) const;
  // First position at or after pos of the bytes of s (pos itself for an empty s, when
  // pos <= size()); npos when absent.
  size_type find(StringPiece s, size_type pos = 0) const;
  // Last position at or before pos of byte c; npos when absent.
  size_type rfind(char c, size_type pos = npos) const;

  bool starts_with(StringPiece prefix) const;
  bool ends_with(StringPiece suffix) const;

  // Negative, zero or positive as this piece sorts before, equal to or after `other`
  // (bytes compared unsigned, then lengths).
  int compare(StringPiece other) const;

  // Replaces the string's content with the piece / appends the piece to it.
  void CopyToString(std::string* target) const;
  void AppendToString(std::string* target) const;

  std::string ToString() const { return std::string(ptr_, size()); }
  explicit operator std::string() const { return ToString(); }
  std::string_view view() const { return std::string_view(ptr_, size()); }

 private:
  const char* ptr_;
  int64_t length_;
};

// Equality of byte ranges, comparing in 8-byte words: true for the same pointer or a length
// of 0 without reading.
bool MemEqual(const char* a, const char* b, size_t n);

inline bool operator==(StringPiece a, StringPiece b) {
  return a.size() == b.size() && MemEqual(a.data(), b.data(), a.size());
}
inline bool operator!=(StringPiece a, StringPiece b) { return !(a == b); }
inline bool operator<(StringPiece a, StringPiece b) { return a.compare(b) < 0; }

std::ostream& operator<<(std::ostream& out, StringPiece piece);

// False when the piece is shorter than n; else whether its first n bytes equal `bytes`.
bool HasPrefix(StringPiece piece, const char* bytes, size_t n);

// First occurrence of the needle in the haystack: the haystack itself for an empty needle,
// null when there is none (or the haystack is shorter).
const char* memmatch(const char* haystack, size_t n, const char* needle, size_t m);

}  // namespace zud

#endif  // ZUD_STRINGS_STRINGPIECE_H_
