// UnicodeText: a growable UTF-8 buffer that either owns its bytes or points at the caller's.
//
// PointToUTF8 borrows the caller's buffer when it is entirely fit for interchange (see
// SpanInterchangeValid) and otherwise copies it, replacing each offending element by one
// space. A borrowed buffer must outlive the text (or the next call that copies it). append and
// push_back always work on an owned copy. Sizes are signed 32-bit byte counts.
//
// Thread-safety: none; a text is used by one thread at a time.
#ifndef ZUD_UTIL_UTF8_UNICODETEXT_H_
#define ZUD_UTIL_UTF8_UNICODETEXT_H_

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "util/utf8/utf8.h"

namespace zud {

class UnicodeText {
 public:
  // Walks the code points. Decoding follows the lead byte without validation (below 0x80 one
  // byte; below 0xE0 two; below 0xF0 three; else four), but never past the end of the text: a
  // sequence cut off there takes only the bytes that remain.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char32;
    using difference_type = std::ptrdiff_t;
    using pointer = const char32*;
    using reference = char32;

    const_iterator() = default;
    char32 operator*() const;
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& other) const { return it_ == other.it_; }
    bool operator!=(const const_iterator& other) const { return it_ != other.it_; }
    // The bytes of the current code point start here.
    const char* utf8_data() const { return it_; }
    // Byte length of the current code point (bounded by the end of the text).
    int utf8_length() const;

   private:
    friend class UnicodeText;
    const_iterator(const char* it, const char* end) : it_(it), end_(end) {}
    const char* it_ = nullptr;
    const char* end_ = nullptr;
  };

  UnicodeText() = default;
  // Copies own their bytes.
  UnicodeText(const UnicodeText& other);
  UnicodeText& operator=(const UnicodeText& other);
  UnicodeText(UnicodeText&& other) noexcept;
  UnicodeText& operator=(UnicodeText&& other) noexcept;
  ~UnicodeText() = default;

  const_iterator begin() const { return const_iterator(data_, data_ + size_); }
  const_iterator end() const { return const_iterator(data_ + size_, data_ + size_); }

  const char* utf8_data() const { return data_; }
  int utf8_length() const { return size_; }
  bool empty() const { return size_ == 0; }
  int capacity() const { return capacity_; }
  // Whether the text owns (and will free) its buffer.
  bool owns_buffer() const { return owned_ != nullptr; }
  std::string ToUTF8String() const { return std::string(data_ == nullptr ? "" : data_, size_); }

  // Ensures an owned buffer of at least n bytes: nothing happens when the text owns one already;
  // otherwise the capacity becomes the larger of n and capacity * 3 / 2 + 20 and the content is
  // copied over.
  void reserve(int n);
  // Appends n bytes (taken as they are) to an owned copy of the content. Negative n appends none.
  UnicodeText& append(const char* bytes, int n);
  // Appends the UTF-8 form of c (U+FFFD for values that are no code point).
  UnicodeText& push_back(char32 c);
  // Borrows `buffer` when it is fit for interchange; else copies it made fit (see the file
  // comment). A negative length counts as 0.
  UnicodeText& PointToUTF8(const char* buffer, int length);
  // Copies `buffer` made fit for interchange, like the copying case of PointToUTF8.
  UnicodeText& CopyUTF8(const char* buffer, int length);
  // Empties the text; an owned buffer is kept for reuse.
  void clear();

 private:
  // Replaces each offending element of the owned content by one space, compacting it.
  void MakeInterchangeValid();

  std::unique_ptr<char[]> owned_;  // null while the text borrows (or is empty)
  const char* data_ = nullptr;
  int32_t size_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_UTF8_UNICODETEXT_H_
