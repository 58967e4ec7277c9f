/*
 * Builds the spoken sentence for the length of a step. DescribeDistanceWithRoads() asks
 * DistanceRoadName() for the markup of at most one road, rounds the length with a rule table to a
 * unit and a figure, and uses the unit and the presence of a road name to pick a message pattern.
 * ICU then fills the pattern in the localizer's locale. Where a step on this path fails, the
 * result is the empty text, not a partial sentence.
 */
#include "offline/routing/describer/distance_phrase.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "i18n/identifiers/icu_locale_converter.h"
#include "offline/routing/describer/message_format.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/road_name.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/describer/step_phrase.h"

namespace zud {
namespace {

// Message ids by unit code: with the road name, without it.
constexpr int32_t kSentenceIds[10][2] = {
    {4309, 4319}, {4308, 4318}, {4307, 4317}, {4305, 4315}, {4300, 4310},
    {4306, 4316}, {4301, 4311}, {4302, 4312}, {4303, 4313}, {4304, 4314},
};

using PatternSource = std::function<const char*(const Localizer*)>;
// Keyed by (unit code, road name is empty).
using PatternMap = std::map<std::pair<int32_t, bool>, PatternSource>;

// The map is allocated once and never freed, so it stays usable while the process shuts down. It
// holds lookups, not texts: the message is fetched at each call, so one map serves localizers of
// different languages.
const PatternMap& DistancePatterns() {
  static const PatternMap* const patterns = [] {
    auto* map = new PatternMap;
    for (int32_t unit = 0; unit < 10; ++unit) {
      for (bool without_name : {false, true}) {
        // The key's flag is true without a name, the opposite sense of DistanceSentenceId()'s
        // parameter; both end up at column 1 for the nameless message.
        const int32_t id = kSentenceIds[unit][without_name ? 1 : 0];
        (*map)[{unit, without_name}] = [id](const Localizer* localizer) {
          return LocalizedMessage(localizer, id);
        };
      }
    }
    return map;
  }();
  return *patterns;
}

// The road-name markup of the step's distance sentence, or the empty text.
std::string DistanceRoadName(const DistancePhraseContext& context, const StepPhrase& phrase) {
  std::vector<NameRef> refs;
  phrase.CollectNameRefs(&refs);
  const uint32_t type = phrase.ManeuverType();
  // On ramps and forks the signs outrank the roads, so the roads go to a second list. For other
  // maneuvers everything is in list_a and list_b stays empty.
  const bool split = type == kManeuverOnRamp || type == kManeuverOffRamp || type == kManeuverFork;
  std::vector<NameRef> list_a;
  std::vector<NameRef> list_b;
  for (const NameRef& ref : refs) {
    if (ref.role != kRoleSigns && ref.role != kRoleOnto && ref.role != kRolePreferred &&
        ref.role != kRoleRampTarget) {
      continue;
    }
    (split && ref.role != kRoleSigns ? list_b : list_a).push_back(ref);
  }
  const auto pairs_a = ExpandNameRefs(list_a, &context.request, context.localizer);
  const auto pairs_b = ExpandNameRefs(list_b, &context.request, context.localizer);

  std::vector<std::pair<const RoadName*, bool>> candidates;
  for (const auto& pair : pairs_a) {
    if ((pair.first->flags() & (kNameFlagExitNumber | kNameFlagToward)) == 0) {
      candidates.push_back(pair);
    }
  }
  // Signs that are all exit numbers or destinations leave the ramp to the road names.
  const bool list_a_gave_any = !candidates.empty();
  for (const auto& pair : pairs_b) {
    if (pair.first->exit_number()) continue;
    // Once a sign qualifies, only a road flagged as preferred may still compete. With signs 12A
    // (exit number), Seattle (toward) and I-5, and roads Main St and preferred Elm St, the
    // candidates are I-5 and Elm St, and Elm St is chosen below.
    if (list_a_gave_any && !pair.second) continue;
    candidates.push_back(pair);
  }
  // Names with further text move to the front; a stable sort keeps the collected order otherwise,
  // which decides between equals.
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    return !a.first->further_text().empty() && b.first->further_text().empty();
  });
  if (candidates.empty()) return {};
  // The flag outweighs the sorting: the first flagged name wins, and only without one does the
  // front of the list count.
  auto chosen = std::find_if(candidates.begin(), candidates.end(),
                             [](const auto& pair) { return pair.second; });
  if (chosen == candidates.end()) chosen = candidates.begin();

  const NameListOptions options(context.localizer, context.request);
  NameRecord record;
  BuildNameRecord(options, *chosen->first, &record);
  if (record.text.empty()) return {};
  std::string markup;
  WriteNameListMarkup("roadlist", "road", {record}, &markup);
  return markup;
}

}  // namespace

const DistanceRuleTable& DistanceRulesForUnitsMode(int units_mode) {
  return units_mode == 1 ? ImperialDistanceRules() : MetricDistanceRules();
}

// Returns 0 for a unit code outside the table.
int32_t DistanceSentenceId(DistancePhraseUnit unit, bool with_road_name) {
  const auto code = static_cast<int32_t>(unit);
  if (code < 0 || code >= 10) return 0;
  return kSentenceIds[code][with_road_name ? 0 : 1];
}

std::string DescribeDistanceWithRoads(const DistancePhraseContext& context,
                                      const PhraseRecord& record) {
  StepPhrase* phrase = record.phrase;
  if (context.request.flag == 0 || phrase == nullptr) return {};
  // Comes before the rounding and the pattern lookup, so a greeting appears even where no pattern
  // exists.
  if (!phrase->texts[6].empty()) return phrase->texts[6];

  const std::string road_name = DistanceRoadName(context, *phrase);

  // Whole meters, ties to even, before the table's single-precision comparisons.
  const auto meters = static_cast<float>(std::nearbyint(phrase->distance));
  const DistanceRuleTable& table =
      context.rounding != nullptr ? *context.rounding : MetricDistanceRules();
  const DistanceFigure figure = EvaluateDistanceRules(table, meters);

  const auto pattern_it =
      DistancePatterns().find({static_cast<int32_t>(figure.unit), road_name.empty()});
  if (pattern_it == DistancePatterns().end()) return {};
  const char* pattern = pattern_it->second(context.localizer);
  if (pattern == nullptr) return {};

  const LangCode code = context.localizer != nullptr ? context.localizer->locale() : LangCode();
  const std::unique_ptr<icu::Locale> locale = IcuLocaleConverter::GetInstance()->Convert(code);
  UErrorCode status = U_ZERO_ERROR;
  UParseError parse_error;
  // Patterns come from message catalogs, so a malformed one, such as one with an unclosed brace,
  // is caught here.
  icu::MessageFormat format(icu::UnicodeString::fromUTF8(pattern), *locale, parse_error, status);
  if (U_FAILURE(status)) return {};

  // These names must match the placeholders in the messages. The road markup goes in as an
  // argument because its apostrophes, as in lang='en', would act as quoting if it were pasted into
  // the pattern. A pattern that does not mention road_name ignores it.
  const icu::UnicodeString names[2] = {icu::UnicodeString(u"road_name"),
                                       icu::UnicodeString(u"number_of_distance_units")};
  const icu::Formattable arguments[2] = {
      icu::Formattable(icu::UnicodeString::fromUTF8(road_name)), icu::Formattable(figure.value)};
  icu::UnicodeString result;
  format.format(names, arguments, 2, result, status);
  if (U_FAILURE(status)) return {};
  std::string out;
  result.toUTF8String(out);
  return out;
}

}  // namespace zud
