/*
 * Turns the display pieces of a formatted address into address terms, and lays the same kinds of
 * pieces out into lines. The builder picks a handler by the candidate's tag, and each handler
 * appends one term to the borrowed vector, so terms keep the order in which candidates were added.
 * A text piece also enters the borrowed source map under the address of its new term.
 */
#include "offline/search/address_terms.h"

#include <utility>

namespace zud {

std::string SeparatorTerm::DebugString() const {
  return "<separator \"" + text + "\" precedence: " + std::to_string(precedence) + ">";
}

std::string NewLineTerm::DebugString() const {
  return "<newline importance: " + std::to_string(importance) +
         " no_cjk: " + (no_cjk ? "true" : "false") + " separator: " + separator.DebugString() +
         ">";
}

std::string LiteralTerm::DebugString() const {
  return "<literal \"" + text + "\" feature_id: \"" + feature_id + "\" language: \"" + language +
         "\">";
}

void AddressTermBuilder::Add(const ResultCandidate& candidate) {
  switch (candidate.tag()) {
    case ResultCandidate::kText:
      OnTextPiece(std::get<TextPiece>(candidate.value), candidate);
      break;
    case ResultCandidate::kSeparator:
      OnSeparator(std::get<SeparatorPiece>(candidate.value));
      break;
    // Tag 2 lands here, as does a valueless variant, whose index matches neither case; std::get
    // then throws std::bad_variant_access.
    default:
      OnLineBreak(std::get<LineBreakPiece>(candidate.value));
  }
}

void AddressTermBuilder::OnTextPiece(const TextPiece& piece, const ResultCandidate& candidate) {
  // The piece's numeric feature_id is not copied into the term; it remains reachable through the
  // candidate in the source map.
  auto term = std::make_unique<LiteralTerm>();
  term->text = piece.text;
  term->prefix = piece.prefix;
  term->matched = piece.matched;
  term->flag = piece.flag;
  term->subkind = piece.subkind;
  term->type = piece.type;
  term->language = piece.language;
  term->selected = true;
  // The raw pointer must be taken before the move below empties `term`. Moving the unique_ptr does
  // not move the object, so the key stays valid for as long as the vector keeps the term.
  sources_->emplace(term.get(), candidate);
  terms_->push_back(std::move(term));
}

void AddressTermBuilder::OnSeparator(const SeparatorPiece& separator) {
  terms_->push_back(std::make_unique<SeparatorTerm>(separator.text, separator.precedence));
}

void AddressTermBuilder::OnLineBreak(const LineBreakPiece& line_break) {
  terms_->push_back(std::make_unique<NewLineTerm>(
      SeparatorTerm(line_break.separator_text, line_break.separator_precedence),
      line_break.importance, /*no_cjk=*/false));
}

void AppendTextPieceToLine(const TextPiece& piece, std::vector<CandidateLine>* lines) {
  lines->back().push_back(ResultCandidate{piece});
}

void AppendSeparatorToLine(const SeparatorPiece& separator, std::vector<CandidateLine>* lines) {
  lines->back().push_back(ResultCandidate{separator});
}

}  // namespace zud
