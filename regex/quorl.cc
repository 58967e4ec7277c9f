/*
 * Matches a text by choosing among a DFA, which only finds where a match lies, and one-pass,
 * bit-state and NFA matchers, which also fill groups. Init parses the pattern, splits off a
 * required literal prefix and compiles the rest; Match checks that prefix, picks the matchers and
 * writes the caller's pieces last. DoMatch wraps Match for the front ends and parses groups into
 * typed destinations. The reverse program and the group count are built on first use under once
 * words, and error_ points to a shared empty string until a failure replaces it.
 */
#include "regex/quorl.h"

#include <cstring>

#include "regex/prog.h"
#include "regex/regexp.h"
#include "regex/walker.h"

namespace zud {

using quorl::Prog;
using quorl::Regexp;
using quorl::RegexpStatus;

namespace {

// Limits of the matcher choice.
constexpr int kMaxOnePassCapture = 5;
constexpr size_t kMaxOnePassText = 4096;
constexpr size_t kMaxOnePassShortText = 8;
constexpr int kMaxBitStateProg = 500;
constexpr size_t kMaxBitStateBits = 256 * 1024;
constexpr int kVecSize = 17;

OnceWord empty_once{kOnceIdle};
const std::string* empty_string = nullptr;

// One string serves all objects without an error and is never freed, which is why the destructor
// compares pointers before deleting error_.
void InitEmptyString() { empty_string = new std::string; }

const char kPatternTooLarge[] = "pattern too large - compile failed";
const char kReversePatternTooLarge[] = "pattern too large - reverse compile failed";

}  // namespace

Quorl::Options::Options(CannedOptions preset) {
  switch (preset) {
    case Latin1:
      encoding_ = EncodingLatin1;
      break;
    case POSIX:
      posix_syntax_ = true;
      longest_match_ = true;
      break;
    case Quiet:
      log_errors_ = false;
      break;
    default:
      break;
  }
}

int Quorl::Options::ParseFlags() const {
  int flags = Regexp::ClassNL;
  if (encoding_ == EncodingLatin1) flags |= Regexp::Latin1;
  if (!posix_syntax_) flags |= Regexp::LikePerl;
  if (literal_) flags |= Regexp::Literal;
  if (never_nl_) flags |= Regexp::NeverNL;
  if (dot_nl_) flags |= Regexp::DotNL;
  if (never_capture_) flags |= Regexp::NeverCapture;
  if (!case_sensitive_) flags |= Regexp::FoldCase;
  if (perl_classes_) flags |= Regexp::PerlClasses;
  if (word_boundary_) flags |= Regexp::PerlB;
  if (one_line_) flags |= Regexp::OneLine;
  return flags;
}

Quorl::Quorl(const char* pattern) { Init(pattern, Options()); }
Quorl::Quorl(const std::string& pattern) { Init(pattern, Options()); }
Quorl::Quorl(StringPiece pattern, const Options& options) { Init(pattern, options); }

void Quorl::Init(StringPiece pattern, const Options& options) {
  OnceInit(&empty_once, InitEmptyString);
  pattern_ = pattern.ToString();
  options_ = options;
  error_ = empty_string;

  // The parser reads UTF-8: a Latin-1 pattern is converted byte by byte.
  std::string utf8;
  std::string_view text(pattern.data(), pattern.size());
  if (options_.encoding() == EncodingLatin1) {
    for (char c : pattern_) {
      char buf[quorl::kUTFMax];
      // The cast keeps bytes from 0x80 up from turning negative where char is signed: 0xE9 becomes
      // U+00E9, stored as C3 A9.
      utf8.append(buf, quorl::EncodeRune(buf, static_cast<uint8_t>(c)));
    }
    text = utf8;
  }

  RegexpStatus status;
  entire_regexp_ =
      Regexp::Parse(text, static_cast<Regexp::ParseFlags>(options_.ParseFlags()), &status);
  if (entire_regexp_ == nullptr) {
    error_ = new std::string(status.Text());
    int code = status.code();
    if (code >= ErrorPatternTooLarge) code = ErrorInternal;
    error_arg_ = std::string(status.error_arg());
    // Stored last and with release order, so a thread that reads this code through error_code()
    // also sees the message and argument. prog_ and suffix_regexp_ stay null here, and the ok()
    // test keeps Match away from them.
    error_code_.store(static_cast<ErrorCode>(code), std::memory_order_release);
    return;
  }

  Regexp* suffix;
  // Either branch leaves suffix_regexp_ owning a reference of its own, so the destructor drops
  // both expressions without asking whether a prefix was found.
  if (entire_regexp_->RequiredPrefix(&prefix_, &prefix_foldcase_, &suffix)) {
    suffix_regexp_ = suffix;
  } else {
    suffix_regexp_ = entire_regexp_->Incref();
  }

  // Two thirds of the budget go to this program and one third to the reverse one: of 8388608
  // bytes, 5592405 and 2796202.
  prog_ = Prog::CompileRegexp(suffix_regexp_, false, options_.max_mem() * 2 / 3);
  if (prog_ == nullptr) {
    error_ = new std::string(kPatternTooLarge);
    error_code_.store(ErrorPatternTooLarge, std::memory_order_release);
    return;
  }
  is_one_pass_ = prog_->IsOnePass();
}

Quorl::~Quorl() {
  if (suffix_regexp_ != nullptr) suffix_regexp_->Decref();
  if (entire_regexp_ != nullptr) entire_regexp_->Decref();
  delete prog_;
  delete rprog_;
  if (error_ != empty_string) delete error_;
}

// A failure here comes after a successful construction: ok() turns false in the middle of a match,
// and later match calls return false at once.
void Quorl::BuildReverseProg(void* self) {
  Quorl* re = static_cast<Quorl*>(self);
  re->rprog_ = Prog::CompileRegexp(re->suffix_regexp_, true, re->options_.max_mem() / 3);
  if (re->rprog_ == nullptr) {
    re->error_ = new std::string(kReversePatternTooLarge);
    re->error_code_.store(ErrorPatternTooLarge, std::memory_order_release);
  }
}

Prog* Quorl::ReverseProg() const {
  // The acquire load avoids the call once the build has run. A failed build counts as run too, so
  // callers must test the result for null.
  if (rprog_once_.load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(&rprog_once_, nullptr, &Quorl::BuildReverseProg, const_cast<Quorl*>(this));
  }
  return rprog_;
}

void Quorl::CountCaptures(void* self) {
  Quorl* re = static_cast<Quorl*>(self);
  if (re->suffix_regexp_ != nullptr) re->num_captures_ = re->suffix_regexp_->NumCaptures();
}

int Quorl::NumberOfCapturingGroups() const {
  if (num_captures_once_.load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(&num_captures_once_, nullptr, &Quorl::CountCaptures, const_cast<Quorl*>(this));
  }
  return num_captures_;
}

namespace {

// The caller must have checked that text holds at least prefix.size() bytes, as neither path looks
// for its end. Only ASCII letters fold: 'K' becomes 'k', while bytes from 0x80 up must be equal.
bool PrefixMatches(const std::string& prefix, bool foldcase, const char* text) {
  if (!foldcase) return memcmp(prefix.data(), text, prefix.size()) == 0;
  // The stored prefix of a folded literal is lower-case already.
  for (size_t i = 0; i < prefix.size(); i++) {
    char c = text[i];
    if ('A' <= c && c <= 'Z') c += 'a' - 'A';
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool Quorl::Match(StringPiece text, int64_t startpos, int64_t endpos, Anchor re_anchor,
                  StringPiece* submatch, int nsubmatch) const {
  if (!ok()) return false;
  if (startpos < 0 || startpos > endpos || endpos > static_cast<int64_t>(text.size())) {
    return false;
  }
  // An empty piece may have no data; give it a real address so pointer arithmetic is defined.
  static const char kEmpty[1] = {0};
  std::string_view context(text.data() != nullptr ? text.data() : kEmpty, text.size());
  std::string_view subtext(context.data() + startpos, static_cast<size_t>(endpos - startpos));

  // With two groups, nsubmatch 5 gives ncap 3 and the last two entries are cleared at the end;
  // nsubmatch 1 gives ncap 1, and no group is computed.
  int ncap = 1 + NumberOfCapturingGroups();
  if (ncap > nsubmatch) ncap = nsubmatch;

  if (prog_->anchor_start() && startpos != 0) return false;
  if (prog_->anchor_start() && prog_->anchor_end()) {
    re_anchor = kAnchorBoth;
  } else if (prog_->anchor_start() && re_anchor != kAnchorBoth) {
    re_anchor = kAnchorStart;
  }

  size_t prefixlen = 0;
  if (!prefix_.empty()) {
    if (startpos != 0) return false;
    prefixlen = prefix_.size();
    if (prefixlen > subtext.size()) return false;
    if (!PrefixMatches(prefix_, prefix_foldcase_, subtext.data())) return false;
    // Only subtext shrinks; context keeps the prefix bytes as surroundings for tests such as \b.
    // The rest must match right where the prefix ended, hence the anchor: prefix abc on abc12
    // leaves 12.
    subtext.remove_prefix(prefixlen);
    if (re_anchor != kAnchorBoth) re_anchor = kAnchorStart;
  }

  Prog::Anchor anchor = Prog::kUnanchored;
  Prog::MatchKind kind = options_.longest_match() ? Prog::kLongestMatch : Prog::kFirstMatch;
  bool can_one_pass = is_one_pass_ && ncap <= kMaxOnePassCapture;
  bool can_bit_state = prog_->size() <= kMaxBitStateProg;
  // The larger the program, the shorter the text bit-state accepts: 500 instructions allow 262144
  // / 500 = 524 bytes.
  size_t bit_state_text_max = kMaxBitStateBits / prog_->size();
  if (engine_ != Engine::kAuto) {
    can_one_pass = can_one_pass && engine_ == Engine::kOnePass;
    can_bit_state = can_bit_state && engine_ == Engine::kBitState;
  }

  std::string_view match;
  std::string_view* matchp = nsubmatch == 0 ? nullptr : &match;
  bool dfa_failed = false;
  bool skipped_dfa = engine_ != Engine::kAuto;
  if (re_anchor == kAnchorBoth || re_anchor == kAnchorStart) {
    if (re_anchor == kAnchorBoth) kind = Prog::kFullMatch;
    anchor = Prog::kAnchored;
  }
  if (!skipped_dfa && anchor == Prog::kUnanchored) {
    // False has two meanings: with dfa_failed set the DFA gave up and another matcher must decide,
    // otherwise there is no match.
    if (!prog_->SearchDFA(subtext, context, anchor, kind, matchp, &dfa_failed, nullptr)) {
      if (!dfa_failed) return false;
      skipped_dfa = true;
    } else if (matchp == nullptr) {
      return true;
    } else {
      // The forward DFA found the end; the reverse one, run backward, finds the start.
      Prog* rprog = ReverseProg();
      if (rprog == nullptr) return false;
      // match is both input and output. Anchored and longest, the backward run reaches the
      // leftmost start: for ab+ in xabbc it receives xabb and narrows it to abb.
      if (!rprog->SearchDFA(match, context, Prog::kAnchored, Prog::kLongestMatch, &match,
                            &dfa_failed, nullptr)) {
        if (!dfa_failed) return false;
        skipped_dfa = true;
      }
    }
  } else if (!skipped_dfa) {
    // When groups are wanted, a DFA hit would still need a second run to fill them, so short texts
    // go straight to a group matcher. Without groups the DFA can answer alone, and one-pass
    // replaces it only up to 8 bytes.
    if (can_one_pass && context.size() <= kMaxOnePassText &&
        (ncap > 1 || context.size() <= kMaxOnePassShortText)) {
      skipped_dfa = true;
    } else if (can_bit_state && context.size() <= bit_state_text_max && ncap > 1) {
      skipped_dfa = true;
    } else if (!prog_->SearchDFA(subtext, context, anchor, kind, &match, &dfa_failed, nullptr)) {
      if (!dfa_failed) return false;
      skipped_dfa = true;
    }
  }

  std::string_view stkvec[kVecSize];
  std::unique_ptr<std::string_view[]> heapvec;
  std::string_view* vec = stkvec;
  if (ncap > kVecSize) {
    heapvec.reset(new std::string_view[ncap]);
    vec = heapvec.get();
  }

  if (!skipped_dfa && ncap <= 1) {
    if (ncap == 1) vec[0] = match;
  } else {
    std::string_view subtext1 = subtext;
    if (!skipped_dfa) {
      // Submatches within exactly the DFA's match.
      subtext1 = match;
      // Anchored from here on even if the search was not, which lets one-pass serve an unanchored
      // call once the DFA has fixed both ends.
      anchor = Prog::kAnchored;
      kind = Prog::kFullMatch;
    }
    bool found;
    if (can_one_pass && anchor != Prog::kUnanchored) {
      found = prog_->SearchOnePass(subtext1, context, anchor, kind, vec, ncap);
    } else if (can_bit_state && subtext1.size() <= bit_state_text_max) {
      found = prog_->SearchBitState(subtext1, context, anchor, kind, vec, ncap);
    } else {
      found = prog_->SearchNFA(subtext1, context, anchor, kind, vec, ncap);
    }
    if (!found) return false;
  }

  // This is the first write to submatch, so a failed match leaves the caller's array as it was.
  for (int i = 0; i < ncap; i++) submatch[i] = StringPiece(vec[i].data(), vec[i].size());
  // Only the whole match grows back over the prefix, since the prefix holds no group.
  if (prefixlen > 0 && nsubmatch > 0) {
    submatch[0] = StringPiece(submatch[0].data() - prefixlen, submatch[0].size() + prefixlen);
  }
  for (int i = ncap; i < nsubmatch; i++) submatch[i] = StringPiece();
  return true;
}

bool Quorl::DoMatch(StringPiece text, Anchor anchor, size_t* consumed, const Arg* const* args,
                    int n) const {
  if (!ok()) return false;
  // When neither groups nor a length are wanted, zero pieces let Match settle for a yes or no.
  int nvec = (n > 0 || consumed != nullptr) ? n + 1 : 0;
  StringPiece stkvec[kVecSize];
  std::unique_ptr<StringPiece[]> heapvec;
  StringPiece* vec = stkvec;
  if (nvec > kVecSize) {
    heapvec.reset(new StringPiece[nvec]);
    vec = heapvec.get();
  }
  if (!Match(text, 0, static_cast<int64_t>(text.size()), anchor, vec, nvec)) return false;
  if (consumed != nullptr) *consumed = static_cast<size_t>(vec[0].end() - text.begin());
  if (n == 0 || args == nullptr) return true;
  if (NumberOfCapturingGroups() < n) return false;
  // Parsing stops at the first failure, with the earlier destinations already written.
  for (int i = 0; i < n; i++) {
    if (!args[i]->Parse(vec[i + 1].data(), vec[i + 1].size())) return false;
  }
  return true;
}

bool Quorl::FullMatchN(StringPiece text, const Quorl& re, const Arg* const args[], int n) {
  return re.DoMatch(text, kAnchorBoth, nullptr, args, n);
}

bool Quorl::PartialMatchN(StringPiece text, const Quorl& re, const Arg* const args[], int n) {
  return re.DoMatch(text, kUnanchored, nullptr, args, n);
}

// The input moves only after the groups have parsed, so a failed conversion leaves it in place.
bool Quorl::ConsumeN(StringPiece* input, const Quorl& re, const Arg* const args[], int n) {
  size_t consumed;
  if (!re.DoMatch(*input, kAnchorStart, &consumed, args, n)) return false;
  input->remove_prefix(consumed);
  return true;
}

// For [0-9]+ on ab12cd the skipped ab goes too, leaving cd. An empty match at the front returns
// true and removes nothing.
bool Quorl::FindAndConsumeN(StringPiece* input, const Quorl& re, const Arg* const args[],
                            int n) {
  size_t consumed;
  if (!re.DoMatch(*input, kUnanchored, &consumed, args, n)) return false;
  input->remove_prefix(consumed);
  return true;
}

namespace {

// Runs under the record's once word, so a single thread writes built. A bad pattern still yields
// an object, one whose ok() is false.
void BuildLazyQuorl(void* arg) {
  LazyQuorl* record = static_cast<LazyQuorl*>(arg);
  record->built = new Quorl(
      record->pattern,
      Quorl::Options(static_cast<Quorl::Options::CannedOptions>(record->preset)));
}

}  // namespace

const Quorl* LazyQuorl::LazyInitGet() {
  if (once.load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(&once, nullptr, BuildLazyQuorl, this);
  }
  return built;
}

}  // namespace zud
