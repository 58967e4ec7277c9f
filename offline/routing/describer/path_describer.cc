/*
 * Walks a route part's segments in order and cuts them into steps. FormSteps drives the walk: it
 * describes a segment, looks up the maneuver records found there, and opens a new plan or a
 * further draft for each record it takes. DescribeSegment and AddTransitionCost write into the
 * last plan and its last draft, so the moment a plan is opened decides which step a segment counts
 * for. Border state, the last written point and the country set carry over from plan to plan.
 */
#include "offline/routing/describer/path_describer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "base/logging.h"
#include "offline/routing/describer/cross_road.h"
#include "offline/routing/describer/path_geometry.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/describer/step_formation.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/routile_note_cursor.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

constexpr int kCostMode = 1;
constexpr int32_t kNoteKindSigns = 2;
constexpr int32_t kNoteKindIntersection = 8;
constexpr uint32_t kSignTextCrossing = 64;
constexpr double kSignDistanceMeters = 200.0;


// Compares in list order by serialized bytes, so the same names in another order count as
// different; two empty lists are the same.
template <typename Repeated>
bool SameMessages(const Repeated& a, const Repeated& b) {
  if (a.size() != b.size()) return false;
  for (int k = 0; k < a.size(); ++k) {
    if (a.Get(k).SerializeAsString() != b.Get(k).SerializeAsString()) return false;
  }
  return true;
}

bool SameCountryNames(const BorderRecord& a, const BorderRecord& b) {
  return SameMessages(a.names.name(), b.names.name());
}

// Stricter than SameCountryNames: a change in the secondary names alone is a border crossing, but
// not one between countries.
bool SameBorderNames(const BorderRecord& a, const BorderRecord& b) {
  return SameCountryNames(a, b) && SameMessages(a.names.secondary_name(), b.names.secondary_name());
}

// "<layer>-<x>:<y>,<index>" of a segment, as the polyline-gap record names it.
std::string SegmentIdentifier(const RoadSegmentHandle& handle) {
  // The key holds the layer from bit 30 up, y in bits 15 to 29 and x in bits 0 to 14: layer 1, x
  // 5, y 3 and index 7 give 1-5:3,7.
  const TileKey key = handle.tile() == nullptr ? kNoTileKey : handle.tile()->key();
  char text[64];
  std::snprintf(text, sizeof(text), "%u-%u:%u,%u", static_cast<unsigned>(key >> 30),
                static_cast<unsigned>(key & 0x7FFF), static_cast<unsigned>((key >> 15) & 0x7FFF),
                handle.index());
  return text;
}

}  // namespace

const corvid::RoutileDatasetMetadata* DatasetOfSegment(RoadGraph* graph,
                                                       const RoadSegmentHandle& handle) {
  if (graph == nullptr || handle.tile() == nullptr) return nullptr;
  const uint32_t layer = TileKeyLayer(handle.tile()->key());
  if (layer >= graph->datasets().size()) return nullptr;
  return &graph->datasets()[layer].routile_metadata();
}

int32_t DatasetTimeScale(const corvid::RoutileDatasetMetadata* dataset) {
  if (dataset == nullptr || dataset->cost_model_metadata_size() == 0) return 1;
  const int32_t scale = dataset->cost_model_metadata(0).field_1();
  return scale > 0 ? scale : 1;
}

PathDescriber::PathDescriber(const PathDescriberInputs& inputs)
    : in_(inputs),
      time_scale_(DatasetTimeScale(inputs.dataset)),
      formatting_context_(NewDescriptionFormattingContext(inputs.localizer, inputs.units_mode)) {}

PathDescriber::~PathDescriber() = default;

const corvid::PDataDescriberConfig& PathDescriber::describer_config() const {
  return in_.dataset == nullptr ? corvid::PDataDescriberConfig::default_instance()
                                : in_.dataset->describer_config();
}

// The new plan runs from s + 1 to the path's end for now; the next call cuts that end back, so
// plans follow each other without gap or overlap. The chained flag goes to the plan before, not to
// the new one.
void PathDescriber::StartStepPlan(int32_t s, bool chained) {
  auto plan = std::make_unique<StepPlan>();
  plan->path = in_.path;
  plan->first_segment = s + 1;
  plan->end_segment = in_.path->Size();
  // Segment s is described: the last point written is where the new step begins.
  plan->polyline_start = std::max(0, CompactPolylinePointCount(*in_.polyline) - 1);
  plan->drafts.push_back(std::make_unique<ManeuverDraft>());
  if (plans_.empty()) {
    plan->drafts.back()->onto_segment = 0;
  } else {
    plans_.back()->end_segment = s + 1;
    plans_.back()->chained = chained;
  }
  plans_.push_back(std::move(plan));
}

void PathDescriber::FormSteps() {
  ExpandedPath& path = *in_.path;
  StartStepPlan(-1, false);
  const int32_t size = path.Size();
  int32_t i = 0;
  while (i < size) {
    DescribeSegment(i);
    const ManeuverSet found = FindManeuvers(path, i);
    // A pattern's last segment is left for the next search: at i = 4 a pattern of length 3 gives
    // end = 6, so 4 and 5 are described in this round and 6 in the next.
    const int64_t end = found.records.empty() ? int64_t{i} + 1
                                              : int64_t{i} + found.pattern_length - 1;
    // The border names on both sides of the maneuvers, the same for every record.
    bool probed = false;
    bool border_changes = false;
    size_t k = 0;
    while (k < found.records.size()) {
      const corvid::ManeuverAttributes& r = found.records[k];
      const int kind = static_cast<int>(r.maneuver());
      const int severity = static_cast<int>(r.turn_kind());
      const int side = static_cast<int>(r.side());
      // A record whose kind, severity and side do not fit together ends the list: it and the
      // records after it are dropped, while the range check below drops just one.
      if (kind == 0 || (kind == kKindTurn && (severity == 0 || severity == 5 || severity == 6)) ||
          (severity != 0 && (kind == kKindUTurn || kind == kKindFork || kind == kKindStraight)) ||
          (side != kTurnSideNone && (kind == kKindEnterCircle || kind == kKindStraight ||
                                     kind == kKindFerry || kind == kKindTrain))) {
        break;
      }
      const int64_t m = int64_t{found.base} + r.field_1();
      const int64_t onto = int64_t{found.base} + r.field_13();
      // Records come from tile data: one whose segments lie outside the path (or behind the
      // walk) names nothing on this route.
      if (!InPath(m) || m < i || !InPath(onto)) {
        ++k;
        continue;
      }
      // Segments up to and including the maneuver's still belong to the plan in progress, so they
      // are described before a new one opens. The walk has moved to m even if the record is not
      // taken.
      while (i < m) {
        AddTransitionCost(i);
        ++i;
        DescribeSegment(i);
      }
      const RoadNameSet onto_names =
          RoadNameSet::FromSegment(path.At(static_cast<int32_t>(onto)), in_.name_cache);
      uint32_t keep = 0;
      // Any bit in keep is enough to take the record: 1 when name_change is not set, 4 for name
      // change kind 3, 2 for a border change.
      if (!r.name_change()) keep |= 1;
      if (static_cast<int>(r.name_change_kind()) == 3) keep |= 4;
      if (!probed) {
        probed = true;
        border_changes = BorderChangesAround(found);
      }
      if (border_changes) keep |= 2;
      bool forced = false;
      // A record with no bit set is still taken when the road entered has names to show that the
      // followed names neither contain nor can be narrowed to.
      if (static_cast<int>(r.name_change_kind()) == 2 && !onto_names.IsEmptyForDisplay()) {
        const RoadNameSet& followed = draft().followed_names;
        NameSet shared;
        forced = !followed.ContainsAll(onto_names) && !followed.CanNarrowTo(onto_names, &shared);
      }
      if (!forced && keep == 0) {
        // The records of the same step go with it.
        ++k;
        // Otherwise they would become drafts of an earlier maneuver's plan. With records 1 and 2
        // flagged kManeuverSameStep, dropping record 0 moves k to 3.
        while (k < found.records.size() &&
               (found.records[k].maneuver_flags() & kManeuverSameStep) != 0) {
          ++k;
        }
        continue;
      }
      bool started = false;
      if ((r.maneuver_flags() & kManeuverSameStep) != 0) {
        plan().drafts.push_back(std::make_unique<ManeuverDraft>());
      } else {
        // Two maneuvers at one segment: with both at segment 3, the first plan gets first_segment
        // 4 and end_segment 4, so it covers no segment and is marked chained.
        const bool chained =
            plans_.size() > 1 && plans_.back()->drafts.front()->maneuver_segment == i;
        StartStepPlan(i, chained);
        started = true;
      }
      ManeuverDraft& taken = draft();
      taken.attributes = r;
      taken.maneuver_segment = i;
      taken.onto_segment = static_cast<int32_t>(onto);
      taken.onto_has_note_17 = path.At(taken.onto_segment).HasNoteOfKind(kNoteKind17);
      // Segment i was described while the plan before was current, so the new draft has to read
      // its signs again.
      if (started && plans_.size() >= 2) CollectSigns(i);
      ++k;
    }
    // The transition out of i is added after the plans are opened, so the time of moving through a
    // maneuver counts for the step it starts. The body runs before end is tested, so the walk
    // advances even for a pattern of length 1.
    while (true) {
      AddTransitionCost(i);
      ++i;
      if (i >= end) break;
      DescribeSegment(i);
    }
  }
  BuildStepPhrases();
}

// The side before is read at field_11 of the first record, the side after at field_12. Without a
// field_12, the next maneuver set along the path is asked for its own.
bool PathDescriber::BorderChangesAround(const ManeuverSet& found) {
  ExpandedPath& path = *in_.path;
  const corvid::ManeuverAttributes& first = found.records.front();
  if (!first.has_field_11()) return false;
  auto probe = [&](int64_t j, BorderRecord* record) {
    return InPath(j) && FillBorderRecord(path.At(static_cast<int32_t>(j)), record);
  };
  BorderRecord a, b;
  // The result is not used: off the path a stays empty, and border names found on the other side
  // then count as a change.
  probe(int64_t{found.base} + first.field_11(), &a);
  bool has_b = false;
  if (first.has_field_12()) {
    has_b = probe(int64_t{found.base} + first.field_12(), &b);
  } else {
    for (int64_t j = int64_t{found.base} + found.pattern_length - 1; j <= path.Size() - 2; ++j) {
      if (j < 0) continue;
      const ManeuverSet next = FindManeuvers(path, static_cast<int32_t>(j));
      if (next.records.empty()) continue;
      if (next.records.front().has_field_12()) {
        has_b = probe(j + next.records.front().field_12(), &b);
      }
      break;
    }
  }
  return has_b && b.names.name_size() > 0 && !SameBorderNames(a, b);
}

// The totals must grow before CollectSigns runs, which compares the plan's distance, this segment
// included, with kSignDistanceMeters.
void PathDescriber::DescribeSegment(int32_t i) {
  ExpandedPath& path = *in_.path;
  RoadSegmentHandle& segment = path.At(i);
  AppendSegmentPolyline(i);

  const double share = SegmentShare(path, i);
  const double length = share * segment.GetLengthMeters();
  // A segment without a usable cost cannot have been routed over; it adds no time rather
  // than the unreached marker.
  const auto [traversable, raw] = SegmentCost(kCostMode, segment.tile(), segment.index());
  StepTotals totals;
  totals.distance = length;
  // Half of a segment of cost 60 at time scale 10 adds 0.5 * 60 / 10 = 3 seconds.
  totals.duration = traversable ? share * static_cast<double>(raw) / time_scale_ : 0.0;
  AddStepTotals(&plan().totals, totals);
  draft().distance += length;

  const std::string country = segment.GetCountryCode();
  if (!country.empty()) country_codes_.insert(country);

  AddSegmentNames(i, length);
  if (plans_.size() >= 2) CollectSigns(i);
  AddBorderCrossing(i);
}

void PathDescriber::AppendSegmentPolyline(int32_t i) {
  ExpandedPath& path = *in_.path;
  RoadSegmentHandle& segment = path.At(i);
  // With five points written, the step starts at index 4, the joint it shares with the step
  // before; with none, at index 0.
  if (plan().first_segment == i) {
    plan().polyline_start = std::max(0, CompactPolylinePointCount(*in_.polyline) - 1);
  }
  PointsE5 points;
  segment.GetPolylineE5(&points);
  // Computed from the whole segment, before the cut below. Several candidates for the last
  // waypoint leave the side unknown.
  if (i == path.Size() - 1 && path.Size() >= 2 && in_.location_lists != nullptr &&
      in_.location_lists->size() >= 2 && in_.location_lists->back().size() == 1) {
    const WaypointLocationRecord& candidate = in_.location_lists->back().front();
    arrival_side_ =
        ArrivalSideOf(points, S2LatLng::FromRadians(candidate.latitude, candidate.longitude));
  }
  const double f0 = i == 0 ? path.StartFraction() : 0.0;
  const double f1 = SegmentEndFraction(path, i);
  if (!points.empty() && (f1 != 1.0 || f0 != 0.0)) points = TrimPolyline(points, f0, f1);
  if (points.empty()) return;
  // E5 coordinates times 100 give the 1e-7 degree units of last_point_: 4700000 becomes 470000000.
  if (i > 0 && has_last_point_ &&
      (int64_t{points.front().first} * 100 != last_point_.first ||
       int64_t{points.front().second} * 100 != last_point_.second)) {
    // Written all the same: the gap is drawn as a straight line.
    LOG(ERROR) << "Polyline gap before node " << SegmentIdentifier(segment);
  }
  for (const auto& [lat, lng] : points) in_.polyline_writer->Append(lat * 100, lng * 100);
  last_point_ = {int64_t{points.back().first} * 100, int64_t{points.back().second} * 100};
  has_last_point_ = true;
}

// The draft's onto segment sets its names and later segments narrow followed_names. Segments
// before it, such as those between the maneuver and the onto segment, add nothing, not even to the
// road totals.
void PathDescriber::AddSegmentNames(int32_t i, double length) {
  ExpandedPath& path = *in_.path;
  ManeuverDraft& d = draft();
  const int32_t n = d.onto_segment;
  const int32_t m = d.maneuver_segment;
  if (n < 0 || n > i) return;
  if (i > n) {
    const RoadNameSet names = RoadNameSet::FromSegment(path.At(i), in_.name_cache);
    in_.road_totals->AddSegment(names, static_cast<float>(length));
    if (!d.followed_names.ContainsAll(names)) d.followed_names.NarrowTo(names);
    return;
  }
  d.onto_names = RoadNameSet::FromSegment(path.At(i), in_.name_cache);
  d.followed_names = d.onto_names;
  if (m >= 0 && m < path.Size()) {
    d.intersecting = IntersectionSet();
    RoadSegmentHandle& maneuver = path.At(m);
    const std::string country = maneuver.GetCountryCode();
    bool any = false;
    // Sign texts with the kSignTextCrossing bit come first; the intersection notes are read only
    // when no sign text has it.
    for (std::unique_ptr<NoteCursor> note = maneuver.NewNoteCursor(kNoteKindSigns);
         !note->Done(); note->Next()) {
      const corvid::PDataSign& sign = note->Sign();
      for (int k = 0; k < sign.sign_text_size(); ++k) {
        if ((sign.sign_text(k).name_flags() & kSignTextCrossing) == 0) continue;
        d.intersecting.Insert(in_.name_cache->GetOrCreate(sign.sign_text(k), country,
                                                          note->IdAt(static_cast<uint32_t>(k))));
        any = true;
      }
    }
    if (!any) {
      for (std::unique_ptr<NoteCursor> note = maneuver.NewNoteCursor(kNoteKindIntersection);
           !note->Done(); note->Next()) {
        d.intersecting.Insert(in_.name_cache->GetOrCreate(note->Name(), country, note->Id()));
      }
    }
    if (!country.empty()) d.intersecting.mutable_country_codes()->insert(country);
  }
  in_.road_totals->AddSegment(d.onto_names, static_cast<float>(length));
}

// The first signs come only from segments before the onto segment and fill exit_signs and
// second_signs alike. After that, segments are merged in while they lie before the onto segment,
// have a kind 17 note, or the plan is shorter than kSignDistanceMeters: from the onto segment on,
// signs still merge at 150 m, but at 250 m only with the note.
void PathDescriber::CollectSigns(int32_t i) {
  ExpandedPath& path = *in_.path;
  ManeuverDraft& d = draft();
  const int32_t n = d.onto_segment;
  if (!d.exit_signs.names().empty()) {
    if (i >= n && !path.At(i).HasNoteOfKind(kNoteKind17) &&
        !(plan().totals.distance < kSignDistanceMeters)) {
      return;
    }
    SignSet main, other;
    BuildSignSets(&main, path, i, in_.name_cache, &other);
    d.exit_signs.MergeFrom(main, other.names());
    d.second_signs.MergeFrom(main, other.names());
  } else if (i < n) {
    BuildSignSets(&d.exit_signs, path, i, in_.name_cache, &d.companion_signs);
    d.second_signs = d.exit_signs;
  }
}

// Looks one segment ahead, so a crossing is recorded at the last segment before the border, in the
// plan current there.
void PathDescriber::AddBorderCrossing(int32_t i) {
  ExpandedPath& path = *in_.path;
  if (i + 1 >= path.Size()) return;
  BorderRecord here, next;
  const bool has_here = FillBorderRecord(path.At(i), &here);
  const bool has_next = FillBorderRecord(path.At(i + 1), &next);
  if (!border_known_ && has_here) {
    current_border_ = here;
    border_known_ = true;
  }
  // Without border data for the segment entered there is no crossing to name.
  if (!has_next) return;
  const BorderRecord left = current_border_;
  const bool known = border_known_;
  UpdateBorderRecord(next, &current_border_);
  border_known_ = true;
  if (known && SameBorderNames(left, current_border_)) return;
  StepPlan& p = plan();
  p.crossings.push_back(BorderCrossing{left, current_border_, i});
  // France to Belgium, then Belgium to France: the second crossing ends where the first began, and
  // both go. Only crossings of this plan are compared, so a return in a later step stays.
  const size_t count = p.crossings.size();
  // Back into the country of the crossing before: neither crossing counts.
  if (count >= 2 && SameCountryNames(p.crossings[count - 1].to, p.crossings[count - 2].from)) {
    p.crossings.resize(count - 2);
  }
  p.crossing_pending = !p.crossings.empty();
}

// Searches the arcs leaving segment i for the one that leads to segment i + 1. The first match
// decides: if its cost cannot be decoded, no time is added.
void PathDescriber::AddTransitionCost(int32_t i) {
  ExpandedPath& path = *in_.path;
  if (i + 1 >= path.Size()) return;
  RoadSegmentHandle& from = path.At(i);
  RoadGraphTile* tile = from.tile();
  if (tile == nullptr) return;
  const RoadSegmentId target = path.At(i + 1).PackedId();
  for (ArcIterator it(tile, from.index(), 0); !it.done(); it.Next()) {
    if (PackedArcRecord::HasFlagField(it.arc())) continue;
    const uint32_t index = it.owner() >= 0 ? static_cast<uint32_t>(it.owner())
                                           : PackedArcRecord::IndexField(it.arc());
    RoadSegmentId id;
    if (!tile->ResolveSegment(index, &id) || id != target) continue;
    int32_t cost = 0;
    if (!RoadGraphArc::Decode(kCostMode, tile, it.arc(), it.owner(), &cost)) return;
    StepTotals totals;
    totals.duration = static_cast<double>(cost) / time_scale_;
    AddStepTotals(&plan().totals, totals);
    return;
  }
}

NoteContext PathDescriber::NewNoteContext() {
  NoteContext context;
  context.path = in_.path;
  context.localizer = in_.localizer;
  context.language = LanguageOfLocalizer(in_.localizer);
  context.borders_uncertain = borders_uncertain_;
  context.formatting_context = formatting_context_.get();
  // The route starts in the country of its first segment: a later crossing is never taken for
  // the start, so a country passed through is still named.
  if (in_.path->Size() > 0) {
    context.start_country = in_.path->At(0).GetCountryCode();
    context.current_country = context.start_country;
  }
  context.choose_cross_road = [this](int32_t index, RoadNameSet* out) {
    return InPath(index) && ChooseCrossRoad(in_.path->At(index), in_.name_cache, out);
  };
  return context;
}

// An index without a plan gives the default input. The name pointers lead into the plan's drafts,
// so the input must not outlive the describer.
StepNoteInput PathDescriber::StepNoteInputOf(int32_t k) const {
  StepNoteInput input;
  if (k < 0 || k >= static_cast<int32_t>(plans_.size())) return input;
  const StepPlan& p = *plans_[static_cast<size_t>(k)];
  input.first_segment = p.first_segment;
  input.end_segment = p.end_segment;
  // The upper bound is held at 0 or more because std::clamp needs its bounds in order, even for an
  // empty path.
  input.main_segment = std::clamp(p.drafts.front()->onto_segment, 0,
                                  std::max(0, in_.path->Size() - 1));
  for (const BorderCrossing& crossing : p.crossings) {
    input.borders.push_back(crossing.to);
    if (!SameCountryNames(crossing.from, crossing.to)) input.crosses_country_border = true;
  }
  input.maneuver_kind = static_cast<int32_t>(p.drafts.front()->attributes.maneuver());
  input.other_names = &p.drafts.front()->onto_names;
  input.continuation_names = &p.drafts.back()->followed_names;
  if (k > 0) {
    input.previous_first = plans_[static_cast<size_t>(k) - 1]->first_segment;
    input.previous_end = plans_[static_cast<size_t>(k) - 1]->end_segment;
  }
  return input;
}

}  // namespace zud
