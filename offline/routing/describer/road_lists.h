// Road lists: how a set of road names becomes the list element of a step's markup
// ("<roadlist><road lang='en'>Main St</road>/...</roadlist>"): which names are shown and in
// which order, how route and exit numbers are worded, how names of the other writing
// direction are wrapped in bidi controls, and how lists are joined into one sentence. Also the
// per-road distance totals of the route summary.
//
// Patterns and the right-to-left script table are built once, race-free; everything else runs
// on the request's thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_LISTS_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_LISTS_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "offline/routing/describer/language_rules.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/render_request.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/sign_set.h"

namespace zud {

// One item of a road list.
struct NameRecord {
  std::string text;      // wrapped, escaped and rewritten as the options say
  std::string language;  // the lang attribute unless "und"
  bool is_route_number = false;
  uint32_t fixup_tag = 0;  // name_fixup_tag when not 0
};

struct NameListOptions {
  // 0 left-to-right, 1 right-to-left: the localizer's language's writing direction ("qbi",
  // the bidi pseudo-locale, counts as right-to-left).
  explicit NameListOptions(const Localizer* localizer);
  // The same with the request's variant and form; the guidance variant uses alternative texts
  // and rewrites road numbers for speech.
  NameListOptions(const Localizer* localizer, const RenderRequest& request);

  const Localizer* localizer;
  int direction_context = 0;
  uint32_t variant = 0;
  uint32_t form = 0;
  bool use_alternative_text = false;
  bool escape = false;
  bool exit_label = true;
  std::unique_ptr<NameRewriteHook> rewrite_hook;
};

// Fills *record from `name`; true when the text became message 68 "Route %1$s".
bool BuildNameRecord(const NameListOptions& options, const RoadName& name, NameRecord* record);
// The records of `names` in order, bidi-wrapped and escaped as the options say; in the short
// form the first only.
std::vector<NameRecord> BuildNameRecords(const NameListOptions& options,
                                         const std::vector<const RoadName*>& names);
// Records of all names, exit numbers joined into one last record ("Exits 12A-12B"); an empty
// set gives "Unknown road".
std::vector<NameRecord> FormatNameSet(const NameListOptions& options, const NameSet& names);
// Route numbers first when the first name's country is "US" or empty, else last; stable.
void OrderNamesForDisplay(std::vector<const RoadName*>* names);
void WriteNameListMarkup(std::string_view list_tag, std::string_view item_tag,
                         const std::vector<NameRecord>& records, std::string* out);
// The list element of `names`; the empty text for an empty set.
void FormatNameListMarkup(const NameListOptions& options, std::string_view list_tag,
                          std::string_view item_tag, const NameSet& names, std::string* out);
// The record texts of FormatNameSet joined with "/".
std::string JoinNameSetTexts(const NameListOptions& options, const NameSet& names);

// The list builders of the phrases: road names ("roadlist"), exit numbers ("exitlist"), the
// roads met ("intersectionlist") and signs of a selection mode ("signlist"), with the options
// of the request (its form and variant).
std::string RoadListMarkup(const Localizer* localizer, const RenderRequest& request,
                           const RoadNameSet& set);
// The exit list can be written under other tags (the names of an interchange).
std::string ExitListMarkup(const Localizer* localizer, const RoadNameSet& set,
                           const RenderRequest& request, std::string_view list_tag = "exitlist",
                           std::string_view item_tag = "exit");
std::string IntersectionListMarkup(const Localizer* localizer, const RenderRequest& request,
                                   const IntersectionSet& set);
std::string SignListMarkup(const Localizer* localizer, const RenderRequest& request,
                           const SignSet& signs, int mode);

// "A", "A and B", "A, B and C" of the first three sets (messages 4116 to 4118).
std::string JoinNameList(const Localizer* localizer, const NameListOptions& options,
                         const std::vector<const NameSet*>& sets);

// The road names of the route summary: a text, the joined list, and the texts of the first
// three sets under each of two option sets.
struct JoinedNameRecord {
  std::string text;
  std::string joined;
  std::vector<std::string> first_texts;
  std::vector<std::string> second_texts;
};
JoinedNameRecord BuildJoinedNameRecord(const std::string& text, const Localizer* localizer,
                                       const NameListOptions& first,
                                       const NameListOptions& second,
                                       const std::vector<const NameSet*>& sets);

// Wraps `text` of direction `direction` (0 left-to-right, 1 right-to-left) for a sentence of
// direction `context`: an embedding and a mark when they differ, a mark when the text ends in
// the other direction, else unchanged.
std::string BidiWrapText(int context, std::string_view text, int direction);
// The direction of the last strongly directed character outside embeddings: 0 left-to-right,
// 1 right-to-left, -1 none.
int ExitDirection(std::string_view text);
// The direction of the first strongly directed character (L; R or AL), the direction a text
// without a language tag is written in: 0 left-to-right, 1 right-to-left, -1 none.
int LeadingDirection(std::string_view text);
// A plain map text (no language tag) wrapped with BidiWrapText for a sentence in the
// localizer's language, by its leading direction; a text with no strong character takes the
// sentence's direction.
std::string BidiWrapPlainText(const Localizer* localizer, std::string_view text);
// The Unicode bidirectional class of a code point, as Unicode abbreviates it ("L", "AL", ...).
const char* BidiClassName(uint32_t code_point);
bool IsRtlScript(uint32_t script);
// Whether the likely script of the name's language is right-to-left.
bool IsRtlName(const RoadName& name);

// The distance per road of the route summary.
class RoadTotals {
 public:
  struct Total {
    NameSet names;
    float length = 0.0f;
    int32_t last_index = -1;
  };

  explicit RoadTotals(const Localizer* localizer) : localizer_(localizer) {}

  // Continues the current run when it holds the segment's names (or narrows to them), else
  // flushes it and starts a new one.
  void AddSegment(const RoadNameSet& names, float length);
  // Adds the current run to the total of its displayed names.
  void Flush();
  // The via text of a trip summary: after a flush, the roads by length, longest first (ties by
  // their names), joined while at most three are taken and each has at least a quarter of the
  // longest one's length; when that gives no text, an empty one or one an earlier trip of the
  // response used, further roads are added one at a time (three at most) until a new text
  // results. Then the totals and the run start afresh for the next trip; the used texts stay.
  std::string TakeViaText();

  const std::unordered_map<std::string, Total>& totals() const { return totals_; }
  double total_length() const { return total_length_; }

 private:
  const Localizer* localizer_;
  bool has_run_ = false;
  RoadNameSet run_;
  float run_length_ = 0.0f;
  int32_t index_ = -1;
  double total_length_ = 0.0;
  std::unordered_map<std::string, Total> totals_;
  std::set<std::string> used_via_texts_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_LISTS_H_
