/*
 * Fills the small parts of a directions response from plain values, writing into messages and
 * lists that the caller owns. Route notices take the longest way: they are collected without
 * repeated texts, then merged and put in display order, and only then copied into the summary,
 * since the copying step keeps the order it finds. Step notices are written one at a time, with
 * their type looked up in a table. The trip token is serialized in layers, so that a reader can
 * learn the version before it parses the payload.
 */
#include "offline/routing/describer/response_fields.h"

#include <cmath>
#include <utility>

#include "proto/routing/trip_update_token.pb.h"

namespace zud {
namespace {

using lumo_velkin::directions::Notice;
using lumo_velkin::directions::RenderableComponent;

constexpr int32_t kComponentTextBox = 2;
constexpr int32_t kNoticeImportant = 1;
constexpr int32_t kTokenVersion = 3;

// The notice type of step note types 0 to 15.
constexpr uint32_t kStepNoteNoticeTypes[16] = {1, 2, 3, 9, 17, 17, 21, 22,
                                               4, 0, 0, 5, 0, 7, 6, 8};

// Route notice kinds 1 to 10: the class that decides whether kinds are compared by rank or by
// order value, and the kinds by display rank.
constexpr int kNoticeClass[10] = {3, 2, 3, 3, 1, 1, 1, 4, 3, 3};
constexpr int32_t kNoticeRank[10] = {5, 6, 7, 9, 10, 8, 2, 3, 4, 1};

constexpr int32_t kNoticeSeasonalClosure = 4;

// Kinds outside 1 to 10 get class 0, which no listed kind has, so against a listed kind they are
// compared by rank and come last with rank 10.
int NoticeClass(int32_t kind) { return kind >= 1 && kind <= 10 ? kNoticeClass[kind - 1] : 0; }

int NoticeRank(int32_t kind) {
  for (int i = 0; i < 10; ++i) {
    if (kNoticeRank[i] == kind) return i;
  }
  return 10;
}

// Not transitive: take kind 9 with value 5, kind 2, and kind 3 with value 1. Ranks 3, 6 and 7 put
// 9 before 2 and 2 before 3, but 3 and 9 share class 3 and compare by value, which puts 3 before
// 9.
bool NoticeBefore(const RouteNotice& a, const RouteNotice& b) {
  if (NoticeClass(a.kind) != NoticeClass(b.kind)) return NoticeRank(a.kind) < NoticeRank(b.kind);
  return a.value < b.value;
}

}  // namespace

void SetSummaryDistanceAndDuration(const StepTotals& totals, int32_t units,
                                   lumo_velkin::directions::Summary* summary) {
  lumo_velkin::directions::Distance* distance = summary->mutable_distance();
  // lrint rounds halves to even in the default rounding mode, so 1234.5 becomes 1234 and 1235.5
  // becomes 1236.
  distance->set_value(static_cast<int32_t>(std::lrint(totals.distance)));
  distance->set_units(static_cast<lumo_velkin::directions::Distance::Units>(units));
  summary->mutable_duration()->set_value(static_cast<int32_t>(std::lrint(totals.duration)));
}

void AddTextComponent(const std::string& text, lumo_velkin::directions::Step* step) {
  RenderableComponent* component = step->mutable_summary()->add_components();
  component->set_kind(static_cast<RenderableComponent::Kind>(kComponentTextBox));
  component->mutable_component_text_box()->set_text(text);
}

uint32_t StepNoteNoticeType(uint32_t note_type) {
  return note_type < 16 ? kStepNoteNoticeTypes[note_type] : 0;
}

void AddStepNotice(const StepNote& note, lumo_velkin::directions::Step* step) {
  Notice* notice = step->mutable_summary()->add_notices();
  // A copy, because the markup is stripped in place and the note is const.
  std::string text = note.text;
  StripMarkupToPlainText(&text);
  notice->set_text(text);
  notice->set_notice_type(static_cast<Notice::NoticeType>(StepNoteNoticeType(note.type)));
  if (note.important) notice->set_field_1(static_cast<Notice::Field1>(kNoticeImportant));
  if (note.value == kTurnSideLeft || note.value == kTurnSideRight) {
    notice->set_field_16(static_cast<Notice::Field16>(note.value));
  }
}

void AddRouteNoticeUnique(std::vector<RouteNotice>* notices, const std::string& text,
                          int32_t kind, int32_t order) {
  // The first notice with a text wins; a later one is dropped together with its kind and order
  // value, even when these differ.
  for (const RouteNotice& notice : *notices) {
    if (notice.text == text) return;
  }
  notices->push_back(RouteNotice{kind, order, text});
}

void MergeAndOrderRouteNotices(const Localizer* localizer, std::vector<RouteNotice>* notices) {
  for (size_t i = 0; i < notices->size(); ++i) {
    RouteNotice& a = (*notices)[i];
    for (size_t j = i + 1; j < notices->size();) {
      const int32_t kind = (*notices)[j].kind;
      // The earlier notice survives with its place, kind and order value; only its text is
      // replaced.
      if (kind == a.kind && (kind == kNoticeCountries || kind == kNoticeSeasonalClosure)) {
        a.text = kind == kNoticeCountries
                     ? localizer->GetMessage(kMessageNoticeMultipleCountries)
                     : localizer->GetMessage(kMessageNoticeSeasonalClosures);
        // The next notice moves into position j, so j stays as it is. Erasing behind `a` leaves
        // that reference valid.
        notices->erase(notices->begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  // The comparison mixes ranks and order values, so it need not be a strict weak order; an
  // insertion sort is stable and well defined for any comparison.
  for (size_t i = 1; i < notices->size(); ++i) {
    for (size_t j = i; j > 0 && NoticeBefore((*notices)[j], (*notices)[j - 1]); --j) {
      std::swap((*notices)[j], (*notices)[j - 1]);
    }
  }
}

uint32_t RouteNoticeType(int32_t kind) {
  static constexpr uint32_t kTypes[7] = {16, 15, 4, 18, 19, 2, 17};
  return kind >= 2 && kind <= 8 ? kTypes[kind - 2] : 0;
}

void AddRouteNotices(const std::vector<RouteNotice>& notices,
                     lumo_velkin::directions::Summary* summary) {
  for (const RouteNotice& route_notice : notices) {
    Notice* notice = summary->add_notices();
    notice->set_text(route_notice.text);
    notice->set_field_1(static_cast<Notice::Field1>(kNoticeImportant));
    // Kind 1 leaves the type unset, while another kind without a type, such as 9, gets an explicit
    // 0.
    if (route_notice.kind != 1) {
      notice->set_notice_type(static_cast<Notice::NoticeType>(RouteNoticeType(route_notice.kind)));
    }
  }
}

std::string EncodeTripUpdateToken(const corvid::TripRequeryToken::Version3& token) {
  corvid::EncodedTripRequeryToken encoded;
  encoded.set_payload(token.SerializeAsString());
  encoded.set_version(kTokenVersion);
  lumo_directions::TripUpdateToken update;
  update.set_requery_token(encoded.SerializeAsString());
  return update.SerializeAsString();
}

}  // namespace zud
