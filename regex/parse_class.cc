// The parser's lexical helpers: UTF-8 decoding of the pattern, escapes, repetition counts,
// bracketed classes, POSIX and Perl classes and Unicode groups.
#include <cctype>

#include "regex/parser_internal.h"

namespace zud::quorl {

// Decodes one rune and moves sp past it, returning its length in bytes. On failure it returns -1,
// sets the status and leaves sp where it was.
int StringPieceToRune(Rune* r, std::string_view* sp, RegexpStatus* status) {
  if (FullRune(sp->data(), sp->size())) {
    int n = DecodeRune(r, sp->data(), sp->size());
    // A one-byte U+FFFD is a decoding error; an encoded U+FFFD is accepted.
    if (*r > kRuneMax) {
      n = 1;
      *r = kRuneError;
    }
    // The length separates the two cases: a real U+FFFD takes three bytes in UTF-8, a decoding
    // error reports one.
    if (!(n == 1 && *r == kRuneError)) {
      sp->remove_prefix(n);
      return n;
    }
  }
  status->set_code(kRegexpBadUTF8);
  status->set_error_arg(std::string_view());
  return -1;
}

bool IsValidUTF8(std::string_view s, RegexpStatus* status) {
  std::string_view t = s;
  Rune r;
  while (!t.empty()) {
    if (StringPieceToRune(&r, &t, status) < 0) return false;
  }
  return true;
}

// Reads a decimal count. "0" is accepted, but a leading zero as in "01" is not. s may be partly
// consumed when the number is too long, so a caller that wants to back out must pass a copy.
bool ParseInteger(std::string_view* s, int* np) {
  if (s->empty() || !isdigit(static_cast<unsigned char>((*s)[0]))) return false;
  if (s->size() >= 2 && (*s)[0] == '0' && isdigit(static_cast<unsigned char>((*s)[1]))) {
    return false;
  }
  int n = 0;
  while (!s->empty() && isdigit(static_cast<unsigned char>((*s)[0]))) {
    // Checked before multiplying: n is at most 99,999,999 here, so the result stays within
    // 999,999,999 and fits an int.
    if (n >= 100000000) return false;
    n = n * 10 + (*s)[0] - '0';
    s->remove_prefix(1);
  }
  *np = n;
  return true;
}

namespace {

bool IsHex(Rune c) {
  return ('0' <= c && c <= '9') || ('A' <= c && c <= 'F') || ('a' <= c && c <= 'f');
}

// Expects a digit that IsHex accepts; anything else falls through to the lowercase formula.
int UnHex(Rune c) {
  if ('0' <= c && c <= '9') return c - '0';
  if ('A' <= c && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

bool IsOctal(char c) { return '0' <= c && c <= '7'; }

}  // namespace

// Parses one escape that stands for a single rune. s must start with the backslash. On failure s
// may already have moved, and the error text runs from the backslash to that point.
bool ParseEscape(std::string_view* s, Rune* rp, RegexpStatus* status, int rune_max) {
  const char* begin = s->data();
  if (s->size() == 1) {
    status->set_code(kRegexpTrailingBackslash);
    status->set_error_arg(std::string_view());
    return false;
  }
  s->remove_prefix(1);  // backslash
  Rune c, c1;
  if (StringPieceToRune(&c, s, status) < 0) return false;
  int code;
  switch (c) {
    default:
      // Escaped ASCII punctuation stands for itself. Unknown letters and digits are errors, so
      // they cannot silently pass as literals.
      if (c < kRuneSelf && !isalpha(c) && !isdigit(c)) {
        *rp = c;
        return true;
      }
      goto bad_escape;

    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      // A single non-zero digit would be a back-reference.
      if (s->empty() || !IsOctal((*s)[0])) goto bad_escape;
      [[fallthrough]];
    case '0':
      // Takes at most two more octal digits: \101 gives 1, then 8, then 65, which is 'A'. \777 is
      // 511 and fails when rune_max is 0xFF.
      code = c - '0';
      if (!s->empty() && IsOctal((*s)[0])) {
        code = code * 8 + (*s)[0] - '0';
        s->remove_prefix(1);
        if (!s->empty() && IsOctal((*s)[0])) {
          code = code * 8 + (*s)[0] - '0';
          s->remove_prefix(1);
        }
      }
      if (code > rune_max) goto bad_escape;
      *rp = code;
      return true;

    case 'x':
      if (s->empty()) goto bad_escape;
      if (StringPieceToRune(&c, s, status) < 0) return false;
      if (c == '{') {
        if (s->empty()) goto bad_escape;
        if (StringPieceToRune(&c, s, status) < 0) return false;
        int nhex = 0;
        code = 0;
        while (IsHex(c)) {
          nhex++;
          code = code * 16 + UnHex(c);
          // Testing after each digit keeps code small enough that the next multiplication by 16
          // cannot overflow, however many digits follow.
          if (code > rune_max) goto bad_escape;
          if (s->empty()) goto bad_escape;
          if (StringPieceToRune(&c, s, status) < 0) return false;
        }
        if (c != '}' || nhex == 0) goto bad_escape;
        *rp = code;
        return true;
      }
      if (s->empty()) goto bad_escape;
      if (StringPieceToRune(&c1, s, status) < 0) return false;
      // Exactly two digits are needed without braces; the result is at most 0xFF, so no range
      // check follows.
      if (!IsHex(c) || !IsHex(c1)) goto bad_escape;
      *rp = UnHex(c) * 16 + UnHex(c1);
      return true;

    case 'n':
      *rp = '\n';
      return true;
    case 'r':
      *rp = '\r';
      return true;
    case 't':
      *rp = '\t';
      return true;
    case 'a':
      *rp = 7;
      return true;
    case 'f':
      *rp = 12;
      return true;
    case 'v':
      *rp = 11;
      return true;
  }

bad_escape:
  status->set_code(kRegexpBadEscape);
  status->set_error_arg(std::string_view(begin, s->data() - begin));
  return false;
}

// Adds the group for sign +1 and its complement otherwise. The complement code relies on the table
// ranges being in ascending order, with the r16 ranges before the r32 ones.
void AddUGroup(CharClassBuilder* cc, const UGroup* g, int sign, int parse_flags) {
  if (sign == +1) {
    for (int i = 0; i < g->nr16; i++) cc->AddRangeFlags(g->r16[i].lo, g->r16[i].hi, parse_flags);
    for (int i = 0; i < g->nr32; i++) cc->AddRangeFlags(g->r32[i].lo, g->r32[i].hi, parse_flags);
    return;
  }
  if (parse_flags & Regexp::FoldCase) {
    // The complement of a folded group: build the folded group, then negate it.
    CharClassBuilder ccb1;
    AddUGroup(&ccb1, g, +1, parse_flags);
    // If newline is to stay out of the result, it must be in the set before Negate, which then
    // removes it.
    bool cutnl = !(parse_flags & Regexp::ClassNL) || (parse_flags & Regexp::NeverNL);
    if (cutnl) ccb1.AddRange('\n', '\n');
    ccb1.Negate();
    cc->AddCharClass(&ccb1);
    return;
  }
  // Without folding, the gaps between ranges are added directly. next is the first rune not yet
  // covered: for ranges 48-57 and 65-90 the gaps are 0-47, 58-64 and 91 upwards.
  int next = 0;
  for (int i = 0; i < g->nr16; i++) {
    if (next < g->r16[i].lo) cc->AddRangeFlags(next, g->r16[i].lo - 1, parse_flags);
    next = g->r16[i].hi + 1;
  }
  for (int i = 0; i < g->nr32; i++) {
    if (next < g->r32[i].lo) cc->AddRangeFlags(next, g->r32[i].lo - 1, parse_flags);
    next = g->r32[i].hi + 1;
  }
  if (next <= kRuneMax) cc->AddRangeFlags(next, kRuneMax, parse_flags);
}

// Consumes two bytes only on a match, so after a null result the caller can try another reading of
// the same escape.
const UGroup* MaybeParsePerlCharClass(std::string_view* s, int parse_flags) {
  if (!(parse_flags & Regexp::PerlClasses)) return nullptr;
  if (s->size() < 2 || (*s)[0] != '\\') return nullptr;
  const UGroup* g = LookupGroup(s->substr(0, 2), kPerlGroups, kNumPerlGroups);
  if (g == nullptr) return nullptr;
  s->remove_prefix(2);
  return g;
}

// kParseNothing leaves s untouched and lets the caller try something else. kParseError means
// status is set and the parse must stop.
ParseStatus ParseUnicodeGroup(std::string_view* s, int parse_flags, CharClassBuilder* cc,
                              RegexpStatus* status) {
  if (!(parse_flags & Regexp::UnicodeGroups)) return kParseNothing;
  if (s->size() < 2 || (*s)[0] != '\\') return kParseNothing;
  Rune c = (*s)[1];
  if (c != 'p' && c != 'P') return kParseNothing;

  int sign = c == 'P' ? -1 : +1;
  std::string_view seq = *s;  // \p{Han} or \pL
  std::string_view name;
  s->remove_prefix(2);
  if (StringPieceToRune(&c, s, status) < 0) return kParseError;
  if (c != '{') {
    // In the one-rune form the name is the rune just decoded, measured in bytes because it may be
    // longer than one.
    const char* p = seq.data() + 2;
    name = std::string_view(p, s->data() - p);
  } else {
    size_t end = s->find('}');
    if (end == std::string_view::npos) {
      if (!IsValidUTF8(seq, status)) return kParseError;
      status->set_code(kRegexpBadCharRange);
      status->set_error_arg(seq);
      return kParseError;
    }
    name = s->substr(0, end);
    s->remove_prefix(end + 1);
    if (!IsValidUTF8(name, status)) return kParseError;
  }
  seq = std::string_view(seq.data(), s->data() - seq.data());

  // A caret flips the sign again, so \p{^Han} equals \P{Han} and \P{^Han} equals \p{Han}.
  if (!name.empty() && name[0] == '^') {
    sign = -sign;
    name.remove_prefix(1);
  }
  const UGroup* g;
  if (name == "Any") {
    g = &kAnyGroup;
  } else {
    g = LookupGroup(name, kUnicodeGroups, kNumUnicodeGroups);
    if (g == nullptr) {
      status->set_code(kRegexpBadCharRange);
      status->set_error_arg(seq);
      return kParseError;
    }
  }
  AddUGroup(cc, g, sign, parse_flags);
  return kParseOk;
}

// Looks for a name such as [:alpha:] inside a bracketed class. Without a closing ":]" it returns
// kParseNothing and '[' is read as an ordinary member; a closed but unknown name is an error.
ParseStatus MaybeParseCCName(std::string_view* s, int parse_flags, CharClassBuilder* cc,
                             RegexpStatus* status) {
  const char* p = s->data();
  const char* ep = s->data() + s->size();
  if (ep - p < 2 || p[0] != '[' || p[1] != ':') return kParseNothing;
  const char* q;
  // Stops at the first ":]". The bound ep - 2 keeps the look at q + 1 inside the text.
  for (q = p + 2; q <= ep - 2 && (*q != ':' || *(q + 1) != ']'); q++) {
  }
  if (q > ep - 2) return kParseNothing;
  q += 2;
  std::string_view name(p, q - p);
  const UGroup* g = LookupGroup(name, kPosixGroups, kNumPosixGroups);
  if (g == nullptr) {
    status->set_code(kRegexpBadCharRange);
    status->set_error_arg(name);
    return kParseError;
  }
  s->remove_prefix(name.size());
  AddUGroup(cc, g, g->sign, parse_flags);
  return kParseOk;
}

namespace {

// Reads one end of a range. Running out of input here means the bracket was never closed, so the
// whole class is reported.
bool ParseCCCharacter(std::string_view* s, Rune* rp, std::string_view whole_class,
                      RegexpStatus* status, int rune_max) {
  if (s->empty()) {
    status->set_code(kRegexpMissingBracket);
    status->set_error_arg(whole_class);
    return false;
  }
  if ((*s)[0] == '\\') return ParseEscape(s, rp, status, rune_max);
  return StringPieceToRune(rp, s, status) >= 0;
}

}  // namespace

// Parses from '[' to the matching ']'. Items are added to the builder as they are read, and
// negation is applied once at the end. On success the caller gets re, still unfrozen; on failure
// it is released here and *out_re is not set.
bool Parser::ParseCharClass(std::string_view* s, Regexp** out_re) {
  std::string_view whole_class = *s;
  bool negated = false;
  Regexp* re = NewClassNode();
  CharClassBuilder* ccb = re->arguments.char_class.ccb;
  s->remove_prefix(1);  // '['
  if (!s->empty() && (*s)[0] == '^') {
    s->remove_prefix(1);
    negated = true;
    if (!(flags_ & Regexp::ClassNL) || (flags_ & Regexp::NeverNL)) {
      // Present before negation, so that negation removes it.
      ccb->AddRange('\n', '\n');
    }
  }
  bool first = true;  // ']' is a member right after '[' or '[^'
  while (!s->empty() && ((*s)[0] != ']' || first)) {
    // Outside Perl syntax a bare '-' is accepted only as the first or last member, so [a-c-e] is
    // an error at the second hyphen. In Perl syntax it is read as a member.
    if ((*s)[0] == '-' && !first && !(flags_ & Regexp::PerlX) &&
        (s->size() == 1 || (*s)[1] != ']')) {
      std::string_view t = *s;
      t.remove_prefix(1);
      Rune r;
      int n = StringPieceToRune(&r, &t, status_);
      if (n < 0) {
        re->Decref();
        return false;
      }
      status_->set_code(kRegexpBadCharRange);
      status_->set_error_arg(std::string_view(s->data(), 1 + n));
      re->Decref();
      return false;
    }
    first = false;

    // Named classes and groups are tried before single characters. Each adds its ranges and moves
    // s itself, so the loop just continues.
    if (s->size() > 2 && (*s)[0] == '[' && (*s)[1] == ':') {
      ParseStatus st = MaybeParseCCName(s, flags_, ccb, status_);
      if (st == kParseOk) continue;
      if (st == kParseError) {
        re->Decref();
        return false;
      }
    }
    if (s->size() > 2 && (*s)[0] == '\\' && (flags_ & Regexp::UnicodeGroups)) {
      ParseStatus st = ParseUnicodeGroup(s, flags_, ccb, status_);
      if (st == kParseOk) continue;
      if (st == kParseError) {
        re->Decref();
        return false;
      }
    }
    if (const UGroup* g = MaybeParsePerlCharClass(s, flags_)) {
      AddUGroup(ccb, g, g->sign, flags_);
      continue;
    }

    RuneRange rr;
    std::string_view os = *s;
    if (!ParseCCCharacter(s, &rr.lo, whole_class, status_, rune_max_)) {
      re->Decref();
      return false;
    }
    // A '-' directly before ']' does not form a range: [a-] holds 'a' and '-'.
    if (s->size() >= 2 && (*s)[0] == '-' && (*s)[1] != ']') {
      s->remove_prefix(1);
      if (!ParseCCCharacter(s, &rr.hi, whole_class, status_, rune_max_)) {
        re->Decref();
        return false;
      }
      // Equal ends are fine, but a reversed range such as [z-a] is an error that quotes the range
      // alone.
      if (rr.hi < rr.lo) {
        status_->set_code(kRegexpBadCharRange);
        status_->set_error_arg(std::string_view(os.data(), s->data() - os.data()));
        re->Decref();
        return false;
      }
    } else {
      rr.hi = rr.lo;
    }
    // An explicit newline in a class is kept.
    ccb->AddRangeFlags(rr.lo, rr.hi, flags_ | Regexp::ClassNL);
  }
  if (s->empty()) {
    status_->set_code(kRegexpMissingBracket);
    status_->set_error_arg(whole_class);
    re->Decref();
    return false;
  }
  s->remove_prefix(1);  // ']'
  // Negation comes after the last item so that it covers them all. PushRegexp later trims runes
  // above rune_max_.
  if (negated) ccb->Negate();
  *out_re = re;
  return true;
}

}  // namespace zud::quorl
