/*
 * Builds or extends strings from pieces. The StrCat and StrAppend forms pass their arguments'
 * pieces to AppendPieces, while StrCatPieces and JoinStrings do their own measuring for vectors.
 * An integer's piece points into its AlphaNum, which must therefore live until the copy is done; a
 * temporary argument does.
 */
#include "strings/strcat.h"

#include <cstring>
#include <initializer_list>

namespace zud {
namespace {

// Appends all pieces to `out` after growing it once.
void AppendPieces(std::string* out, std::initializer_list<StringPiece> pieces) {
  size_t old_size = out->size();
  size_t total = old_size;
  for (StringPiece p : pieces) total += p.size();
  out->resize(total);
  // Taken after the resize, which may move the string's buffer.
  char* dst = out->data() + old_size;
  for (StringPiece p : pieces) {
    // An empty piece may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!p.empty()) std::memcpy(dst, p.data(), p.size());
    dst += p.size();
  }
}

}  // namespace

std::string StrCat(const AlphaNum& a, const AlphaNum& b) {
  std::string out;
  AppendPieces(&out, {a.piece(), b.piece()});
  return out;
}

std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c) {
  std::string out;
  AppendPieces(&out, {a.piece(), b.piece(), c.piece()});
  return out;
}

std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c, const AlphaNum& d) {
  std::string out;
  AppendPieces(&out, {a.piece(), b.piece(), c.piece(), d.piece()});
  return out;
}

std::string StrCatPieces(const std::vector<StringPiece>& pieces) {
  size_t total = 0;
  for (StringPiece p : pieces) total += p.size();
  std::string out(total, '\0');
  char* dst = out.data();
  for (StringPiece p : pieces) {
    if (!p.empty()) std::memcpy(dst, p.data(), p.size());
    dst += p.size();
  }
  return out;
}

void StrAppend(std::string* out, const AlphaNum& a) { AppendPieces(out, {a.piece()}); }

void StrAppend2(std::string* out, const AlphaNum& a, const AlphaNum& b) {
  AppendPieces(out, {a.piece(), b.piece()});
}

void StrAppend(std::string* out, const AlphaNum& a, const AlphaNum& b, const AlphaNum& c) {
  AppendPieces(out, {a.piece(), b.piece(), c.piece()});
}

std::string JoinStrings(const std::vector<std::string>& elements, StringPiece separator) {
  std::string out;
  // Without this return, size() - 1 would wrap around and elements[0] would not exist.
  if (elements.empty()) return out;
  // For "a", "b", "c" and ", " this is 2 * 2 = 4, and the elements bring it to 7.
  size_t total = (elements.size() - 1) * separator.size();
  for (const std::string& e : elements) total += e.size();
  out.reserve(total);
  out.append(elements[0]);
  for (size_t i = 1; i < elements.size(); ++i) {
    out.append(separator.data(), separator.size());
    out.append(elements[i]);
  }
  return out;
}

}  // namespace zud
