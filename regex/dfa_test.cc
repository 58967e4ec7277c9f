/*
 * Checks DFA searches against a backtracking matcher on random patterns and texts, and against
 * fixed answers for chosen cases. Compile builds a forward and a reversed program for each
 * pattern: a search with the first yields where a match ends, and a search with the second, run
 * back from there, where it begins. The random generators take a seeded engine, so a run can be
 * repeated. The remaining tests use small budgets to make searches fail or rebuild their cache,
 * and let two threads search through one program.
 */
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "regex/backtrack_oracle_test_util.h"
#include "regex/prog.h"
#include "regex/regexp.h"

namespace zud::quorl {
namespace {

constexpr Regexp::ParseFlags kPerl = static_cast<Regexp::ParseFlags>(Regexp::LikePerl);

// Owns one reference to each regexp, given back in the destructor; prog and rprog are freed on
// their own. sre serves the backtracking matcher, while both programs are compiled from re.
struct Compiled {
  Regexp* re = nullptr;
  Regexp* sre = nullptr;
  std::unique_ptr<Prog> prog;
  std::unique_ptr<Prog> rprog;
  ~Compiled() {
    if (re != nullptr) re->Decref();
    if (sre != nullptr) sre->Decref();
  }
};

// max_mem is split two to one: the default of 8 MiB gives the forward program 5592405 bytes and
// the reversed one 2796202. Returns null if parsing or either compilation fails, and the
// destructor of c then gives back what was already made.
std::unique_ptr<Compiled> Compile(const std::string& pattern, int64_t max_mem = 8 << 20) {
  auto c = std::make_unique<Compiled>();
  c->re = Regexp::Parse(pattern, kPerl, nullptr);
  if (c->re == nullptr) return nullptr;
  c->sre = c->re->Simplify();
  c->prog.reset(Prog::CompileRegexp(c->re, false, max_mem * 2 / 3));
  c->rprog.reset(Prog::CompileRegexp(c->re, true, max_mem / 3));
  if (c->prog == nullptr || c->rprog == nullptr) return nullptr;
  return c;
}

// Generates patterns over a small alphabet so that matches are frequent. Repetitions apply only
// to patterns that cannot match the empty string: for empty loops, automata (which drop a thread
// that returns to an instruction at the same position) and backtracking legitimately differ.
std::string RandomSolid(std::mt19937* rng, int depth) {
  static const char* const kAtoms[] = {"a", "b", "c", "[ab]", "[^a]", ".", "(?i)A", "ab", "\\w"};
  std::uniform_int_distribution<int> pick(0, 7);
  int k = depth > 3 ? 0 : pick(*rng);
  switch (k) {
    case 0:
    case 1:
    case 2: {
      std::uniform_int_distribution<int> atom(0, sizeof(kAtoms) / sizeof(kAtoms[0]) - 1);
      return kAtoms[atom(*rng)];
    }
    case 3:
      return "(?:" + RandomSolid(rng, depth + 1) + "|" + RandomSolid(rng, depth + 1) + ")";
    case 4:
      return "(?:" + RandomSolid(rng, depth + 1) + ")+";
    case 5:
      return "(?:" + RandomSolid(rng, depth + 1) + "){1,2}";
    case 6:
      return "(?:" + RandomSolid(rng, depth + 1) + ")+?";
    default:
      return RandomSolid(rng, depth + 1) + RandomSolid(rng, depth + 1);
  }
}

// Unlike RandomSolid this may match the empty string, so it repeats only what RandomSolid returns
// and uses its own results just in sequences and alternations.
std::string RandomPattern(std::mt19937* rng, int depth) {
  static const char* const kEmpty[] = {"\\b", "\\B", "^", "$", "(?m)^", "(?m)$", "(?:)"};
  std::uniform_int_distribution<int> pick(0, 7);
  int k = depth > 3 ? 0 : pick(*rng);
  switch (k) {
    case 0:
    case 1:
      return RandomSolid(rng, depth + 1);
    case 2: {
      std::uniform_int_distribution<int> e(0, sizeof(kEmpty) / sizeof(kEmpty[0]) - 1);
      return kEmpty[e(*rng)];
    }
    case 3:
    case 4:
      return RandomPattern(rng, depth + 1) + RandomPattern(rng, depth + 1);
    case 5:
      return "(?:" + RandomPattern(rng, depth + 1) + "|" + RandomPattern(rng, depth + 1) + ")";
    case 6:
      return "(?:" + RandomSolid(rng, depth + 1) + ")*";
    default:
      return "(?:" + RandomSolid(rng, depth + 1) + ")??";
  }
}

std::string RandomText(std::mt19937* rng) {
  static const char kChars[] = "abc -\n";
  std::uniform_int_distribution<int> len(0, 8);
  // Both bounds count, and sizeof includes the terminating zero: 7 - 2 = 5 is the index of the
  // newline.
  std::uniform_int_distribution<int> ch(0, sizeof(kChars) - 2);
  std::string s;
  int n = len(*rng);
  for (int i = 0; i < n; i++) s.push_back(kChars[ch(*rng)]);
  return s;
}

// Each of 400 patterns meets 8 texts in 4 modes, 12800 searches. caps[0] and caps[1] are the start
// and end that the oracle found.
TEST(DFATest, MatchEndsAgreeWithBacktracking) {
  std::mt19937 rng(20261227);
  int compared = 0;
  for (int round = 0; round < 400; round++) {
    std::string pattern = RandomPattern(&rng, 0);
    std::unique_ptr<Compiled> c = Compile(pattern);
    ASSERT_NE(c, nullptr) << pattern;
    for (int t = 0; t < 8; t++) {
      std::string text = RandomText(&rng);
      testing::BacktrackOracle oracle(c->sre, text);
      for (bool longest : {false, true}) {
        for (bool anchored : {false, true}) {
          std::vector<int> caps;
          bool want = oracle.Search(0, anchored, longest, 1, &caps);
          std::string_view match;
          bool failed = false;
          bool got = c->prog->SearchDFA(text, text, anchored ? Prog::kAnchored : Prog::kUnanchored,
                                        longest ? Prog::kLongestMatch : Prog::kFirstMatch,
                                        &match, &failed, nullptr);
          ASSERT_FALSE(failed);
          ASSERT_EQ(got, want) << "/" << pattern << "/ on '" << text << "' longest " << longest
                               << " anchored " << anchored;
          if (!got) continue;
          compared++;
          EXPECT_EQ(match.data() + match.size() - text.data(), caps[1])
              << "/" << pattern << "/ on '" << text << "' longest " << longest;
          // The reverse program run backward from the end finds the start.
          std::string_view head(text.data(), caps[1]);
          std::string_view rmatch;
          // head ends where the match ends, but the context is the whole text, so conditions such
          // as \b still see the byte behind the match. Anchoring holds the backward scan to that
          // end, and the longest match goes back as far as it can.
          ASSERT_TRUE(c->rprog->SearchDFA(head, text, Prog::kAnchored, Prog::kLongestMatch,
                                          &rmatch, &failed, nullptr))
              << pattern;
          if (!longest) {
            // Leftmost start: the reverse longest match reaches the leftmost start.
            EXPECT_EQ(rmatch.data() - text.data(), caps[0]) << "/" << pattern << "/ '" << text;
          }
          // Existence alone (earliest match) agrees too.
          EXPECT_TRUE(c->prog->SearchDFA(text, text, anchored ? Prog::kAnchored
                                                              : Prog::kUnanchored,
                                         Prog::kFirstMatch, nullptr, &failed, nullptr));
        }
      }
    }
  }
  // The checks on positions are skipped without a match, so this makes sure that enough of the
  // searches had one.
  EXPECT_GT(compared, 1000);
}

TEST(DFATest, EdgeCases) {
  struct Case {
    const char* pattern;
    const char* text;
    Prog::MatchKind kind;
    Prog::Anchor anchor;
    int end;  // -1: no match
  };
  // A full match needs the longest match to reach the end of the text: a+ stops at 2 in aab and
  // fails, a+b ends at 3. x* on aaa matches empty at 0, before the first a.
  const Case kCases[] = {
      {"abc", "xxxxxxxxxxxxxxxxxxxx", Prog::kFirstMatch, Prog::kUnanchored, -1},
      {"abc", "xxxxabcxx", Prog::kFirstMatch, Prog::kUnanchored, 7},
      {"a+", "baaa", Prog::kLongestMatch, Prog::kUnanchored, 4},
      {"a+", "baaa", Prog::kFirstMatch, Prog::kUnanchored, 4},
      {"a$", "xa", Prog::kFirstMatch, Prog::kUnanchored, 2},
      {"a$", "ax", Prog::kFirstMatch, Prog::kUnanchored, -1},
      {"a+", "aab", Prog::kFullMatch, Prog::kAnchored, -1},
      {"a+b", "aab", Prog::kFullMatch, Prog::kAnchored, 3},
      {"", "", Prog::kFirstMatch, Prog::kUnanchored, 0},
      {"(?s).*", "abc", Prog::kFirstMatch, Prog::kUnanchored, 3},
      {"x*", "aaa", Prog::kFirstMatch, Prog::kUnanchored, 0},
  };
  for (const Case& c : kCases) {
    std::unique_ptr<Compiled> p = Compile(c.pattern);
    ASSERT_NE(p, nullptr);
    std::string_view text(c.text);
    std::string_view match;
    bool failed = false;
    bool got = p->prog->SearchDFA(text, text, c.anchor, c.kind, &match, &failed, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(got, c.end >= 0) << c.pattern << " " << c.text;
    if (got) {
      EXPECT_EQ(match.data() + match.size() - text.data(), c.end) << c.pattern;
    }
  }
}

TEST(DFATest, TinyBudgetIsNeverUsable) {
  std::unique_ptr<Compiled> c = Compile("a[bc]+d", 6000);
  ASSERT_NE(c, nullptr);
  std::string text = "xxabcbcbd";
  bool failed = false;
  std::string_view match;
  // The text does hold a match, abcbcbd, so failed must be set to tell giving up from finding
  // nothing. The forward program has 4000 of the 6000 bytes here.
  EXPECT_FALSE(c->prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &match,
                                  &failed, nullptr));
  EXPECT_TRUE(failed);
}

TEST(DFATest, CacheResetsKeepAnswersOrBailOut) {
  // (a|b)*a(a|b){n} needs exponentially many states; a small budget forces resets.
  std::unique_ptr<Compiled> c = Compile("(?:a|b)*a(?:a|b){12}c", 1 << 16);
  ASSERT_NE(c, nullptr);
  std::mt19937 rng(7);
  std::string text;
  // Which of the last 13 characters were a decides what can still match, up to 8192 combinations.
  // Without a c this text has no match.
  for (int i = 0; i < 20000; i++) text.push_back("ab"[rng() & 1]);
  // The a is followed by exactly 12 letters and the c, so the match runs through all 74
  // characters.
  std::string tail = text.substr(0, 60) + "a" + std::string(12, 'b') + "c";
  int failures = 0;
  for (const std::string& t : {text, tail}) {
    bool failed = false;
    std::string_view match;
    bool got = c->prog->SearchDFA(t, t, Prog::kUnanchored, Prog::kFirstMatch, &match, &failed,
                                  nullptr);
    if (failed) {
      failures++;
      continue;
    }
    EXPECT_EQ(got, t.back() == 'c');
    if (got) {
      EXPECT_EQ(match.size(), t.size());
    }
  }
  // The long random text rebuilds the cache constantly and gives up.
  EXPECT_GE(failures, 1);
  // A later search starts with a fresh cache and succeeds on the short text.
  bool failed = false;
  std::string_view match;
  EXPECT_TRUE(c->prog->SearchDFA(tail, tail, Prog::kUnanchored, Prog::kFirstMatch, &match,
                                 &failed, nullptr));
  EXPECT_FALSE(failed);
}

TEST(DFATest, TwoThreadsShareOneDFA) {
  std::unique_ptr<Compiled> c = Compile("(?:[a-f]+x|[d-k]+y)z");
  ASSERT_NE(c, nullptr);
  // The first search also makes the DFA, so both threads may race to create it as well as its
  // states. Each worker has its own engine, texts and counter; the regexp and the program, and
  // through it the DFA, are shared.
  auto worker = [&](int seed, int* wrong) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 300; i++) {
      std::string text;
      for (int j = 0; j < 40; j++) text.push_back("abcdefghijkxyz"[rng() % 14]);
      testing::BacktrackOracle oracle(c->sre, text);
      std::vector<int> caps;
      bool want = oracle.Search(0, false, false, 1, &caps);
      bool failed = false;
      std::string_view match;
      bool got = c->prog->SearchDFA(text, text, Prog::kUnanchored, Prog::kFirstMatch, &match,
                                    &failed, nullptr);
      if (failed || got != want ||
          (got && match.data() + match.size() - text.data() != caps[1])) {
        (*wrong)++;
      }
    }
  };
  int wrong1 = 0, wrong2 = 0;
  std::thread t1(worker, 1, &wrong1);
  std::thread t2(worker, 2, &wrong2);
  // The counters are read only after both threads have ended.
  t1.join();
  t2.join();
  EXPECT_EQ(wrong1, 0);
  EXPECT_EQ(wrong2, 0);
}

}  // namespace
}  // namespace zud::quorl
