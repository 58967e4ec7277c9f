/*
 * Finds the delimiters that drive the lazy splitter and cuts key/value lists. Each Find returns a
 * piece pointing into the text: its start ends the current piece and its length says how much to
 * skip. SplitKeyValuePairs first splits the text into pair strings with ByAnyChar, then scans each
 * one for its key and value.
 */
#include "strings/split.h"

#include <algorithm>
#include <bitset>

namespace zud {
namespace {

// Zero length at the end means no delimiter is left, so the iterator takes the rest of the text as
// its last piece.
StringPiece EmptyAtEnd(StringPiece text) { return StringPiece(text.end(), 0); }

}  // namespace

StringPiece ByAnyChar::Find(StringPiece text, size_t pos) const {
  // Nothing is skipped, so each piece is one byte; the cap keeps the result inside the text.
  if (set_.empty() && !text.empty()) return StringPiece(text.data() + std::min(pos + 1, text.size()), 0);
  if (text.empty()) return EmptyAtEnd(text);
  if (set_.size() == 1) {
    size_t found = text.find(set_[0], pos);
    return found == StringPiece::npos ? EmptyAtEnd(text) : StringPiece(text.data() + found, 1);
  }
  std::bitset<256> members;
  // The cast keeps bytes above 127 from becoming negative indexes.
  for (char c : set_) members.set(static_cast<unsigned char>(c));
  for (size_t i = pos; i < text.size(); ++i) {
    if (members.test(static_cast<unsigned char>(text[i]))) return StringPiece(text.data() + i, 1);
  }
  return EmptyAtEnd(text);
}

StringPiece ByString::Find(StringPiece text, size_t pos) const {
  if (delimiter_.size() == 1) {
    size_t found = text.find(delimiter_[0], pos);
    return found == StringPiece::npos ? EmptyAtEnd(text) : StringPiece(text.data() + found, 1);
  }
  if (delimiter_.empty() && !text.empty()) return StringPiece(text.data() + std::min(pos + 1, text.size()), 0);
  if (text.empty()) return EmptyAtEnd(text);
  if (pos <= text.size()) {
    const char* found = memmatch(text.data() + pos, text.size() - pos, delimiter_.data(),
                                 delimiter_.size());
    if (found != nullptr) return StringPiece(found, delimiter_.size());
  }
  return EmptyAtEnd(text);
}

StringPiece ByChar::Find(StringPiece text, size_t pos) const {
  size_t found = text.find(c_, pos);
  return found == StringPiece::npos ? EmptyAtEnd(text) : StringPiece(text.data() + found, 1);
}

bool SplitKeyValuePairs(StringPiece text, StringPiece key_value_delimiters,
                        StringPiece pair_delimiters,
                        std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  std::vector<std::string> pairs;
  if (pair_delimiters.empty()) {
    pairs.push_back(text.ToString());
  } else {
    Split(text, ByAnyChar(pair_delimiters)).AppendTo(&pairs);
  }
  bool ok = true;
  for (const std::string& pair : pairs) {
    StringPiece p(pair);
    size_t key_end = StringPiece::npos;
    for (size_t i = 0; i < p.size() && key_end == StringPiece::npos; ++i) {
      if (key_value_delimiters.find(p[i]) != StringPiece::npos) key_end = i;
    }
    if (key_end == StringPiece::npos) {
      ok = false;
      // The empty pair keeps `out` in step with the pair texts.
      out->emplace_back();
      continue;
    }
    // With ':' as delimiter, "a::1:2" has its key end at 1 and its value start at 3, giving "a"
    // and "1:2".
    size_t value_start = key_end;
    while (value_start < p.size() && key_value_delimiters.find(p[value_start]) != StringPiece::npos) {
      ++value_start;
    }
    if (value_start == p.size()) ok = false;
    out->emplace_back(p.substr(0, key_end).ToString(), p.substr(value_start).ToString());
  }
  return ok;
}

}  // namespace zud
