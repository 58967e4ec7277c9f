/*
 * Builds the display lines of a result's address from its stored field list and the query reading
 * that found it. The steps feed one another: SelectAddress picks a field list, BindAddressTerms
 * pairs its values with query terms, MakeCandidates turns the pairs into text, separator and line
 * break pieces, FilterCandidates may drop the country, and ArrangeLines removes repeats, settles
 * connectors and splits the rest into lines. The matched and prefix marks set in MakeCandidates
 * steer the later steps, deciding which country pieces and which repeats survive. The formatter's
 * own state is a table of separators by script.
 */
#include "offline/search/results/result_formatter.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

#include "i18n/identifiers/language_code_converter.h"
#include "i18n/identifiers/language_info.h"
#include "util/status.h"

namespace zud {
namespace {

constexpr uint32_t kCountryFamily = 0x21;
constexpr uint32_t kStreetFamily = 9;
// Equal to kStreetFamily in number but used differently: this is a type stored in a piece, the
// other a family tested with IsFeatureTypeInFamily.
constexpr uint32_t kHouseNumberType = 9;
constexpr uint32_t kStreetSubkind = 22;
constexpr uint32_t kPlaceSubkind = 17;
// A separator with this text is taken out by ArrangeLines, so its two neighbours touch.
constexpr char kZeroWidthSpace[] = "\u200B";
// A separator with this text is emptied by ArrangeLines when the literal before it ends in an
// ideograph.
constexpr char kMinusSign[] = "\u2212";

// The one error for input that does not fit together; errors from feature lookups and name
// matching are passed on with their own status instead.
Status Failure() { return Status(kCodeFailure, 0); }

// The term at `index` of the reading, or null past its end.
const TermMatch* TermAt(const QueryInterpretation& interpretation, uint64_t index) {
  return index < interpretation.terms.size() ? &interpretation.terms[index] : nullptr;
}

// Whether the last character of `text` has the Ideographic property; the character is found
// by stepping back over UTF-8 continuation bytes.
bool EndsWithIdeograph(const std::string& text) {
  if (text.empty()) return false;
  // For a text ending in a three-byte character, start moves back two bytes, from the last
  // continuation byte to the lead byte.
  int32_t start = static_cast<int32_t>(text.size()) - 1;
  while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  int32_t offset = start;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset,
          static_cast<int32_t>(text.size()), c);
  // U8_NEXT sets c to a negative value for malformed UTF-8, which counts as no ideograph.
  return c >= 0 && u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC);
}

const LiteralTerm* AsLiteral(const AddressTerm* term) {
  return term->Kind() == AddressTerm::kLiteral ? static_cast<const LiteralTerm*>(term) : nullptr;
}

// The working list of ArrangeLines: terms owned by `storage`, in order in `list`.
struct TermList {
  AddressTermBuilder::Terms storage;
  // Maps a literal term, by its address, to the candidate it came from. ArrangeLines reads the
  // final text pieces from here, so a literal must be moved around as a pointer and not be
  // replaced by a new object.
  AddressTermBuilder::Sources sources;
  std::vector<AddressTerm*> list;

  // Adds to storage only; the caller puts the returned pointer into the list. Terms dropped from
  // the list stay alive in storage.
  AddressTerm* Own(std::unique_ptr<AddressTerm> term) {
    storage.push_back(std::move(term));
    return storage.back().get();
  }
};

// Two matched literals are both kept even with equal text, since each stands for a part of the
// query. A set flag on either one also prevents merging.
bool AreDuplicates(const LiteralTerm& a, const LiteralTerm& b) {
  return a.text == b.text && !a.flag && !b.flag && !(a.matched && b.matched);
}

// Collapses runs of repeated literals (connectors between them do not count).
void DropRepeatedPieces(std::vector<AddressTerm*>& list) {
  // The list size serves as "none" because a real index is below it, also after the erasures here.
  size_t current = list.size();  // index of the surviving literal, none yet
  for (size_t i = 0; i < list.size(); ++i) {
    auto* next = list[i]->Kind() == AddressTerm::kLiteral ? static_cast<LiteralTerm*>(list[i])
                                                          : nullptr;
    if (next == nullptr) continue;
    if (current == list.size()) {
      current = i;
      continue;
    }
    auto* last = static_cast<LiteralTerm*>(list[current]);
    if (!AreDuplicates(*last, *next)) {
      current = i;
      continue;
    }
    // The survivor takes the position of the prefix literal and, where one of the two is matched,
    // is the matched object. A prefix "A" followed by a matched "A" leaves the second object in
    // the first position, now marked as prefix too. Swapping pointers keeps its entry in sources
    // valid.
    if (last->prefix) {
      if (next->matched) {  // next stands in last's place
        next->prefix = true;
        list[current] = next;
      }
      list.erase(list.begin() + i);
    } else if (next->prefix) {
      if (last->matched) {  // last stands in next's place
        last->prefix = true;
        list[i] = last;
      }
      list.erase(list.begin() + current);
      // Erasing an earlier element moves the surviving literal from i down to i - 1.
      current = i - 1;
    } else if (next->matched && !last->matched) {
      // With no prefix on either side the matched literal wins; otherwise the earlier one stays.
      list.erase(list.begin() + current);
      current = i - 1;
    } else {
      list.erase(list.begin() + i);
    }
    // Cancels the loop's increment, so the element that slid into the gap is looked at next.
    --i;
  }
}

// Keeps at most one connector between two literals and none outside them.
void KeepOneConnector(std::vector<AddressTerm*>& list) {
  std::vector<AddressTerm*> out;
  std::vector<AddressTerm*> group;
  bool seen_literal = false;
  for (AddressTerm* term : list) {
    if (term->Kind() != AddressTerm::kLiteral) {
      // Connectors ahead of the first literal are not collected, and a group after the last
      // literal is not written out, which trims both ends.
      if (seen_literal) group.push_back(term);
      continue;
    }
    if (!group.empty()) {
      const SeparatorTerm* best_separator = nullptr;
      NewLineTerm* best_break = nullptr;
      for (AddressTerm* connector : group) {
        const SeparatorTerm* separator;
        if (connector->Kind() == AddressTerm::kNewLine) {
          auto* line_break = static_cast<NewLineTerm*>(connector);
          // Strict comparison, so the earlier of two equally important breaks wins; precedence
          // below works the same way.
          if (best_break == nullptr || line_break->importance > best_break->importance) {
            best_break = line_break;
          }
          separator = &line_break->separator;
        } else {
          separator = static_cast<const SeparatorTerm*>(connector);
        }
        if (best_separator == nullptr || separator->precedence > best_separator->precedence) {
          best_separator = separator;
        }
      }
      if (best_break != nullptr) {
        // The break stays but takes over the strongest separator of the group, which matters if
        // KeepImportantBreaks later turns it into a separator. A break with precedence 1 next to a
        // separator with precedence 3 ends up with the latter's text and precedence.
        if (best_separator->precedence > best_break->separator.precedence) {
          best_break->separator = SeparatorTerm(best_separator->text, best_separator->precedence);
        }
        out.push_back(best_break);
      } else {
        // Without line breaks the best separator is one of the group's own terms.
        for (AddressTerm* connector : group) {
          if (connector == best_separator) out.push_back(connector);
        }
      }
      group.clear();
    }
    out.push_back(term);
    seen_literal = true;
  }
  list = std::move(out);
}

// Turns all but the max_lines - 1 most important line breaks into their separators.
void KeepImportantBreaks(TermList& terms, int32_t max_lines) {
  std::vector<int32_t> importances;
  for (AddressTerm* term : terms.list) {
    if (term->Kind() == AddressTerm::kNewLine) {
      importances.push_back(static_cast<NewLineTerm*>(term)->importance);
    }
  }
  std::sort(importances.begin(), importances.end(), std::greater<int32_t>());
  // n lines need n - 1 breaks; for a max_lines of 1 or less no break is kept.
  const size_t keep = max_lines > 1 ? static_cast<size_t>(max_lines - 1) : 0;
  if (importances.size() > keep) importances.resize(keep);
  // A multiset, because equal importances each need their own place. With max_lines 3 and
  // importances 3, 5, 3 it holds 5 and 3: the first 3 and the 5 use them up, and the last break
  // becomes a separator.
  std::multiset<int32_t> kept(importances.begin(), importances.end());
  for (AddressTerm*& term : terms.list) {
    if (term->Kind() != AddressTerm::kNewLine) continue;
    auto* line_break = static_cast<NewLineTerm*>(term);
    auto found = kept.find(line_break->importance);
    if (!kept.empty() && line_break->importance >= *kept.begin() && found != kept.end()) {
      kept.erase(found);
      continue;
    }
    // Own appends to storage and not to the list being iterated, and the old break stays alive
    // there, so both the loop and line_break remain valid.
    term = terms.Own(std::make_unique<SeparatorTerm>(line_break->separator));
  }
}

}  // namespace

// Selects country pieces for removal. A prefix piece stays in any case, a matched one only while
// keep_matched is true, and separators and line breaks are not touched.
bool CandidateRemovalPredicate::operator()(const ResultCandidate& candidate) const {
  const auto* piece = std::get_if<TextPiece>(&candidate.value);
  if (piece == nullptr) return false;
  return IsFeatureTypeInFamily(piece->type, kCountryFamily) && !piece->prefix &&
         (!piece->matched || !*keep_matched_);
}

// Separators for the scripts that differ from the default in SeparatorFor. An empty string means
// that pieces of that script follow each other directly.
ResultFormatter::ResultFormatter()
    : separator_by_script_{{2, "\u060C "}, {105, " "}, {119, " "}, {38, " "},
                           {73, ""},        {74, ""}} {}

std::unique_ptr<ResultFormatter> ResultFormatter::Create() {
  LanguageInfo::GetInstance();  // the shared tables, built once
  return std::unique_ptr<ResultFormatter>(new ResultFormatter());
}

// Goes from language to script and from there to the table; a script without an entry gets a comma
// and a blank.
std::string ResultFormatter::SeparatorFor(const std::string& language) const {
  const LangCode code = LanguageInfo::GetInstance()->FromOther(language);
  const uint32_t script = LanguageCodeConverter().GetScript(code);
  auto found = separator_by_script_.find(static_cast<int32_t>(script));
  return found == separator_by_script_.end() ? std::string(", ") : found->second;
}

// Picks the address that shares the most document keys with the reading's terms. If the terms hold
// documents 7 and 9, addresses with keys {7}, {7, 9} and {9, 7} count 1, 2 and 2, and index 1 wins
// as the first with the top count. Without any shared key the result is 0, and only an empty list
// gives -1.
int32_t ResultFormatter::SelectAddress(const std::vector<FieldList>& addresses,
                                       const QueryInterpretation& interpretation) const {
  if (addresses.empty()) return -1;
  std::set<uint64_t> documents;
  for (const TermMatch& term : interpretation.terms) {
    if (term.HasDocs()) documents.insert(term.docs());
  }
  int32_t best = 0;
  size_t best_count = 0;
  for (size_t i = 0; i < addresses.size(); ++i) {
    size_t count = 0;
    for (uint64_t key : addresses[i].document_keys) count += documents.count(key);
    if (count > best_count) {
      best = static_cast<int32_t>(i);
      best_count = count;
    }
  }
  return best;
}

// Values that neither match the query nor carry their keep flag are left out. Separators and line
// breaks stay even when their neighbours go; ArrangeLines clears up the surplus.
StatusOr<std::vector<BoundAddressTerm>> ResultFormatter::BindAddressTerms(
    const FieldList& address, const QueryInterpretation* interpretation) const {
  std::vector<std::pair<uint64_t, const TermMatch*>> listed;
  if (interpretation != nullptr) {
    for (const TermMatch& term : interpretation->terms) {
      if (term.HasDocs()) listed.emplace_back(term.docs(), &term);
    }
  }
  std::vector<BoundAddressTerm> bound;
  for (const FieldValue& value : address.values) {
    switch (value.kind()) {
      case FieldValue::kLiteral:
        // In a related-number reading each literal is tied to that number's term, whatever its
        // flag6 says.
        if (interpretation != nullptr && interpretation->kind == kRelatedNumber) {
          const TermMatch* term = TermAt(*interpretation, interpretation->rel_num_term);
          if (term == nullptr) return Failure();
          bound.push_back({value, *term});
        } else if (std::get<FieldValue::Literal>(value.value).flag6) {
          bound.push_back({value, std::nullopt});
        }
        break;
      case FieldValue::kRange: {
        // A range has no text of its own to show without the house number from the query, so other
        // readings, or none, fail the whole call.
        if (interpretation == nullptr || interpretation->kind != kHouseNumberRange) {
          return Failure();
        }
        const int32_t index = interpretation->candidate.range_term;
        if (index < 0) return Failure();
        const TermMatch* term = TermAt(*interpretation, static_cast<uint64_t>(index));
        if (term == nullptr) return Failure();
        bound.push_back({value, *term});
        break;
      }
      case FieldValue::kReference: {
        const auto& reference = std::get<FieldValue::Reference>(value.value);
        // The first query term with this document wins if several terms matched it.
        auto found = std::find_if(listed.begin(), listed.end(), [&](const auto& entry) {
          return entry.first == reference.document_key;
        });
        if (found != listed.end()) {
          bound.push_back({value, *found->second});
        } else if (reference.flag4) {
          bound.push_back({value, std::nullopt});
        }
        break;
      }
      default:
        bound.push_back({value, std::nullopt});
    }
  }
  return bound;
}

// Resolves bound terms to pieces in the same order. It also reports the address region, which
// stays empty unless exactly one country reference has a non-empty region. With alternative set,
// the name index stored in the address is used whatever name the query matched.
StatusOr<AddressCandidates> ResultFormatter::MakeCandidates(
    const std::vector<BoundAddressTerm>& terms, const QueryInterpretation* interpretation,
    const FeatureLookup& features, bool alternative) const {
  AddressCandidates result;
  int regions_found = 0;
  for (const BoundAddressTerm& term : terms) {
    switch (term.value.kind()) {
      case FieldValue::kLiteral: {
        const auto& literal = std::get<FieldValue::Literal>(term.value.value);
        result.candidates.push_back({TextPiece{literal.text, literal.language, literal.value3,
                                               literal.value4, literal.flag5,
                                               term.match.has_value(), false, 0}});
        break;
      }
      case FieldValue::kRange: {
        if (!term.match.has_value() || interpretation == nullptr ||
            interpretation->kind != kHouseNumberRange) {
          return Failure();
        }
        ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                             features(term.match->docs()));
        if (feature == nullptr) return Failure();
        const auto& range = std::get<FieldValue::Range>(term.value.value);
        // Shows the number from the query in place of the range. It counts as matched and as
        // prefix, and carries the fingerprint of the feature that the term matched.
        result.candidates.push_back({TextPiece{interpretation->candidate.number_text, "",
                                               kHouseNumberType, kStreetSubkind, range.flag, true,
                                               true, feature->Fingerprint()}});
        break;
      }
      case FieldValue::kReference: {
        const auto& reference = std::get<FieldValue::Reference>(term.value.value);
        ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                             features(reference.document_key));
        if (feature == nullptr) return Failure();
        int64_t index = reference.value2;
        if (!alternative && term.match.has_value() && term.match->kind == kDocTerm) {
          const DocPayload& doc = term.match->payload.doc();
          // Finds which of the feature's names the query text hit, so that the address can show
          // the name the user typed. The stored name is kept if it is among the hits; otherwise
          // the hit with the lowest index is taken. With value2 at 0 and hits on names 3 and 2,
          // name 2 is shown.
          ZUD_ASSIGN_OR_RETURN(std::vector<NameHit> hits,
                               feature->MatchNames(NameQuery{doc.text, doc.is_prefix}));
          const bool has_own = std::any_of(hits.begin(), hits.end(), [&](const NameHit& hit) {
            return hit.name_index == reference.value2;
          });
          if (!has_own) {
            index = -1;
            for (const NameHit& hit : hits) {
              if (index < 0 || hit.name_index < index) index = hit.name_index;
            }
          }
        }
        // Also reached with -1 when the query text hit none of the names.
        if (index < 0 || index >= feature->OriginalNameCount()) return Failure();
        auto name = feature->OriginalName(static_cast<int>(index));
        const uint32_t type = feature->Type();
        const bool prefix = term.match.has_value() && term.match->kind == kDocTerm &&
                            term.match->payload.doc().is_prefix;
        result.candidates.push_back(
            {TextPiece{std::move(name.first), std::move(name.second), type,
                       IsFeatureTypeInFamily(type, kStreetFamily) ? kStreetSubkind : kPlaceSubkind,
                       reference.flag3, term.match.has_value(), prefix, feature->Fingerprint()}});
        if (IsFeatureTypeInFamily(type, kCountryFamily)) {
          std::string region = feature->Text14();
          // The second non-empty region clears the first, even if both are equal, and later ones
          // keep it empty.
          if (!region.empty() && ++regions_found == 1) {
            result.address_region = std::move(region);
          } else if (!region.empty()) {
            result.address_region.clear();
          }
        }
        break;
      }
      case FieldValue::kSeparator: {
        const auto& separator = std::get<FieldValue::Separator>(term.value.value);
        result.candidates.push_back({SeparatorPiece{separator.text, separator.precedence}});
        break;
      }
      default: {
        const auto& line = std::get<FieldValue::Newline>(term.value.value);
        result.candidates.push_back(
            {LineBreakPiece{line.importance, line.separator_text, line.separator_precedence}});
      }
    }
  }
  return result;
}

std::vector<ResultCandidate> ResultFormatter::FilterCandidates(
    std::vector<ResultCandidate> candidates, bool keep_matched, const std::string& request_region,
    const std::string& address_region) const {
  // The country is dropped only when the address lies in the region of the request; two empty
  // regions count as equal too.
  if (request_region != address_region) return candidates;
  // The predicate holds a pointer to the parameter, so it must not outlive this call.
  CandidateRemovalPredicate remove(&keep_matched);
  std::erase_if(candidates, remove);
  return candidates;
}

// The order of the steps matters, since each one relies on the list the previous one left. An
// empty candidate list gives a single empty line.
StatusOr<std::vector<CandidateLine>> ResultFormatter::ArrangeLines(
    const std::vector<ResultCandidate>& candidates, int32_t max_lines,
    const std::string& request_language) const {
  TermList terms;
  AddressTermBuilder builder(&terms.storage, &terms.sources);
  for (const ResultCandidate& candidate : candidates) builder.Add(candidate);
  for (auto& term : terms.storage) terms.list.push_back(term.get());

  // Empty literals go first, so that the connectors on both sides of one fall into a single group
  // in KeepOneConnector.
  std::erase_if(terms.list, [](const AddressTerm* term) {
    const LiteralTerm* literal = AsLiteral(term);
    return literal != nullptr && literal->text.empty();
  });
  // Comes before KeepOneConnector because a dropped repeat leaves two connectors side by side:
  // "A", separator, "A", separator, "B" becomes "A", separator, separator, "B".
  DropRepeatedPieces(terms.list);
  KeepOneConnector(terms.list);
  // After KeepOneConnector every connector has a literal on each side.
  std::erase_if(terms.list, [](const AddressTerm* term) {
    return term->Kind() == AddressTerm::kSeparator &&
           static_cast<const SeparatorTerm*>(term)->text == kZeroWidthSpace;
  });
  KeepImportantBreaks(terms, max_lines);

  for (size_t i = 0; i < terms.list.size(); ++i) {
    if (terms.list[i]->Kind() != AddressTerm::kSeparator) continue;
    auto* separator = static_cast<SeparatorTerm*>(terms.list[i]);
    const LiteralTerm* before = i > 0 ? AsLiteral(terms.list[i - 1]) : nullptr;
    const LiteralTerm* after = i + 1 < terms.list.size() ? AsLiteral(terms.list[i + 1]) : nullptr;
    if (before == nullptr || after == nullptr) continue;
    if (separator->text == kMinusSign) {
      if (EndsWithIdeograph(before->text)) separator->text.clear();
      continue;
    }
    // Only empty separators are filled in by language; a text from the address stays as it is.
    if (!separator->text.empty()) continue;
    const bool has_before = !before->language.empty();
    const bool has_after = !after->language.empty();
    if (!has_before && !has_after) {
      separator->text = SeparatorFor(request_language);
    } else if (has_before != has_after) {
      // With one language known, it decides for both sides.
      separator->text = SeparatorFor(has_before ? before->language : after->language);
    } else if (std::string own = SeparatorFor(before->language); !own.empty()) {
      separator->text = std::move(own);
    } else if (before->language == after->language || SeparatorFor(after->language).empty()) {
      separator->text.clear();
    } else {
      // Reached when only the language after uses a separator: a piece of script 73 followed by
      // one of a script outside the table gets a blank, not a comma.
      separator->text.assign(1, ' ');
    }
  }

  std::vector<CandidateLine> lines(1);
  for (const AddressTerm* term : terms.list) {
    switch (term->Kind()) {
      case AddressTerm::kLiteral: {
        // The output uses the original text piece; the literal term served only to decide which
        // pieces stay and where.
        auto found = terms.sources.find(static_cast<const LiteralTerm*>(term));
        if (found == terms.sources.end()) return Failure();
        AppendTextPieceToLine(std::get<TextPiece>(found->second.value), &lines);
        break;
      }
      case AddressTerm::kSeparator: {
        const auto* separator = static_cast<const SeparatorTerm*>(term);
        AppendSeparatorToLine(SeparatorPiece{separator->text, separator->precedence}, &lines);
        break;
      }
      default:
        // A remaining break only opens a new line; its separator text is not written.
        lines.emplace_back();
    }
  }
  // The list starts with one line, so a max_lines of 0 or less fails even for an empty address.
  if (static_cast<int64_t>(lines.size()) > max_lines) return Failure();
  return lines;
}

}  // namespace zud
