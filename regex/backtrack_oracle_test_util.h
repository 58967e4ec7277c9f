// A naive backtracking matcher over parse trees, used by the tests as an oracle of match
// positions. It handles the operators of small generated patterns (literals, classes, any
// character, concatenation, alternation, repetitions, groups, text and line anchors, word
// boundaries) over ASCII text. Exponential in the worst case: small inputs only.
#ifndef ZUD_REGEX_BACKTRACK_ORACLE_TEST_UTIL_H_
#define ZUD_REGEX_BACKTRACK_ORACLE_TEST_UTIL_H_

#include <functional>
#include <string_view>
#include <vector>

#include "regex/prog.h"
#include "regex/regexp.h"

namespace zud::quorl::testing {

// Match works in continuation-passing style: it matches one node from position p and hands the end
// position to k, which stands for the rest of the pattern. A true result from k ends the search,
// while false sends the matcher back to its next choice. Choices are tried in priority order, so
// the first end to reach Search is the leftmost-first one.
class BacktrackOracle {
 public:
  // text is the whole context; re is a simplified tree.
  BacktrackOracle(Regexp* re, std::string_view text) : re_(re), text_(text) {}

  // Leftmost-first (longest=false) or leftmost-longest match starting at or after `from`
  // (exactly at `from` when anchored); group positions in caps (2 per group, -1 when unset).
  bool Search(int from, bool anchored, bool longest, int ncap, std::vector<int>* caps) {
    // ncap must be at least 1, because best[0] and best[1] are written, and above any capture
    // number in the tree, because Match indexes cur by it. Unanchored starts run up to the text
    // size itself, so an empty match at the end is found.
    int last = anchored ? from : static_cast<int>(text_.size());
    for (int start = from; start <= last; start++) {
      std::vector<int> cur(2 * ncap, -1);
      std::vector<int> best;
      int best_end = -1;
      cur_ = &cur;
      Match(re_, start, [&](int end) {
        if (!longest) {
          best = cur;
          best_end = end;
          return true;
        }
        // Returning false afterwards drives the matcher through its remaining paths. The strict
        // comparison keeps the first find among equal ends, so groups still follow priority. For
        // a|ab on "ab", ends 1 and 2 arrive in turn and 2 is kept.
        if (end > best_end) {
          best = cur;
          best_end = end;
        }
        return false;
      });
      if (best_end >= 0) {
        best[0] = start;
        best[1] = best_end;
        *caps = best;
        return true;
      }
    }
    return false;
  }

 private:
  using Cont = std::function<bool(int)>;

  bool Empty(int flag, int p) {
    uint32_t flags = Prog::EmptyFlags(text_, text_.data() + p);
    return (flags & flag) != 0;
  }

  bool Match(Regexp* re, int p, const Cont& k) {
    int n = static_cast<int>(text_.size());
    switch (re->op()) {
      case kRegexpNoMatch:
        return false;
      case kRegexpEmptyMatch:
        return k(p);
      case kRegexpLiteral: {
        if (p >= n) return false;
        int c = static_cast<unsigned char>(text_[p]);
        int r = re->rune();
        bool fold = re->parse_flags() & Regexp::FoldCase;
        // Both sides are lowered, so pattern K (75) and text k (107) compare as 107.
        if (fold && 'A' <= c && c <= 'Z') c += 'a' - 'A';
        if (fold && 'A' <= r && r <= 'Z') r += 'a' - 'A';
        return c == r && k(p + 1);
      }
      case kRegexpLiteralString: {
        Regexp* lit = nullptr;
        int q = p;
        for (int i = 0; i < re->nrunes(); i++) {
          if (q >= n) return false;
          int c = static_cast<unsigned char>(text_[q]);
          int r = re->runes()[i];
          if (re->parse_flags() & Regexp::FoldCase) {
            if ('A' <= c && c <= 'Z') c += 'a' - 'A';
            if ('A' <= r && r <= 'Z') r += 'a' - 'A';
          }
          if (c != r) return false;
          q++;
        }
        (void)lit;
        return k(q);
      }
      case kRegexpAnyChar:
      case kRegexpAnyByte:
        return p < n && k(p + 1);
      case kRegexpCharClass:
        return p < n && re->cc()->Contains(static_cast<unsigned char>(text_[p])) && k(p + 1);
      case kRegexpBeginLine:
        return Empty(kEmptyBeginLine, p) && k(p);
      case kRegexpEndLine:
        return Empty(kEmptyEndLine, p) && k(p);
      case kRegexpBeginText:
        return Empty(kEmptyBeginText, p) && k(p);
      case kRegexpEndText:
        return Empty(kEmptyEndText, p) && k(p);
      case kRegexpWordBoundary:
        return Empty(kEmptyWordBoundary, p) && k(p);
      case kRegexpNoWordBoundary:
        return Empty(kEmptyNonWordBoundary, p) && k(p);
      case kRegexpConcat:
        return MatchConcat(re, 0, p, k);
      case kRegexpAlternate:
        for (int i = 0; i < re->nsub(); i++) {
          if (Match(re->sub()[i], p, k)) return true;
        }
        return false;
      case kRegexpCapture: {
        int c = re->cap();
        std::vector<int>& caps = *cur_;
        int old0 = caps[2 * c];
        int old1 = caps[2 * c + 1];
        // Positions are stored after the group body has matched but before k runs, so the copy
        // taken in Search includes them. If k fails, the earlier iteration's values return: for
        // (a|b)* on "ab", the second pass writes 1,2 over 0,1 and would put 0,1 back.
        bool r = Match(re->sub()[0], p, [&, c, p](int e) {
          int s0 = caps[2 * c], s1 = caps[2 * c + 1];
          caps[2 * c] = p;
          caps[2 * c + 1] = e;
          if (k(e)) return true;
          caps[2 * c] = s0;
          caps[2 * c + 1] = s1;
          return false;
        });
        if (!r) {
          caps[2 * c] = old0;
          caps[2 * c + 1] = old1;
        }
        return r;
      }
      case kRegexpStar:
      case kRegexpPlus:
      case kRegexpQuest: {
        bool ng = re->parse_flags() & Regexp::NonGreedy;
        if (re->op() == kRegexpPlus) {
          return Match(re->sub()[0], p, [&](int e) { return Star(re, e, k, ng); });
        }
        if (re->op() == kRegexpQuest) {
          if (ng) return k(p) || Match(re->sub()[0], p, k);
          return Match(re->sub()[0], p, k) || k(p);
        }
        return Star(re, p, k, ng);
      }
      default:
        return false;
    }
  }

  // Zero or more further iterations; an empty iteration ends the loop.
  bool Star(Regexp* re, int p, const Cont& k, bool ng) {
    auto more = [&]() {
      // Requiring e != p makes each further pass consume text, which bounds the recursion;
      // otherwise (a*)* could repeat an empty pass at the same p forever.
      return Match(re->sub()[0], p, [&](int e) { return e != p && Star(re, e, k, ng); });
    };
    if (ng) return k(p) || more();
    return more() || k(p);
  }

  bool MatchConcat(Regexp* re, int i, int p, const Cont& k) {
    if (i == re->nsub()) return k(p);
    // The lambda refers to this frame's re, i and k, which stay alive because continuations run
    // before Match returns.
    return Match(re->sub()[i], p, [&](int e) { return MatchConcat(re, i + 1, e, k); });
  }

  Regexp* re_;
  std::string_view text_;
  // Points at a local vector of Search, so it is valid only while Search runs.
  std::vector<int>* cur_ = nullptr;
};

}  // namespace zud::quorl::testing

#endif  // ZUD_REGEX_BACKTRACK_ORACLE_TEST_UTIL_H_
