// Quorl: the pattern object of the regular-expression engine. Built once from a pattern and
// options (parse, compile, one-pass test), then used to test texts (full, partial, consume,
// find-and-consume), to extract capture groups into typed destinations, and to replace matches.
//
//   Quorl re("([0-9]+)-([a-z]+)");
//   int n; std::string word;
//   if (Quorl::FullMatch("12-ab", re, &n, &word)) ...
//
// A bad pattern does not fail construction: the object reports ok() false with error_code() and
// error(), and every match call returns false. Nothing is logged.
//
// Thread-safety: after construction an object may be used by many threads at once; its lazily
// built parts (reverse program, capture count, DFAs) are built once under once-controls.
// Construction and destruction must not overlap other use.
#ifndef ZUD_REGEX_QUORL_H_
#define ZUD_REGEX_QUORL_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/port/once.h"
#include "strings/stringpiece.h"

namespace zud {

namespace quorl {
class Prog;
class Regexp;
}  // namespace quorl

class Quorl {
 public:
  enum ErrorCode {
    NoError = 0,
    ErrorInternal,
    ErrorBadEscape,
    ErrorBadCharClass,
    ErrorBadCharRange,
    ErrorMissingBracket,
    ErrorMissingParen,
    ErrorTrailingBackslash,
    ErrorRepeatArgument,
    ErrorRepeatSize,
    ErrorRepeatOp,
    ErrorBadPerlOp,
    ErrorBadUTF8,
    ErrorBadNamedCapture,
    ErrorPatternTooLarge,
  };

  enum Anchor { kUnanchored = 0, kAnchorStart = 1, kAnchorBoth = 2 };

  enum Encoding { EncodingUTF8 = 1, EncodingLatin1 = 2 };

  class Options {
   public:
    // Preset numbers: 0 defaults, 1 Latin-1, 2 POSIX syntax with longest match, 3 quiet.
    enum CannedOptions { DefaultOptions = 0, Latin1 = 1, POSIX = 2, Quiet = 3 };

    Options() = default;
    Options(CannedOptions preset);  // NOLINT: presets convert like the enum they are

    Encoding encoding() const { return encoding_; }
    void set_encoding(Encoding e) { encoding_ = e; }
    bool posix_syntax() const { return posix_syntax_; }
    void set_posix_syntax(bool b) { posix_syntax_ = b; }
    bool longest_match() const { return longest_match_; }
    void set_longest_match(bool b) { longest_match_ = b; }
    bool log_errors() const { return log_errors_; }
    void set_log_errors(bool b) { log_errors_ = b; }
    int64_t max_mem() const { return max_mem_; }
    void set_max_mem(int64_t m) { max_mem_ = m; }
    bool literal() const { return literal_; }
    void set_literal(bool b) { literal_ = b; }
    bool never_nl() const { return never_nl_; }
    void set_never_nl(bool b) { never_nl_ = b; }
    bool dot_nl() const { return dot_nl_; }
    void set_dot_nl(bool b) { dot_nl_ = b; }
    bool never_capture() const { return never_capture_; }
    void set_never_capture(bool b) { never_capture_ = b; }
    bool case_sensitive() const { return case_sensitive_; }
    void set_case_sensitive(bool b) { case_sensitive_ = b; }
    bool perl_classes() const { return perl_classes_; }
    void set_perl_classes(bool b) { perl_classes_ = b; }
    bool word_boundary() const { return word_boundary_; }
    void set_word_boundary(bool b) { word_boundary_ = b; }
    bool one_line() const { return one_line_; }
    void set_one_line(bool b) { one_line_ = b; }

    // Parse flags of the engine for these options.
    int ParseFlags() const;

   private:
    Encoding encoding_ = EncodingUTF8;
    bool posix_syntax_ = false;
    bool longest_match_ = false;
    bool log_errors_ = true;
    int64_t max_mem_ = 8 << 20;
    bool literal_ = false;
    bool never_nl_ = false;
    bool dot_nl_ = false;
    bool never_capture_ = false;
    bool case_sensitive_ = true;
    bool perl_classes_ = false;
    bool word_boundary_ = false;
    bool one_line_ = false;
  };

  // A capture destination: a pointer and the parser that fills it. A null destination only
  // checks that the capture parses.
  class Arg {
   public:
    using Parser = bool (*)(const char* str, size_t n, void* dest);

    Arg(std::string* p) : dest_(p), parser_(parse_string) {}            // NOLINT
    Arg(StringPiece* p) : dest_(p), parser_(parse_stringpiece) {}       // NOLINT
    Arg(int* p) : dest_(p), parser_(parse_int) {}                       // NOLINT
    Arg(long* p) : dest_(p), parser_(parse_long) {}                     // NOLINT
    Arg(double* p) : dest_(p), parser_(parse_double) {}                 // NOLINT
    Arg(void* p, Parser parser) : dest_(p), parser_(parser) {}

    bool Parse(const char* str, size_t n) const { return parser_(str, n, dest_); }

    static bool parse_string(const char* str, size_t n, void* dest);
    static bool parse_stringpiece(const char* str, size_t n, void* dest);
    // A number in radix (0 for C prefixes); no leading blanks; the whole text must convert.
    static bool parse_long_radix(const char* str, size_t n, void* dest, int radix);
    static bool parse_long(const char* str, size_t n, void* dest);
    static bool parse_int(const char* str, size_t n, void* dest);
    static bool parse_int_hex(const char* str, size_t n, void* dest);
    // Leading blanks are skipped; a capture of blanks only fails.
    static bool parse_double(const char* str, size_t n, void* dest);

   private:
    void* dest_;
    Parser parser_;
  };

  // An Arg that parses a hexadecimal int.
  static Arg Hex(int* p) { return Arg(p, Arg::parse_int_hex); }

  // Matchers a test may force for the submatch run (the DFA is then skipped). A forced matcher
  // that cannot serve a call (one-pass on an unanchored search, bit-state past its limits)
  // leaves the call to the NFA.
  enum class Engine { kAuto, kNFA, kOnePass, kBitState };

  explicit Quorl(const char* pattern);
  explicit Quorl(const std::string& pattern);
  Quorl(StringPiece pattern, const Options& options);
  ~Quorl();

  Quorl(const Quorl&) = delete;
  Quorl& operator=(const Quorl&) = delete;

  bool ok() const { return error_code() == NoError; }
  const std::string& pattern() const { return pattern_; }
  const std::string& error() const { return *error_; }
  ErrorCode error_code() const { return error_code_.load(std::memory_order_acquire); }
  const std::string& error_arg() const { return error_arg_; }
  const Options& options() const { return options_; }
  bool is_one_pass() const { return is_one_pass_; }

  // Groups of the pattern (the required prefix holds none); -1 when the pattern did not parse.
  int NumberOfCapturingGroups() const;

  // Searches text[startpos, endpos) with the whole text as context for ^, $ and \b. On success
  // submatch[0] is the match and submatch[i] group i, for i below nsubmatch; groups that did not
  // take part and entries past the group count are empty pieces with null data.
  bool Match(StringPiece text, int64_t startpos, int64_t endpos, Anchor anchor,
             StringPiece* submatch, int nsubmatch) const;

  // The common body of the front ends: match with anchor, store the consumed length when asked,
  // and parse group i + 1 into args[i]. False when the pattern has fewer groups than n.
  bool DoMatch(StringPiece text, Anchor anchor, size_t* consumed, const Arg* const* args,
               int n) const;

  static bool FullMatchN(StringPiece text, const Quorl& re, const Arg* const args[], int n);
  static bool PartialMatchN(StringPiece text, const Quorl& re, const Arg* const args[], int n);
  // On success removes the matched bytes from the front of *input; else leaves it alone.
  static bool ConsumeN(StringPiece* input, const Quorl& re, const Arg* const args[], int n);
  // Like ConsumeN, unanchored: the input advances past the end of the match.
  static bool FindAndConsumeN(StringPiece* input, const Quorl& re, const Arg* const args[],
                              int n);

  template <typename... A>
  static bool FullMatch(StringPiece text, const Quorl& re, A&&... a) {
    return Apply(FullMatchN, text, re, Arg(a)...);
  }
  template <typename... A>
  static bool PartialMatch(StringPiece text, const Quorl& re, A&&... a) {
    return Apply(PartialMatchN, text, re, Arg(a)...);
  }
  template <typename... A>
  static bool Consume(StringPiece* input, const Quorl& re, A&&... a) {
    return Apply(ConsumeN, input, re, Arg(a)...);
  }
  template <typename... A>
  static bool FindAndConsume(StringPiece* input, const Quorl& re, A&&... a) {
    return Apply(FindAndConsumeN, input, re, Arg(a)...);
  }

  // Replaces the first match in *str by the expanded rewrite (\0 to \9, \\). False, with *str
  // unchanged, when nothing matches or the rewrite is bad.
  static bool Replace(std::string* str, const Quorl& re, StringPiece rewrite);
  // Replaces every non-overlapping match; returns the count. A bad rewrite replaces nothing.
  // After an empty match the scan advances by one character (one byte under Latin-1).
  static int GlobalReplace(std::string* str, const Quorl& re, StringPiece rewrite);
  // The largest n of a reference \n in rewrite; 0 when there is none.
  static int MaxSubmatch(StringPiece rewrite);
  // Appends the expansion of rewrite to *out; false at a reference to a piece at or past veclen
  // or a bad escape (what was appended stays).
  bool Rewrite(std::string* out, StringPiece rewrite, const StringPiece* vec, int veclen) const;

  void set_engine_for_testing(Engine engine) { engine_ = engine; }

 private:
  void Init(StringPiece pattern, const Options& options);
  quorl::Prog* ReverseProg() const;
  static void BuildReverseProg(void* self);
  static void CountCaptures(void* self);

  template <typename F, typename T, typename... A>
  static bool Apply(F f, T text, const Quorl& re, const A&... a) {
    const Arg* const args[] = {&a..., nullptr};
    return f(text, re, args, static_cast<int>(sizeof...(A)));
  }

  std::string pattern_;
  Options options_;
  std::string prefix_;
  bool prefix_foldcase_ = false;
  quorl::Regexp* entire_regexp_ = nullptr;
  quorl::Regexp* suffix_regexp_ = nullptr;
  quorl::Prog* prog_ = nullptr;
  bool is_one_pass_ = false;
  mutable quorl::Prog* rprog_ = nullptr;
  mutable const std::string* error_;
  mutable std::atomic<ErrorCode> error_code_{NoError};
  std::string error_arg_;
  mutable int num_captures_ = -1;
  mutable OnceWord rprog_once_{kOnceIdle};
  mutable OnceWord num_captures_once_{kOnceIdle};
  Engine engine_ = Engine::kAuto;
};

// A pattern record for static storage: the pattern object is built on first use, with the
// options of the record's preset number, under the record's once word, and never freed.
//
//   static LazyQuorl kTag = {"[a-z]{2,3}", 0, nullptr, {kOnceIdle}};
//   if (Quorl::FullMatch(text, *kTag.LazyInitGet())) ...
struct LazyQuorl {
  const char* pattern;
  int preset;
  Quorl* built;
  OnceWord once;

  // The built object (safe to call from several threads).
  const Quorl* LazyInitGet();
};

}  // namespace zud

#endif  // ZUD_REGEX_QUORL_H_
