// Regexp::Dump: a compact text form of a parse tree, for tests and debugging. Recursive, so it is
// meant for small trees only.
#include <cstdio>
#include <string>

#include "regex/regexp.h"

namespace zud::quorl {

namespace {

// DumpRegexp indexes this table directly by op, so the order must follow the numeric values of
// RegexpOp, and a new op needs its name at the same position.
const char* const kOpNames[] = {
    "",    "no",  "emp", "lit", "str", "cat", "alt", "star", "plus", "que", "rep", "cap",
    "dot", "byte", "bol", "eol", "wb", "nwb", "bot", "eot", "cc", "match",
};

// Printable ASCII goes out as it is, except for braces and the backslash, which the dump uses as
// its own syntax. The rest, space included, becomes a hex escape: a space gives \x20, a newline
// \xA.
void AppendRune(std::string* s, Rune r) {
  if (r > 0x20 && r < 0x7F && r != '{' && r != '}' && r != '\\') {
    s->push_back(static_cast<char>(r));
    return;
  }
  // The longest escape of a 32-bit value is \x, eight hex digits and the terminator, 11 bytes.
  char buf[16];
  snprintf(buf, sizeof buf, "\\x%X", r);
  s->append(buf);
}

void DumpRegexp(std::string* s, Regexp* re) {
  // Checked first because op indexes kOpNames below. A value outside the range is printed as a
  // number, without its children.
  if (re->op() < kRegexpNoMatch || re->op() > kMaxRegexpOp) {
    s->append("op" + std::to_string(re->op()));
    return;
  }
  switch (re->op()) {
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
    case kRegexpRepeat:
      // The mark goes before the name: a non-greedy star over the literal a reads nstar{lit{a}}.
      if (re->parse_flags() & Regexp::NonGreedy) s->push_back('n');
      break;
    default:
      break;
  }
  s->append(kOpNames[re->op()]);
  if ((re->op() == kRegexpLiteral || re->op() == kRegexpLiteralString) &&
      (re->parse_flags() & Regexp::FoldCase)) {
    s->append("fold");
  }
  switch (re->op()) {
    case kRegexpNoMatch:
    case kRegexpEmptyMatch:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpBeginText:
    case kRegexpEndText:
      return;
    case kRegexpLiteral:
      s->push_back('{');
      AppendRune(s, re->rune());
      s->push_back('}');
      return;
    case kRegexpLiteralString:
      s->push_back('{');
      for (int i = 0; i < re->nrunes(); i++) AppendRune(s, re->runes()[i]);
      s->push_back('}');
      return;
    case kRegexpConcat:
    case kRegexpAlternate:
      s->push_back('{');
      // Children follow one another with no separator: the literal a and then any character read
      // cat{lit{a}dot}.
      for (int i = 0; i < re->nsub(); i++) DumpRegexp(s, re->sub()[i]);
      s->push_back('}');
      return;
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
      s->push_back('{');
      DumpRegexp(s, re->sub()[0]);
      s->push_back('}');
      return;
    case kRegexpCapture:
      s->push_back('{');
      if (re->name() != nullptr) s->append(*re->name() + ":");
      DumpRegexp(s, re->sub()[0]);
      s->push_back('}');
      return;
    case kRegexpRepeat:
      s->append("{" + std::to_string(re->min()) + "," + std::to_string(re->max()) + " ");
      DumpRegexp(s, re->sub()[0]);
      s->push_back('}');
      return;
    case kRegexpHaveMatch:
      s->append("{" + std::to_string(re->match_id()) + "}");
      return;
    case kRegexpCharClass: {
      s->push_back('{');
      // The separator is empty for the first range only, so the ranges 0-9 and a lone underscore
      // give cc{0-9 _}.
      const char* sep = "";
      for (const RuneRange& r : *re->cc()) {
        s->append(sep);
        sep = " ";
        AppendRune(s, r.lo);
        if (r.hi != r.lo) {
          s->push_back('-');
          AppendRune(s, r.hi);
        }
      }
      s->push_back('}');
      return;
    }
    default:
      return;
  }
}

}  // namespace

std::string Regexp::Dump() {
  std::string s;
  DumpRegexp(&s, this);
  return s;
}

}  // namespace zud::quorl
