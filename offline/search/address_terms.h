// The display pieces of a formatted address and the address terms the result formatter works
// on: ResultCandidate (a text piece, a separator or a line break), the AddressTerm interface
// with LiteralTerm, SeparatorTerm and NewLineTerm, and the handlers that turn candidates into
// terms and lay candidates out into lines.
//
// Plain objects used by one thread.
#ifndef ZUD_OFFLINE_SEARCH_ADDRESS_TERMS_H_
#define ZUD_OFFLINE_SEARCH_ADDRESS_TERMS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zud {

struct TextPiece {
  std::string text;
  std::string language;
  uint32_t type = 0;  // a feature type code
  uint32_t subkind = 0;
  bool flag = false;     // from the address data
  bool matched = false;  // a query term is bound to the piece
  bool prefix = false;   // its term matched as a prefix, or it is a house number
  uint64_t feature_id = 0;  // the fingerprint of the feature the piece names, 0 when none
  friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

struct SeparatorPiece {
  std::string text;
  int32_t precedence = 0;
  friend bool operator==(const SeparatorPiece&, const SeparatorPiece&) = default;
};

struct LineBreakPiece {
  int32_t importance = 0;
  std::string separator_text;
  int32_t separator_precedence = 0;
  friend bool operator==(const LineBreakPiece&, const LineBreakPiece&) = default;
};

// One display piece; the alternative's index is its tag (0 text, 1 separator, 2 line break).
struct ResultCandidate {
  enum Tag : uint32_t { kText = 0, kSeparator = 1, kLineBreak = 2 };

  uint32_t tag() const { return static_cast<uint32_t>(value.index()); }

  std::variant<TextPiece, SeparatorPiece, LineBreakPiece> value;
  friend bool operator==(const ResultCandidate&, const ResultCandidate&) = default;
};

using CandidateLine = std::vector<ResultCandidate>;

class AddressTerm {
 public:
  enum Kind : int32_t { kLiteral = 0, kSeparator = 1, kNewLine = 2 };

  virtual ~AddressTerm() = default;
  virtual int32_t Kind() const = 0;
  virtual std::string Text() const = 0;
  virtual std::string DebugString() const = 0;
};

class SeparatorTerm final : public AddressTerm {
 public:
  SeparatorTerm(std::string text, int32_t precedence)
      : text(std::move(text)), precedence(precedence) {}

  int32_t Kind() const override { return kSeparator; }
  std::string Text() const override { return text; }
  // <separator "TEXT" precedence: N>
  std::string DebugString() const override;

  std::string text;
  int32_t precedence;
};

class NewLineTerm final : public AddressTerm {
 public:
  NewLineTerm(SeparatorTerm separator, int32_t importance, bool no_cjk)
      : separator(std::move(separator)), importance(importance), no_cjk(no_cjk) {}

  int32_t Kind() const override { return kNewLine; }
  // Empty: the text of a line break not taken is its separator's.
  std::string Text() const override { return std::string(); }
  // <newline importance: N no_cjk: false separator: <separator ...>>
  std::string DebugString() const override;

  SeparatorTerm separator;  // used when the break is not taken
  int32_t importance;
  bool no_cjk;
};

class LiteralTerm final : public AddressTerm {
 public:
  int32_t Kind() const override { return kLiteral; }
  std::string Text() const override { return text; }
  // <literal "TEXT" feature_id: "ID" language: "LANG">
  std::string DebugString() const override;

  std::string text;
  bool prefix = false;
  bool matched = false;
  bool flag = false;
  std::string annotation;
  std::string feature_id;
  uint32_t subkind = 0;
  uint32_t type = 0;
  std::string language;
  bool selected = false;
};

// The term-building handlers: each candidate appends one term to `terms`; a literal also maps
// to the candidate it came from (a term already mapped keeps its first candidate).
class AddressTermBuilder {
 public:
  using Terms = std::vector<std::unique_ptr<AddressTerm>>;
  using Sources = std::map<const LiteralTerm*, ResultCandidate>;

  // Both must outlive the builder.
  AddressTermBuilder(Terms* terms, Sources* sources) : terms_(terms), sources_(sources) {}

  // Dispatches on the candidate's tag.
  void Add(const ResultCandidate& candidate);

  // A LiteralTerm with the piece's text, flags, kinds and language, an empty annotation and
  // feature id, selected.
  void OnTextPiece(const TextPiece& piece, const ResultCandidate& candidate);
  void OnSeparator(const SeparatorPiece& separator);
  // A NewLineTerm over the break's separator, with no_cjk false.
  void OnLineBreak(const LineBreakPiece& line_break);

 private:
  Terms* const terms_;
  Sources* const sources_;
};

// The line-building handlers: a copy of the text piece or separator goes to the last line of
// `lines`, which must not be empty.
void AppendTextPieceToLine(const TextPiece& piece, std::vector<CandidateLine>* lines);
void AppendSeparatorToLine(const SeparatorPiece& separator, std::vector<CandidateLine>* lines);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_ADDRESS_TERMS_H_
