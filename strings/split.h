// Lazy splitting of a text at delimiters, and the key/value list splitter.
//
//   for (StringPiece piece : Split("a,,b,", ByAnyChar(","))) ...   // "a", "b"
//   std::vector<std::string> parts = Split(text, ByString("::"));
//   std::vector<StringPiece> fields = Split(line, ByChar(':'));    // keeps empty fields
//
// `ByAnyChar` (any byte of a set) and `ByString` (a whole delimiter text) skip empty pieces, so
// leading, trailing and repeated delimiters yield nothing and an empty text yields no piece.
// `ByChar` keeps them: "a:" yields "a" and "", and an empty text one empty piece.
// Pieces point into the text, which must outlive them, or into the splitter's own copy when it
// was given a temporary string. Thread-safety: a splitter is a value over immutable bytes.
#ifndef ZUD_STRINGS_SPLIT_H_
#define ZUD_STRINGS_SPLIT_H_

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "strings/stringpiece.h"

namespace zud {

// Splits at any byte of a set; an empty set yields every byte as a piece.
class ByAnyChar {
 public:
  static constexpr bool kKeepEmpty = false;
  explicit ByAnyChar(StringPiece set) : set_(set.ToString()) {}
  // The delimiter found at or after pos (one byte), the empty piece one byte after pos for an
  // empty set, or the empty piece at the end of the text when there is none.
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  std::string set_;
};

// Splits at every occurrence of a delimiter text; an empty delimiter yields every byte.
class ByString {
 public:
  static constexpr bool kKeepEmpty = false;
  explicit ByString(StringPiece delimiter) : delimiter_(delimiter.ToString()) {}
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  std::string delimiter_;
};

// Splits at one byte and keeps empty pieces.
class ByChar {
 public:
  static constexpr bool kKeepEmpty = true;
  explicit ByChar(char c) : c_(c) {}
  StringPiece Find(StringPiece text, size_t pos) const;

 private:
  char c_;
};

template <typename Delimiter>
class SplitIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = StringPiece;
  using difference_type = std::ptrdiff_t;
  using pointer = const StringPiece*;
  using reference = const StringPiece&;

  // The end iterator.
  explicit SplitIterator(const Delimiter& delimiter) : delimiter_(delimiter), at_end_(true) {}
  // The begin iterator, already on the first piece.
  SplitIterator(StringPiece text, const Delimiter& delimiter)
      : text_(text), delimiter_(delimiter) {
    Advance();
  }

  const StringPiece& operator*() const { return current_; }
  const StringPiece* operator->() const { return &current_; }
  SplitIterator& operator++() {
    Advance();
    return *this;
  }
  SplitIterator operator++(int) {
    SplitIterator old = *this;
    Advance();
    return old;
  }
  // Iterators are equal when both are at the end.
  bool operator==(const SplitIterator& other) const { return at_end_ && other.at_end_; }
  bool operator!=(const SplitIterator& other) const { return !(*this == other); }

 private:
  void Advance() {
    const char* text_end = text_.end();
    for (;;) {
      if (started_ && current_.end() == text_end) {
        at_end_ = true;
        return;
      }
      started_ = true;
      StringPiece found = delimiter_.Find(text_, pos_);
      const char* start = text_.data() + pos_;
      const char* stop = found.data();
      if (stop == nullptr || stop > text_end) stop = text_end;
      if (stop < start) stop = start;
      current_ = StringPiece(start, static_cast<size_t>(stop - start));
      pos_ += current_.size() + found.size();
      if (Delimiter::kKeepEmpty || !current_.empty()) return;
    }
  }

  StringPiece text_;
  size_t pos_ = 0;
  Delimiter delimiter_;
  bool started_ = false;
  bool at_end_ = false;
  StringPiece current_;
};

template <typename Delimiter>
class Splitter {
 public:
  using const_iterator = SplitIterator<Delimiter>;

  Splitter(StringPiece text, Delimiter delimiter) : text_(text), delimiter_(delimiter) {}
  // Keeps its own copy of a temporary text, at a stable address.
  Splitter(std::string&& text, Delimiter delimiter)
      : owned_(std::make_unique<std::string>(std::move(text))),
        text_(*owned_),
        delimiter_(delimiter) {}

  const_iterator begin() const { return const_iterator(text_, delimiter_); }
  const_iterator end() const { return const_iterator(delimiter_); }

  // Appends the pieces to `out` (16 pieces at a time).
  void AppendTo(std::vector<StringPiece>* out) const {
    StringPiece batch[16];
    size_t n = 0;
    for (StringPiece piece : *this) {
      batch[n++] = piece;
      if (n == 16) {
        out->insert(out->end(), batch, batch + n);
        n = 0;
      }
    }
    out->insert(out->end(), batch, batch + n);
  }
  // Appends copies of the pieces after the strings already in `out`.
  void AppendTo(std::vector<std::string>* out) const {
    std::vector<StringPiece> pieces;
    AppendTo(&pieces);
    size_t old_size = out->size();
    out->resize(old_size + pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i].CopyToString(&(*out)[old_size + i]);
  }

  operator std::vector<StringPiece>() const {  // NOLINT: conversion is the point
    std::vector<StringPiece> out;
    AppendTo(&out);
    return out;
  }
  operator std::vector<std::string>() const {  // NOLINT
    std::vector<std::string> out;
    AppendTo(&out);
    return out;
  }

 private:
  std::unique_ptr<std::string> owned_;
  StringPiece text_;
  Delimiter delimiter_;
};

template <typename Delimiter>
Splitter<Delimiter> Split(StringPiece text, Delimiter delimiter) {
  return Splitter<Delimiter>(text, std::move(delimiter));
}
template <typename Delimiter>
Splitter<Delimiter> Split(std::string&& text, Delimiter delimiter) {
  return Splitter<Delimiter>(std::move(text), std::move(delimiter));
}
template <typename Delimiter>
Splitter<Delimiter> Split(const char* text, Delimiter delimiter) {
  return Splitter<Delimiter>(StringPiece(text), std::move(delimiter));
}
template <typename Delimiter>
Splitter<Delimiter> Split(const std::string& text, Delimiter delimiter) {
  return Splitter<Delimiter>(StringPiece(text), std::move(delimiter));
}

// Splits a list such as "a:1, b:2" into {key, value} pairs. Pair texts are the pieces between
// bytes of `pair_delimiters` (the whole text when that set is empty). In each pair text the key
// runs up to the first byte of `key_value_delimiters`; the value starts after that run of
// delimiter bytes and keeps any later ones. A pair text without a delimiter gives an empty key
// and value, one ending in its delimiter run an empty value; both make the result false, and
// the pair is appended in every case. `out` is emptied first.
bool SplitKeyValuePairs(StringPiece text, StringPiece key_value_delimiters,
                        StringPiece pair_delimiters,
                        std::vector<std::pair<std::string, std::string>>* out);

}  // namespace zud

#endif  // ZUD_STRINGS_SPLIT_H_
