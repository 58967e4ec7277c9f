/*
 * Keeps UTF-8 text in one buffer, either borrowed or owned. Readers use data_, which equals
 * owned_.get() whenever owned_ is set, and size_ never exceeds capacity_. Appending calls reserve
 * first, which turns a borrowed text into an owned one. Outside text is either scanned and
 * borrowed, or copied raw and then repaired in place, whereas append itself checks nothing.
 */
#include "util/utf8/unicodetext.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zud {
namespace {

// Byte length that the lead byte announces.
int LeadLength(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

}  // namespace

char32 UnicodeText::const_iterator::operator*() const {
  const auto* p = reinterpret_cast<const unsigned char*>(it_);
  int len = utf8_length();
  if (len == 1 && p[0] < 0x80) return p[0];
  static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The mask follows the announced length, not the clipped one, so a lone 0xE2 at the end gives 2.
  // A whole 0xE2 0x82 0xAC goes 0x2, 0x82, 0x20AC.
  int announced = LeadLength(p[0]);
  char32 c = p[0] & kLeadMask[announced];
  for (int i = 1; i < len; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

int UnicodeText::const_iterator::utf8_length() const {
  // Reads the lead byte before clipping, so the iterator must not stand at the end.
  int len = LeadLength(static_cast<unsigned char>(*it_));
  return static_cast<int>(std::min<std::ptrdiff_t>(len, end_ - it_));
}

UnicodeText::const_iterator& UnicodeText::const_iterator::operator++() {
  it_ += utf8_length();
  return *this;
}

UnicodeText::UnicodeText(const UnicodeText& other) { append(other.data_, other.size_); }

UnicodeText& UnicodeText::operator=(const UnicodeText& other) {
  if (this != &other) {
    clear();
    append(other.data_, other.size_);
  }
  return *this;
}

UnicodeText::UnicodeText(UnicodeText&& other) noexcept
    : owned_(std::move(other.owned_)),
      data_(other.data_),
      size_(other.size_),
      capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

UnicodeText& UnicodeText::operator=(UnicodeText&& other) noexcept {
  if (this != &other) {
    owned_ = std::move(other.owned_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

void UnicodeText::reserve(int n) {
  // A borrowed text goes on even with room enough, because its buffer belongs to the caller.
  if (owned_ != nullptr && capacity_ >= n) return;
  int64_t grown = static_cast<int64_t>(capacity_) * 3 / 2 + 20;
  int32_t capacity = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(n, grown), INT32_MAX));
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(capacity)]);
  // Copied before owned_ is replaced, since data_ may point into the old buffer that the
  // assignment frees.
  if (size_ > 0) std::memcpy(buffer.get(), data_, static_cast<size_t>(size_));
  owned_ = std::move(buffer);
  data_ = owned_.get();
  capacity_ = capacity;
}

UnicodeText& UnicodeText::append(const char* bytes, int n) {
  if (n <= 0) return *this;
  if (n > INT32_MAX - size_) return *this;  // would pass the size limit
  reserve(size_ + n);
  std::memcpy(owned_.get() + size_, bytes, static_cast<size_t>(n));
  size_ += n;
  return *this;
}

UnicodeText& UnicodeText::push_back(char32 c) {
  char bytes[kUtf8MaxBytes];
  return append(bytes, Utf8EncodeRune(bytes, c));
}

UnicodeText& UnicodeText::PointToUTF8(const char* buffer, int length) {
  length = std::max(length, 0);
  size_t valid = 0;
  if (SpanInterchangeValid(buffer, static_cast<size_t>(length), &valid) == kInterchangeValid) {
    owned_.reset();
    data_ = buffer;
    size_ = capacity_ = length;
    return *this;
  }
  return CopyUTF8(buffer, length);
}

UnicodeText& UnicodeText::CopyUTF8(const char* buffer, int length) {
  length = std::max(length, 0);
  // An empty input appends nothing, so a borrowed pointer has to be dropped here or it would
  // linger.
  if (owned_ == nullptr) {
    data_ = nullptr;
    capacity_ = 0;
  }
  size_ = 0;
  append(buffer, length);
  MakeInterchangeValid();
  return *this;
}

void UnicodeText::clear() {
  if (owned_ == nullptr) {
    data_ = nullptr;
    capacity_ = 0;
  }
  size_ = 0;
}

void UnicodeText::MakeInterchangeValid() {
  if (owned_ == nullptr) return;
  char* text = owned_.get();
  size_t length = static_cast<size_t>(size_);
  size_t read = 0, write = 0;
  // write never passes read, as each offence spans at least one byte and leaves one space. For
  // 0x61 0xC2 0x85 0x62, 'a' stays, the two-byte offence becomes a space at index 1, and 'b' moves
  // from 3 to 2, giving size 3.
  while (read < length) {
    size_t valid = 0;
    int code = SpanInterchangeValid(text + read, length - read, &valid);
    std::memmove(text + write, text + read, valid);
    read += valid;
    write += valid;
    if (code == kInterchangeValid) break;
    read += InterchangeOffenceLength(text + read, length - read);
    text[write++] = ' ';
  }
  size_ = static_cast<int32_t>(write);
}

}  // namespace zud
