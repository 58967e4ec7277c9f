/*
 * Turns sets of road names into texts and list markup, and works out which roads to name for a
 * whole route. A name set is split into plain names and exit numbers, the plain names are ordered,
 * and the results become records that are either joined with slashes or written as tagged items.
 * Texts are wrapped in direction marks where their writing direction differs from that of the
 * localizer's language. RoadTotals gathers the length of each road segment by segment; taking its
 * text empties the totals but remembers the texts already handed out.
 */
#include "offline/routing/describer/road_lists.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "i18n/identifiers/language_code_converter.h"
#include "i18n/identifiers/language_info.h"
#include "offline/routing/describer/message_format.h"
#include "offline/routing/describer/step_markup.h"
#include "strings/stringprintf.h"

namespace zud {
namespace {

// A number that starts with a digit, with an optional single letter after a space: 12, 12A and 12
// A match, I-90 does not.
LazyPattern route_number_pattern = {"[0-9][-/.0-9a-zA-Z]*( [a-zA-Z])?", 0, nullptr, {kOnceIdle}};

// Indexed by direction, 0 for left to right and 1 for right to left, as is kMark.
constexpr const char* kEmbed[2] = {"\xE2\x80\xAA", "\xE2\x80\xAB"};  // U+202A, U+202B
constexpr const char kPop[] = "\xE2\x80\xAC";                          // U+202C
constexpr const char* kMark[2] = {"\xE2\x80\x8E", "\xE2\x80\x8F"};   // U+200E, U+200F

const char* Message(const Localizer* localizer, const MessageWording& message) {
  return localizer == nullptr ? message.english : localizer->GetMessage(message);
}

std::string LocalizerLanguage(const Localizer* localizer) {
  return localizer == nullptr ? std::string("en") : std::string(localizer->language());
}

LangCode LocalizerLocale(const Localizer* localizer) {
  return localizer == nullptr ? LanguageInfo::GetLangCodeEn() : localizer->locale();
}

// A null code yields 0, which IsRtlScript does not list, so a name without a language code is
// treated as left to right.
uint32_t LikelyScript(LangCode code) {
  if (code.is_null()) return 0;
  return LanguageCodeConverter().GetScript(code);
}

// The text of a name in the form the options ask for.
const std::string& ChosenText(const NameListOptions& options, const RoadName& name) {
  // In guidance the spoken text wins over the alternative. An empty form is passed over, which
  // leaves the written text as the last resort.
  if (options.variant == kGuidanceVariant && !name.spoken_text().empty()) {
    return name.spoken_text();
  }
  if (options.use_alternative_text && !name.alternative_text().empty()) {
    return name.alternative_text();
  }
  return name.text();
}

void Rewrite(const NameListOptions& options, std::string* text) {
  if (options.rewrite_hook != nullptr) {
    options.rewrite_hook->Rewrite(LocalizerLocale(options.localizer), text);
  }
}

std::string JoinTexts(const std::vector<NameRecord>& records) {
  std::string out;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out += "/";
    out += records[i].text;
  }
  return out;
}

}  // namespace

NameListOptions::NameListOptions(const Localizer* localizer)
    : localizer(localizer), rewrite_hook(std::make_unique<NameRewriteHook>()) {
  const std::string language = LanguageOfLocalizer(localizer);
  if (language == "qbi") {
    direction_context = 1;
  } else {
    direction_context =
        IsRtlScript(LikelyScript(LanguageInfo::GetInstance()->FromOther(language))) ? 1 : 0;
  }
}

NameListOptions::NameListOptions(const Localizer* localizer, const RenderRequest& request)
    : NameListOptions(localizer) {
  variant = request.variant;
  form = request.form;
  if (variant == kGuidanceVariant) {
    use_alternative_text = true;
    rewrite_hook = std::make_unique<SpokenRoadNumberRewriter>();
  }
}

// Returns true when the text has become a localized route phrase. BuildNameRecords then leaves out
// the direction wrap, since the text is now a phrase in the localizer's language and no longer a
// bare name.
bool BuildNameRecord(const NameListOptions& options, const RoadName& name, NameRecord* record) {
  record->text = ChosenText(options, name);
  record->language = name.language();
  record->is_route_number = name.route_number();
  record->fixup_tag = name.fixup_tag();
  bool route_wording = false;
  // A number that already has a prefix, such as I-90, fails the full match and stays as it is, as
  // does a number without a localizer or with an empty message.
  if (name.route_number() && options.localizer != nullptr &&
      Quorl::FullMatch(record->text, *route_number_pattern.LazyInitGet())) {
    const char* route = Message(options.localizer, kMessageRoute);
    if (route != nullptr && *route != 0) {
      record->text = FormatMessage(route, {record->text});
      record->language = LocalizerLanguage(options.localizer);
      route_wording = true;
    }
  }
  Rewrite(options, &record->text);
  return route_wording;
}

std::vector<NameRecord> BuildNameRecords(const NameListOptions& options,
                                         const std::vector<const RoadName*>& names) {
  std::vector<NameRecord> records;
  for (const RoadName* name : names) {
    NameRecord record;
    if (!BuildNameRecord(options, *name, &record)) {
      record.text = BidiWrapText(options.direction_context, record.text, IsRtlName(*name) ? 1 : 0);
    }
    // Escaping comes last. Done before the wrap, the letters of an escaped ampersand would count
    // as left-to-right text in the direction check.
    if (options.escape) record.text = EscapeMarkupText(record.text);
    records.push_back(std::move(record));
    // Form 1 wants a single name, so the order of `names` decides which one it is.
    if (options.form == 1) break;
  }
  return records;
}

std::vector<NameRecord> FormatNameSet(const NameListOptions& options, const NameSet& names) {
  // Reached when texts are joined; FormatNameListMarkup stops at an empty set before it gets here
  // and writes nothing.
  if (names.empty()) {
    NameRecord unknown;
    unknown.text = Message(options.localizer, kMessageUnknownRoad);
    unknown.language = LocalizerLanguage(options.localizer);
    return {unknown};
  }
  std::vector<const RoadName*> plain;
  for (const RoadName* name : names) {
    if (!name->exit_number() && !name->text().empty()) plain.push_back(name);
  }
  OrderNamesForDisplay(&plain);
  std::vector<NameRecord> records = BuildNameRecords(options, plain);
  // In form 1 an exit number is used only if no plain name was found.
  if (options.form == 1 && !records.empty()) return records;
  std::string joined;
  std::string joined_language;
  int exits = 0;
  // The exit numbers become one record, joined with hyphens in the order of the set: 12 and 13
  // give 12-13. They are wrapped one by one, because their languages may differ.
  for (const RoadName* name : names) {
    if (!name->exit_number()) continue;
    if (!joined.empty()) joined += "-";
    joined += BidiWrapText(options.direction_context, ChosenText(options, *name),
                           IsRtlName(*name) ? 1 : 0);
    // Settles on the first known language; und is replaced as soon as a later exit has a better
    // one.
    if (joined_language.empty() || joined_language == "und") joined_language = name->language();
    ++exits;
  }
  if (exits == 0) return records;
  NameRecord exit;
  if (options.exit_label) {
    // With the label the text is a message in the localizer's language, one wording for a single
    // exit and another for several, so the language of the names no longer applies.
    exit.text = FormatMessage(
        Message(options.localizer, exits == 1 ? kMessageExit : kMessageExits), {joined});
    exit.language = LocalizerLanguage(options.localizer);
  } else {
    exit.text = joined;
    exit.language = joined_language;
  }
  Rewrite(options, &exit.text);
  if (options.escape) exit.text = EscapeMarkupText(exit.text);
  records.push_back(std::move(exit));
  return records;
}

void OrderNamesForDisplay(std::vector<const RoadName*>* names) {
  if (names->empty()) return;
  const bool numbers_first =
      std::string_view(kRouteNumbersFirstCountries).find(names->front()->country()) !=
      std::string_view::npos;
  // Moves the preferred kind to the front: route numbers if numbers_first is true, the other names
  // if it is false. The country of the first name has settled this for the whole list, and the
  // stable sort keeps the given order within both groups.
  std::stable_sort(names->begin(), names->end(),
                   [numbers_first](const RoadName* a, const RoadName* b) {
                     return a->route_number() == numbers_first &&
                            b->route_number() != numbers_first;
                   });
}

// Copies the record texts as they are, so the records must have been built with `escape` set if
// names can hold markup characters.
void WriteNameListMarkup(std::string_view list_tag, std::string_view item_tag,
                         const std::vector<NameRecord>& records, std::string* out) {
  out->append("<").append(list_tag).append(">");
  for (size_t i = 0; i < records.size(); ++i) {
    const NameRecord& record = records[i];
    if (i > 0) out->append("/");
    out->append("<").append(item_tag);
    if (record.is_route_number) out->append(" is_route_number='true'");
    if (record.language != "und") out->append(" lang='").append(record.language).append("'");
    if (record.fixup_tag != 0) StringAppendF(out, " name_fixup_tag='%u'", record.fixup_tag);
    out->append(">").append(record.text).append("</").append(item_tag).append(">");
  }
  out->append("</").append(list_tag).append(">");
}

void FormatNameListMarkup(const NameListOptions& options, std::string_view list_tag,
                          std::string_view item_tag, const NameSet& names, std::string* out) {
  out->clear();
  if (names.empty()) return;
  WriteNameListMarkup(list_tag, item_tag, FormatNameSet(options, names), out);
}

std::string JoinNameSetTexts(const NameListOptions& options, const NameSet& names) {
  return JoinTexts(FormatNameSet(options, names));
}

std::string RoadListMarkup(const Localizer* localizer, const RenderRequest& request,
                           const RoadNameSet& set) {
  NameSet selected;
  set.SelectForDisplay(localizer, true, &request, &selected);
  NameListOptions options(localizer, request);
  options.escape = true;
  std::string out;
  FormatNameListMarkup(options, "roadlist", "road", selected, &out);
  return out;
}

std::string ExitListMarkup(const Localizer* localizer, const RoadNameSet& set,
                           const RenderRequest& request, std::string_view list_tag,
                           std::string_view item_tag) {
  NameSet selected;
  set.SelectForDisplay(localizer, false, &request, &selected);
  NameListOptions options(localizer, request);
  options.escape = true;
  // The exit number stands bare here, without the message that FormatNameSet would otherwise put
  // around it.
  options.exit_label = false;
  std::string out;
  FormatNameListMarkup(options, list_tag, item_tag, selected, &out);
  return out;
}

std::string IntersectionListMarkup(const Localizer* localizer, const RenderRequest& request,
                                   const IntersectionSet& set) {
  NameSet selected;
  set.SelectNames(localizer, &request, &selected);
  NameListOptions options(localizer, request);
  options.escape = true;
  options.exit_label = false;
  std::string out;
  FormatNameListMarkup(options, "intersectionlist", "intersection", selected, &out);
  return out;
}

std::string SignListMarkup(const Localizer* localizer, const RenderRequest& request,
                           const SignSet& signs, int mode) {
  // Signs bypass FormatNameSet: they keep the order in which SelectSigns returns them, and exit
  // numbers among them are not merged into one record.
  const std::vector<const RoadName*> selected =
      SelectSigns(signs, LanguageOfLocalizer(localizer), mode, &request);
  std::string out;
  if (selected.empty()) return out;
  NameListOptions options(localizer, request);
  options.escape = true;
  WriteNameListMarkup("signlist", "sign", BuildNameRecords(options, selected), &out);
  return out;
}

std::string JoinNameList(const Localizer* localizer, const NameListOptions& options,
                         const std::vector<const NameSet*>& sets) {
  switch (sets.size()) {
    case 0:
      return std::string();
    case 1:
      return FormatMessage(Message(localizer, kMessageJoinOne),
                           {JoinNameSetTexts(options, *sets[0])});
    case 2:
      return FormatMessage(Message(localizer, kMessageJoinTwo),
                           {JoinNameSetTexts(options, *sets[0]),
                            JoinNameSetTexts(options, *sets[1])});
    // Three sets or more; a fourth and later ones are not read.
    default:
      return FormatMessage(Message(localizer, kMessageJoinThree),
                           {JoinNameSetTexts(options, *sets[0]), JoinNameSetTexts(options, *sets[1]),
                            JoinNameSetTexts(options, *sets[2])});
  }
}

JoinedNameRecord BuildJoinedNameRecord(const std::string& text, const Localizer* localizer,
                                       const NameListOptions& first,
                                       const NameListOptions& second,
                                       const std::vector<const NameSet*>& sets) {
  JoinedNameRecord record;
  record.text = text;
  record.joined = JoinNameList(localizer, first, sets);
  for (size_t i = 0; i < sets.size() && i < 3; ++i) {
    record.first_texts.push_back(JoinNameSetTexts(first, *sets[i]));
    record.second_texts.push_back(JoinNameSetTexts(second, *sets[i]));
  }
  return record;
}

// Finds the direction in force at the end of the text: 0 left to right, 1 right to left, -1 if
// nothing decides. Read backwards, a pop enters an embedding and raises the level, and an opening
// mark leaves it. Letters inside only record that the embedding has content; its opening mark then
// gives the direction. For A, U+202B, a Hebrew letter, U+202C the scan raises the level to 1,
// notes the letter and returns 1 at U+202B. Without the Hebrew letter the embedding is empty and
// skipped, and A returns 0.
int ExitDirection(std::string_view text) {
  int32_t i = static_cast<int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int level = 0;
  int last_non_empty = 0;
  while (i > 0) {
    UChar32 c;
    U8_PREV(bytes, 0, i, c);
    const UCharDirection direction = c < 0 ? U_OTHER_NEUTRAL : u_charDirection(c);
    switch (direction) {
      case U_LEFT_TO_RIGHT:
        if (level == 0) return 0;
        if (last_non_empty == 0) last_non_empty = level;
        break;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
      case U_ARABIC_NUMBER:
        if (level == 0) return 1;
        if (last_non_empty == 0) last_non_empty = level;
        break;
      case U_LEFT_TO_RIGHT_EMBEDDING:
      case U_LEFT_TO_RIGHT_OVERRIDE:
        if (last_non_empty == level) return 0;
        --level;
        break;
      case U_RIGHT_TO_LEFT_EMBEDDING:
      case U_RIGHT_TO_LEFT_OVERRIDE:
        if (last_non_empty == level) return 1;
        --level;
        break;
      case U_POP_DIRECTIONAL_FORMAT:
        ++level;
        break;
      case U_BOUNDARY_NEUTRAL:
        break;
      default:
        if (last_non_empty == 0) last_non_empty = level;
        break;
    }
  }
  return -1;
}

// The first strong letter decides; digits and punctuation are passed over, so 12 Oak St gives 0
// and 12 alone gives -1. Unlike ExitDirection it does not follow embeddings, and Arabic digits do
// not decide.
int LeadingDirection(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t size = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < size) {
    UChar32 c;
    U8_NEXT(bytes, i, size, c);
    if (c < 0) continue;
    switch (u_charDirection(c)) {
      case U_LEFT_TO_RIGHT:
        return 0;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        return 1;
      default:
        break;
    }
  }
  return -1;
}

std::string BidiWrapPlainText(const Localizer* localizer, std::string_view text) {
  const int context = NameListOptions(localizer).direction_context;
  const int direction = LeadingDirection(text);
  // Text without a strong letter takes the direction of its surroundings, which spares it an
  // embedding.
  return BidiWrapText(context, text, direction < 0 ? context : direction);
}

std::string BidiWrapText(int context, std::string_view text, int direction) {
  std::string out;
  const bool known_context = context == 0 || context == 1;
  // The embedding keeps the text's own direction inside it, and the mark after it ties what
  // follows, such as the slash between names, to the context. In context 0 a Hebrew name becomes
  // U+202B, name, U+202C, U+200E. Any direction but 1 is embedded as left to right.
  if (known_context && context != direction) {
    const int embed = direction == 1 ? 1 : 0;
    out.append(kEmbed[embed]).append(text).append(kPop).append(kMark[context]);
    return out;
  }
  out.append(text);
  if (known_context) {
    // The overall direction agrees, but text that ends the other way could pull the characters
    // after it along; a mark is enough here.
    const int exit = ExitDirection(text);
    if (exit >= 0 && exit != context) out.append(kMark[context]);
  }
  return out;
}

const char* BidiClassName(uint32_t code_point) {
  static constexpr const char* kNames[] = {
      "L",  "R",   "EN",  "ES", "ET",  "AN",  "CS",  "B",   "S",   "WS",  "ON",  "LRE",
      "LRO", "AL", "RLE", "RLO", "PDF", "NSM", "BN", "FSI", "LRI", "RLI", "PDI"};
  // Pins three points of the table to the ICU values that index it, the last one included, so that
  // a shifted enum fails to compile instead of giving wrong names.
  static_assert(U_LEFT_TO_RIGHT == 0 && U_RIGHT_TO_LEFT_ARABIC == 13 &&
                U_POP_DIRECTIONAL_ISOLATE == 22);
  if (code_point > 0x10FFFF) return "";
  const int direction = u_charDirection(static_cast<UChar32>(code_point));
  return direction >= 0 && direction < static_cast<int>(std::size(kNames)) ? kNames[direction]
                                                                          : "";
}

bool IsRtlScript(uint32_t script) {
  switch (script) {
    case 2: case 19: case 34: case 37: case 47: case 57: case 76: case 84: case 86: case 87:
    case 88: case 91: case 108: case 116: case 117: case 121: case 122: case 123: case 124:
    case 125: case 126: case 133: case 140: case 141: case 142: case 143: case 144: case 162:
      return true;
    default:
      return false;
  }
}

bool IsRtlName(const RoadName& name) { return IsRtlScript(LikelyScript(name.language_code())); }

// Consecutive segments form one run as long as the run's names contain the new ones or can be
// narrowed to them; NarrowTo is tried only when the first test fails. Otherwise the run is added
// to the totals and a new one begins.
void RoadTotals::AddSegment(const RoadNameSet& names, float length) {
  if (!has_run_) {
    has_run_ = true;
    run_ = names;
    run_length_ = length;
  } else if (!run_.ContainsAll(names) && !run_.NarrowTo(names)) {
    // Comes before index_ moves on, so the total records the index of the run's last segment and
    // not of the current one.
    Flush();
    run_ = names;
    run_length_ = length;
  } else {
    run_length_ += length;
  }
  ++index_;
  total_length_ += length;
}

// Adds the run to the total of its displayed names, so a road left and met again counts as one:
// 300 on Oak St, 200 on Elm St and 100 on Oak St give Oak St 400. The run is not cleared here; a
// caller must replace or reset it at once, or it would be counted twice. A run without names adds
// nothing.
void RoadTotals::Flush() {
  if (run_.names().empty()) return;
  NameSet selected;
  run_.SelectForDisplay(localizer_, true, nullptr, &selected);
  std::string key;
  for (const RoadName* name : selected) {
    StringAppendF(&key, "/%s:%s:%s:%s:%d:%d", name->text().c_str(),
                  name->alternative_text().c_str(), name->language().c_str(),
                  name->country().c_str(), name->priority(), static_cast<int>(name->flags()));
  }
  auto it = totals_.find(key);
  if (it != totals_.end()) {
    it->second.length += run_length_;
    it->second.last_index = index_;
  } else {
    totals_.emplace(key, Total{selected, run_length_, index_});
  }
}

std::string RoadTotals::TakeViaText() {
  Flush();
  std::vector<const std::pair<const std::string, Total>*> entries;
  for (const auto& entry : totals_) entries.push_back(&entry);
  // Ties are ordered by the names' key so that the text does not depend on hash order.
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    if (a->second.length != b->second.length) return a->second.length > b->second.length;
    return a->first < b->first;
  });
  const NameListOptions options(localizer_);
  std::vector<const NameSet*> taken;
  size_t next = 0;
  const float largest = entries.empty() ? 0.0f : entries[0]->second.length;
  // Up to three roads, each at least a quarter as long as the longest. Totals of 1000, 300 and 200
  // give the first two, since 200 is below 250.
  while (next < entries.size() && taken.size() < 3 &&
         entries[next]->second.length >= 0.25f * largest) {
    taken.push_back(&entries[next++]->second.names);
  }
  std::string text = JoinNameList(localizer_, options, taken);
  // If this text was handed out before, shorter roads are added one at a time, even below the
  // quarter, until it differs. With three names taken or no roads left, the text is returned even
  // if it is a repeat.
  while ((taken.empty() || text.empty() || used_via_texts_.count(text) != 0) &&
         taken.size() < 3 && next < entries.size()) {
    taken.push_back(&entries[next++]->second.names);
    text = JoinNameList(localizer_, options, taken);
  }
  if (!text.empty()) used_via_texts_.insert(text);
  // Only now may the totals go, since `taken` points into them. used_via_texts_ is kept, so that
  // the next round of segments can avoid the texts of earlier ones.
  totals_.clear();
  has_run_ = false;
  run_ = RoadNameSet();
  run_length_ = 0.0f;
  index_ = -1;
  total_length_ = 0.0;
  return text;
}

}  // namespace zud
