/*
 * Checks how Timeline resolves overlapping intervals, first against a table of hand-written cases
 * and then against a slow model fed with random insertions. In both, insertions go in list order
 * through Apply into a fresh Timeline, and Pieces turns the extracted items into plain values that
 * can be compared and printed. Insertion order matters, because the earlier of two equally ranked
 * intervals keeps the overlap. A separate test checks that an extracted list is independent of the
 * timeline it came from.
 */
#include "lumo/timeline/timeline.h"

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

// The random test leaves out kAbsorbingEdit, since ReferencePieces gives an interval no time
// outside its own bounds and cannot model an edit that grows past its end.
enum Op { kVisit, kEdit, kAbsorbingEdit, kActivity };

struct Insertion {
  Op op;
  int32_t id;
  int64_t start;
  int64_t end;
  // Apply passes this on for the edit ops alone, but ReferencePieces compares it for every op, so
  // visits and activities must leave it 0 for their ties to fall to insertion order.
  int64_t edit_time = 0;
};

struct Piece {
  int32_t id;
  int64_t start;
  int64_t end;
  int32_t kind;
  friend bool operator==(const Piece&, const Piece&) = default;
};

// Lets gtest print readable pieces when vectors differ; it must stay in Piece's own namespace for
// argument-dependent lookup to find it.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{id " << p.id << " [" << p.start << ", " << p.end << ") kind " << p.kind << "}";
}

// Start and end pass through unchecked, so the table can also feed empty and reversed intervals.
void Apply(Timeline* timeline, const Insertion& in) {
  Duration start = Microseconds(in.start);
  Duration end = Microseconds(in.end);
  switch (in.op) {
    case kVisit:
      timeline->InsertInferredPlaceVisit(in.id, start, end);
      break;
    case kEdit:
      timeline->InsertPlaceVisitUserEdit(in.id, start, end, in.edit_time, false);
      break;
    case kAbsorbingEdit:
      timeline->InsertPlaceVisitUserEdit(in.id, start, end, in.edit_time, true);
      break;
    case kActivity:
      timeline->InsertInferredActivitySegment(in.id, start, end);
      break;
  }
}

// Keeps the order in which ExtractItems returns the items, so comparing two vectors also checks
// their sequence.
std::vector<Piece> Pieces(const Timeline& timeline) {
  std::vector<Piece> pieces;
  for (const TimelineItem& item : timeline.ExtractItems()) {
    pieces.push_back(
        {item.id, ToInt64Microseconds(item.start), ToInt64Microseconds(item.end), item.kind});
  }
  return pieces;
}

constexpr int32_t V = kKindInferredPlaceVisit;
constexpr int32_t E = kKindPlaceVisitUserEdit;
constexpr int32_t A = kKindInferredActivitySegment;

struct TimelineCase {
  const char* name;
  std::vector<Insertion> insertions;
  std::vector<Piece> expected;
};

// Expected pieces stand in time order, and neighbouring pieces of one item are not merged: an
// empty visit at 15 cuts activity [10, 20) into [10, 15) and [15, 20). An absorbing edit also
// takes what a visit has left beyond the edit's end: edit [10, 20) and visit [15, 40) give one
// edit [10, 40), while a plain edit leaves [20, 40) to the visit.
const TimelineCase kCases[] = {
    {"FirstStoredVisitKeepsTheOverlap",
     {{kVisit, 1, 10, 20}, {kVisit, 2, 15, 30}},
     {{1, 10, 20, V}, {2, 20, 30, V}}},
    {"LaterVisitFillsOnlyTheGaps",
     {{kVisit, 1, 10, 20}, {kVisit, 2, 30, 40}, {kVisit, 3, 0, 50}},
     {{3, 0, 10, V}, {1, 10, 20, V}, {3, 20, 30, V}, {2, 30, 40, V}, {3, 40, 50, V}}},
    {"EditInsideVisitSplitsIt",
     {{kVisit, 1, 10, 20}, {kEdit, 2, 12, 18, 100}},
     {{1, 10, 12, V}, {2, 12, 18, E}, {1, 18, 20, V}}},
    {"VisitOverActivityTakesTheOverlap",
     {{kActivity, 1, 5, 15}, {kVisit, 2, 10, 20}},
     {{1, 5, 10, A}, {2, 10, 20, V}}},
    {"VisitOverManyActivitiesReplacesThem",
     {{kActivity, 1, 0, 10}, {kActivity, 2, 10, 20}, {kActivity, 3, 20, 30}, {kVisit, 4, 5, 25}},
     {{1, 0, 5, A}, {4, 5, 25, V}, {3, 25, 30, A}}},
    {"ActivityUnderVisitKeepsOnlyItsEdges",
     {{kVisit, 1, 10, 20}, {kActivity, 2, 0, 30}},
     {{2, 0, 10, A}, {1, 10, 20, V}, {2, 20, 30, A}}},
    {"AbsorbingEditTakesTheRestOfALaterVisit",
     {{kAbsorbingEdit, 1, 10, 20, 100}, {kVisit, 2, 15, 40}},
     {{1, 10, 40, E}}},
    {"PlainEditLeavesTheRestOfALaterVisit",
     {{kEdit, 1, 10, 20, 100}, {kVisit, 2, 15, 40}},
     {{1, 10, 20, E}, {2, 20, 40, V}}},
    {"AbsorbingEditTakesTheRestOfAnEarlierVisit",
     {{kVisit, 1, 15, 40}, {kAbsorbingEdit, 2, 10, 20, 100}},
     {{2, 10, 40, E}}},
    {"AbsorbingEditKeepsTheHeadOfAnEarlierVisit",
     {{kVisit, 1, 5, 40}, {kAbsorbingEdit, 2, 10, 20, 100}},
     {{1, 5, 10, V}, {2, 10, 40, E}}},
    {"AbsorbingEditStopsAtVisitsStartingAfterItsEnd",
     {{kVisit, 1, 15, 30}, {kVisit, 2, 30, 50}, {kAbsorbingEdit, 3, 10, 20, 100}},
     {{3, 10, 30, E}, {2, 30, 50, V}}},
    {"AbsorbingEditDoesNotAbsorbActivities",
     {{kAbsorbingEdit, 1, 10, 20, 100}, {kActivity, 2, 15, 40}},
     {{1, 10, 20, E}, {2, 20, 40, A}}},
    {"AbsorbingEditDoesNotAbsorbOtherEdits",
     {{kAbsorbingEdit, 1, 10, 20, 200}, {kEdit, 2, 15, 40, 100}},
     {{1, 10, 20, E}, {2, 20, 40, E}}},
    {"LaterEditWinsInsertedSecond",
     {{kEdit, 1, 10, 20, 100}, {kEdit, 2, 10, 20, 200}},
     {{2, 10, 20, E}}},
    {"LaterEditWinsInsertedFirst",
     {{kEdit, 2, 10, 20, 200}, {kEdit, 1, 10, 20, 100}},
     {{2, 10, 20, E}}},
    {"EqualEditTimesKeepTheFirst",
     {{kEdit, 1, 10, 20, 100}, {kEdit, 2, 15, 25, 100}},
     {{1, 10, 20, E}, {2, 20, 25, E}}},
    {"EmptyIntervalSplitsLowerItemAtItsStart",
     {{kActivity, 1, 10, 20}, {kVisit, 2, 15, 15}},
     {{1, 10, 15, A}, {1, 15, 20, A}}},
    {"EmptyIntervalLeavesHigherItemWhole",
     {{kVisit, 1, 10, 20}, {kActivity, 2, 15, 15}},
     {{1, 10, 20, V}}},
    {"ReversedIntervalSplitsLikeAnEmptyOne",
     {{kActivity, 1, 10, 30}, {kVisit, 2, 25, 15}},
     {{1, 10, 25, A}, {1, 25, 30, A}}},
    {"TouchingIntervalsDoNotOverlap",
     {{kVisit, 1, 10, 20}, {kEdit, 2, 20, 30, 1}, {kActivity, 3, 0, 10}},
     {{3, 0, 10, A}, {1, 10, 20, V}, {2, 20, 30, E}}},
    {"NegativeAndLargeTimes",
     {{kVisit, 1, -5'000'000'000'000, -1}, {kVisit, 2, -1, 4'102'444'800'000'000}},
     {{1, -5'000'000'000'000, -1, V}, {2, -1, 4'102'444'800'000'000, V}}},
    {"EmptyTimeline", {}, {}},
};

TEST(TimelineTest, ResolvesOverlapsByPrecedence) {
  for (const TimelineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Timeline timeline;
    for (const Insertion& in : c.insertions) Apply(&timeline, in);
    // EXPECT lets the remaining rows run after a mismatch, and the trace above names the row that
    // failed.
    EXPECT_EQ(c.expected, Pieces(timeline));
  }
}

TEST(TimelineTest, ExtractionCopiesAndLeavesTheTimeline) {
  Timeline timeline;
  timeline.InsertInferredPlaceVisit(7, Microseconds(1), Microseconds(2));
  std::vector<TimelineItem> first = timeline.ExtractItems();
  timeline.InsertInferredPlaceVisit(8, Microseconds(2), Microseconds(3));
  // A wrong size must end the test here, because the next line reads first[0].
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(7, first[0].id);
  EXPECT_EQ(2u, timeline.ExtractItems().size());
}

// The reference: every microsecond belongs to the covering interval of highest precedence
// (source, then edit time; the earliest inserted on a tie); items are the maximal runs of one
// owner. This holds when no interval is empty and no edit absorbs.
std::vector<Piece> ReferencePieces(const std::vector<Insertion>& insertions, int64_t horizon) {
  auto precedence = [](const Insertion& in) {
    int64_t source = in.op == kActivity ? 0 : in.op == kVisit ? 1 : 2;
    // Tuples compare from the left, so the edit time decides only between intervals of the same
    // source.
    return std::make_tuple(source, in.edit_time);
  };
  // One cell per microsecond holds the index of the owning insertion, -1 where nothing covers it.
  // Cells are indexed without a check, so starts must be at least 0 and ends at most the horizon.
  std::vector<int> owner(static_cast<size_t>(horizon), -1);
  for (size_t i = 0; i < insertions.size(); ++i) {
    const Insertion& in = insertions[i];
    for (int64_t t = in.start; t < in.end; ++t) {
      int& cell = owner[static_cast<size_t>(t)];
      // The strict comparison leaves a tie with the earlier insertion: of two edits with time 100
      // over [10, 20) and [15, 25), the first keeps cells 15 to 19.
      if (cell < 0 || precedence(insertions[static_cast<size_t>(cell)]) < precedence(in)) {
        cell = static_cast<int>(i);
      }
    }
  }
  std::vector<Piece> pieces;
  for (int64_t t = 0; t < horizon; ++t) {
    int cell = owner[static_cast<size_t>(t)];
    if (cell < 0) continue;
    const Insertion& in = insertions[static_cast<size_t>(cell)];
    int32_t kind = in.op == kActivity ? A : in.op == kVisit ? V : E;
    // A run goes on only while the same insertion owns the neighbouring cell, so an item
    // interrupted by another yields two pieces. The previous cell has then already pushed a piece,
    // which makes back() valid.
    if (t > 0 && owner[static_cast<size_t>(t - 1)] == cell) {
      pieces.back().end = t + 1;
    } else {
      pieces.push_back({in.id, t, t + 1, kind});
    }
  }
  return pieces;
}

TEST(TimelineTest, MatchesReferenceOnRandomInsertions) {
  constexpr int64_t kHorizon = 60;
  // The fixed seed and the standard's exact definition of mt19937 repeat the same rounds on each
  // run, so a reported round number can be replayed.
  std::mt19937 random(20261227);
  for (int round = 0; round < 2000; ++round) {
    int count = 1 + static_cast<int>(random() % 8);
    std::vector<Insertion> insertions;
    for (int i = 0; i < count; ++i) {
      int64_t a = random() % kHorizon;
      int64_t b = random() % kHorizon;
      // Empty intervals are skipped because Timeline lets them split items, which the reference
      // does not model. A round can therefore hold fewer than `count` insertions, even none.
      if (a == b) continue;
      Op op = static_cast<Op>(random() % 3 == 0 ? kActivity : random() % 2 == 0 ? kVisit : kEdit);
      // Just four possible edit times make ties between edits frequent.
      int64_t edit_time = op == kEdit ? static_cast<int64_t>(random() % 4) : 0;
      insertions.push_back({op, i, std::min(a, b), std::max(a, b), edit_time});
    }
    Timeline timeline;
    for (const Insertion& in : insertions) Apply(&timeline, in);
    ASSERT_EQ(ReferencePieces(insertions, kHorizon), Pieces(timeline)) << "round " << round;
  }
}

}  // namespace
}  // namespace zud
