// Rewrites and replacement: expansion of \0..\9 references, Replace and GlobalReplace.
#include <cctype>
#include <string>

#include "regex/quorl.h"
#include "regex/utf8_internal.h"

namespace zud {

namespace {

// Expands rewrite strings and puts the result in place of matches. MaxSubmatch finds the highest
// group referred to, so that Match is asked for no more captures than Rewrite will read. The
// captures point into the subject string, so Replace expands into a separate string before
// editing, and GlobalReplace collects its output apart and swaps it in at the end.
constexpr int kVecSize = 17;

}  // namespace

int Quorl::MaxSubmatch(StringPiece rewrite) {
  int max = 0;
  const char* end = rewrite.data() + rewrite.size();
  for (const char* s = rewrite.data(); s < end; s++) {
    if (*s != '\\') continue;
    s++;
    // The byte after a backslash is always skipped, so "\\1" counts nothing.
    if (s < end && isdigit(static_cast<unsigned char>(*s))) {
      int n = *s - '0';
      if (n > max) max = n;
    }
  }
  return max;
}

bool Quorl::Rewrite(std::string* out, StringPiece rewrite, const StringPiece* vec,
                    int veclen) const {
  const char* end = rewrite.data() + rewrite.size();
  for (const char* s = rewrite.data(); s < end; s++) {
    if (*s != '\\') {
      out->push_back(*s);
      continue;
    }
    s++;
    // -1 marks a rewrite that ends in a lone backslash; it falls through to the failing branch.
    int c = s < end ? static_cast<unsigned char>(*s) : -1;
    if (c >= '0' && c <= '9') {
      int n = c - '0';
      // Text already appended stays in out on failure.
      if (n >= veclen) return false;
      if (!vec[n].empty()) out->append(vec[n].data(), vec[n].size());
    } else if (c == '\\') {
      out->push_back('\\');
    } else {
      return false;
    }
  }
  return true;
}

bool Quorl::Replace(std::string* str, const Quorl& re, StringPiece rewrite) {
  StringPiece vec[kVecSize];
  int nvec = 1 + MaxSubmatch(rewrite);
  if (nvec > kVecSize) return false;
  if (!re.Match(*str, 0, static_cast<int64_t>(str->size()), kUnanchored, vec, nvec)) {
    return false;
  }
  std::string s;
  if (!re.Rewrite(&s, rewrite, vec, nvec)) return false;
  str->replace(static_cast<size_t>(vec[0].data() - str->data()), vec[0].size(), s);
  return true;
}

int Quorl::GlobalReplace(std::string* str, const Quorl& re, StringPiece rewrite) {
  StringPiece vec[kVecSize];
  int nvec = 1 + MaxSubmatch(rewrite);
  if (nvec > kVecSize) return 0;
  // A bad rewrite replaces nothing, as with Replace (references are all below nvec, so only
  // the escapes can be bad).
  std::string scratch;
  StringPiece none[kVecSize];
  if (!re.Rewrite(&scratch, rewrite, none, nvec)) return 0;

  const bool utf8 = re.options().encoding() == EncodingUTF8;
  const size_t size = str->size();
  size_t p = 0;
  size_t lastend = std::string::npos;
  std::string out;
  int count = 0;
  // p == size is still tried, since an empty match can sit at the very end.
  while (p <= size) {
    // Matching from p inside the whole string, not on a cut-off tail, lets \b see the character
    // before p.
    if (!re.Match(*str, static_cast<int64_t>(p), static_cast<int64_t>(size), kUnanchored, vec,
                  nvec)) {
      break;
    }
    size_t mstart = static_cast<size_t>(vec[0].data() - str->data());
    size_t mend = mstart + vec[0].size();
    if (p < mstart) out.append(*str, p, mstart - p);
    // mstart can equal lastend only while p does too, so the append above added nothing and the
    // character is copied once.
    if (vec[0].empty() && mstart == lastend) {
      // No empty match right after a replaced one: step over one character.
      size_t n = 1;
      if (utf8 && p < size) {
        quorl::Rune r;
        n = static_cast<size_t>(quorl::DecodeRune(&r, str->data() + p, size - p));
      }
      if (p < size) out.append(*str, p, n);
      // At the end of the string this makes p size + 1, which ends the loop.
      p += n;
      continue;
    }
    re.Rewrite(&out, rewrite, vec, nvec);
    p = mend;
    lastend = mend;
    count++;
  }
  if (count == 0) return 0;
  if (p < size) out.append(*str, p, size - p);
  str->swap(out);
  return count;
}

}  // namespace zud
