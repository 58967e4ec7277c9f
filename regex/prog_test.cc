/*
 * Checks compiled regex programs by instruction dumps, start points, byte classes and first bytes,
 * along with the empty-width flags and the sparse containers. The program tests go through
 * CompileOrNull, which parses a pattern, compiles it and hands over ownership. Exact unflattened
 * dumps need finish = false, while byte classes and instruction counts are read from finished
 * programs.
 */
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "regex/compiler_internal.h"
#include "regex/prog.h"
#include "regex/regexp.h"

namespace zud::quorl {
namespace {

constexpr Regexp::ParseFlags kPerl = static_cast<Regexp::ParseFlags>(Regexp::LikePerl);
constexpr int64_t kMem = 8 << 20;

// Null can mean a parse failure or a compile failure; the tests cannot tell them apart. The
// reference from Parse is dropped as soon as Compile returns, so the program outlives the syntax
// tree.
std::unique_ptr<Prog> CompileOrNull(const char* pattern, bool reversed = false,
                                    int64_t max_mem = kMem * 2 / 3, bool finish = true,
                                    Regexp::ParseFlags flags = kPerl) {
  Regexp* re = Regexp::Parse(pattern, flags, nullptr);
  if (re == nullptr) return nullptr;
  Prog* prog = Compiler::Compile(re, reversed, max_mem, finish);
  re->Decref();
  return std::unique_ptr<Prog>(prog);
}

TEST(ProgTest, ProgramOfOneLiteralBeforeAndAfterFinishing) {
  std::unique_ptr<Prog> raw = CompileOrNull("a", false, kMem, false);
  ASSERT_NE(raw, nullptr);
  // Unfinished, the search loop is the alt at 4: it prefers the literal at 1, or else eats one
  // byte at 3 and comes back to 4. An anchored run enters at 1 and skips the loop.
  EXPECT_EQ(raw->Dump(),
            "0. fail\n"
            "1. byte [61-61] -> 2\n"
            "2. match! 0\n"
            "3. byte [00-ff] -> 4\n"
            "4. alt -> 1 | 3\n");
  EXPECT_EQ(raw->start(), 1);
  EXPECT_EQ(raw->start_unanchored(), 4);

  std::unique_ptr<Prog> prog = CompileOrNull("a");
  ASSERT_NE(prog, nullptr);
  // Finishing replaces the alt by lists of consecutive instructions closed by (last): entering at
  // 1 offers the nop to 3, then the byte loop at 2. The lists begin at 0, 1, 3 and 4, so
  // list_count() is 4 for five instructions.
  EXPECT_EQ(prog->Dump(),
            "0. fail (last)\n"
            "1. nop -> 3\n"
            "2. byte [00-ff] -> 1 (last)\n"
            "3. byte [61-61] -> 4 (last)\n"
            "4. match! 0 (last)\n");
  EXPECT_EQ(prog->start(), 3);
  EXPECT_EQ(prog->start_unanchored(), 1);
  EXPECT_EQ(prog->list_count(), 4);
  EXPECT_EQ(prog->bytemap_range(), 2);
  EXPECT_EQ(prog->bytemap()['a'], 1);
  EXPECT_EQ(prog->bytemap()['b'], 0);
  EXPECT_EQ(prog->bytemap()[0], 0);
}

TEST(ProgTest, UTF8AutomatonOfGreekRange) {
  // α is U+03B1 (CE B1) and ω is U+03C9 (CF 89), so the range changes lead byte after U+03BF (CE
  // BF) and needs two branches. \A keeps the unanchored byte loop out of the dump.
  std::unique_ptr<Prog> prog = CompileOrNull("\\A[α-ω]", false, kMem, false);
  ASSERT_NE(prog, nullptr);
  // Lead CE then B1-BF, lead CF then 80-89.
  EXPECT_EQ(prog->Dump(),
            "0. fail\n"
            "1. nop -> 6\n"  // the empty match left where \\A was
            "2. byte [b1-bf] -> 7\n"
            "3. byte [ce-ce] -> 2\n"
            "4. byte [80-89] -> 7\n"
            "5. byte [cf-cf] -> 4\n"
            "6. alt -> 3 | 5\n"
            "7. match! 0\n");
}

TEST(ProgTest, ShapesOfClassesAndAlternations) {
  std::unique_ptr<Prog> any = CompileOrNull("(?s).", false, kMem, false);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->inst_count(kInstByteRange), 0);  // counts exist only after finishing
  // \A leaves out the search loop, whose own [00-ff] instruction would add one to the count.
  std::unique_ptr<Prog> fin = CompileOrNull("\\A(?s).");
  ASSERT_NE(fin, nullptr);
  // Twelve ranges for U+0080-U+10FFFF plus one for ASCII.
  EXPECT_EQ(fin->inst_count(kInstByteRange), 13);
  std::unique_ptr<Prog> alt = CompileOrNull("\\Aab|cd|ef", false, kMem, false);
  ASSERT_NE(alt, nullptr);
  EXPECT_NE(alt->Dump().find("alt"), std::string::npos);
}

TEST(ProgTest, AnchorsAndReversal) {
  std::unique_ptr<Prog> a = CompileOrNull("\\Aa");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->anchor_start());
  EXPECT_EQ(a->start(), a->start_unanchored());
  // A reversed program reads from the end of the text, so \z is reported as anchor_start().
  std::unique_ptr<Prog> r = CompileOrNull("a\\z", true);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->reversed());
  EXPECT_TRUE(r->anchor_start());
  EXPECT_FALSE(r->anchor_end());
}

TEST(ProgTest, InstructionBudget) {
  struct Case {
    const char* pattern;
    int64_t max_mem;
    bool ok;
  };
  // The cost is 432 bytes plus 8 per instruction, and "a" takes five: 472 passes, 464 fails. Four
  // nested {10} ask for 10000 copies, about 80000 bytes of literals and far below 5592405, so that
  // refusal comes from a limit other than memory.
  const Case kCases[] = {
      {"a", 432, false},
      {"a", 433, false},  // room for no whole instruction
      {"a", 432 + 8 * 5, true},
      {"a", 432 + 8 * 4, false},
      {"a", 0, true},
      {"a", -1, true},
      {"((a{100}){100}){100}", kMem * 2 / 3, false},
      {"(((a{10}){10}){10}){10}", kMem * 2 / 3, false},
      {"((a{10}){10}){10}", kMem * 2 / 3, true},
      {"\\A\\pL{1000}", kMem * 2 / 3, false},
  };
  for (const Case& c : kCases) {
    std::unique_ptr<Prog> prog = CompileOrNull(c.pattern, false, c.max_mem);
    EXPECT_EQ(prog != nullptr, c.ok) << c.pattern << " " << c.max_mem;
  }
  // The default budget: two thirds of 8 MiB forward, one third in reverse.
  std::unique_ptr<Prog> big = CompileOrNull("\\A\\pL{400}", false, kMem * 2 / 3);
  EXPECT_NE(big, nullptr);
  std::unique_ptr<Prog> rbig = CompileOrNull("\\A\\pL{400}", true, kMem / 3);
  EXPECT_EQ(rbig, nullptr);
}

TEST(ProgTest, DFAMemoryIsWhatTheProgramLeaves) {
  std::unique_ptr<Prog> prog = CompileOrNull("a", false, 100000);
  ASSERT_NE(prog, nullptr);
  // 100000 less 432 and 40 leaves 99528 bytes; a budget of 0 gives a fixed 1 MiB instead.
  EXPECT_EQ(prog->dfa_mem(), 100000 - 432 - 8 * 5);
  std::unique_ptr<Prog> def = CompileOrNull("a", false, 0);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->dfa_mem(), 1 << 20);
}

TEST(ProgTest, ByteClasses) {
  std::unique_ptr<Prog> fold = CompileOrNull("(?i)a");
  ASSERT_NE(fold, nullptr);
  EXPECT_EQ(fold->bytemap_range(), 2);
  EXPECT_EQ(fold->bytemap()['A'], fold->bytemap()['a']);
  EXPECT_EQ(fold->bytemap()['A'], 1);
  EXPECT_EQ(fold->bytemap()['B'], 0);

  // \b consumes no byte, yet word bytes (letters, digits, underscore) must be told from the rest,
  // hence two classes.
  std::unique_ptr<Prog> wb = CompileOrNull("\\b");
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->bytemap_range(), 2);
  EXPECT_EQ(wb->bytemap()[0], 0);
  EXPECT_EQ(wb->bytemap()['_'], 1);
  EXPECT_EQ(wb->bytemap()['z'], 1);
  EXPECT_EQ(wb->bytemap()['-'], 0);
}

TEST(ProgTest, FirstByte) {
  struct Case {
    const char* pattern;
    int first_byte;
  };
  // -1 means that no single byte must come first: folding allows 'a' or 'A', and a* can match
  // without a byte. \b is passed over because it consumes nothing, and folding does not change the
  // digit 1.
  const Case kCases[] = {{"abc", 'a'}, {"(?i)abc", -1}, {"a|b", -1}, {"a*", -1},
                         {"\\bfoo", 'f'}, {"(?i)1", '1'}, {"", -1}};
  for (const Case& c : kCases) {
    std::unique_ptr<Prog> prog = CompileOrNull(c.pattern);
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(prog->first_byte(), c.first_byte) << c.pattern;
  }
}

TEST(ProgTest, EmptyFlags) {
  std::string_view empty("", 0);
  EXPECT_EQ(Prog::EmptyFlags(empty, empty.data()),
            static_cast<uint32_t>(kEmptyBeginText | kEmptyBeginLine | kEmptyEndText |
                                  kEmptyEndLine | kEmptyNonWordBoundary));
  // Position 1 lies between a and the newline, 2 between the newline and b, 3 after b; at each,
  // exactly one neighbour is a word byte.
  std::string_view text("a\nb");
  EXPECT_EQ(Prog::EmptyFlags(text, text.data() + 1), static_cast<uint32_t>(kEmptyEndLine |
                                                                          kEmptyWordBoundary));
  EXPECT_EQ(Prog::EmptyFlags(text, text.data() + 2), static_cast<uint32_t>(kEmptyBeginLine |
                                                                          kEmptyWordBoundary));
  EXPECT_EQ(Prog::EmptyFlags(text, text.data() + 3),
            static_cast<uint32_t>(kEmptyEndText | kEmptyEndLine | kEmptyWordBoundary));
}

TEST(SparseSetTest, MembershipWithoutInitialisation) {
  SparseSet s(10);
  s.insert(3);
  s.insert(7);
  s.insert(3);
  s.insert_new(10);  // out of range: ignored
  s.insert_new(-1);
  EXPECT_EQ(s.size(), 2);
  EXPECT_TRUE(s.contains(7));
  EXPECT_FALSE(s.contains(4));
  EXPECT_FALSE(s.contains(-1));
  EXPECT_FALSE(s.contains(10));
  s.clear();
  EXPECT_FALSE(s.contains(3));

  SparseArray<int> a(4);
  a.set_new(2, 20);
  EXPECT_TRUE(a.has_index(2));
  EXPECT_FALSE(a.has_index(-5));
  EXPECT_FALSE(a.has_index(4));
  EXPECT_EQ(a.get_existing(2), 20);
  // Growing keeps index 2 and makes 4 to 7 valid, which set_new(7, 70) relies on.
  a.resize(8);
  EXPECT_TRUE(a.has_index(2));
  a.set_new(7, 70);
  EXPECT_EQ(a.size(), 2);
}

}  // namespace
}  // namespace zud::quorl
