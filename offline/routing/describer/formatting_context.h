// FormattingContext: how a response formats numbers with units: the unit system, the
// separator between number and unit, the localizer of the unit words and the locale's ICU
// decimal number formatter. Built per route part (and for the step cues); used on one thread.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_FORMATTING_CONTEXT_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_FORMATTING_CONTEXT_H_

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <cstdint>
#include <memory>
#include <string>

#include "offline/routing/describer/localizer.h"

namespace zud {

// Modes of a context: metric or imperial units.
constexpr int kMetricMode = 1;
constexpr int kImperialMode = 2;

class FormattingContext {
 public:
  // Imperial exactly for kImperialMode. The formatter is the decimal one of `locale` (with
  // Latin digits for "ar"), else of ICU's default locale, else none.
  FormattingContext(int mode, const icu::Locale& locale, const Localizer* localizer);
  // Metric, no number formatter: numbers are written with "%f".
  explicit FormattingContext(const Localizer* localizer);

  bool imperial() const { return imperial_; }
  bool full_unit_words() const { return full_unit_words_; }
  const std::string& separator() const { return separator_; }
  const std::string& language() const { return language_; }
  const std::string& country() const { return country_; }
  const Localizer* localizer() const { return localizer_; }
  // May be null.
  icu::NumberFormat* number_formatter() const { return number_formatter_.get(); }

 private:
  bool imperial_ = false;
  bool full_unit_words_ = false;
  std::string separator_ = "&#160;";
  std::string language_;
  std::string country_;
  const Localizer* localizer_;
  std::unique_ptr<icu::NumberFormat> number_formatter_;
};

// The context a route part's description formats with: imperial for `units_mode` 1, metric for
// any other, in the language and region `localizer` is set to. Not null.
std::unique_ptr<FormattingContext> NewDescriptionFormattingContext(const Localizer* localizer,
                                                                   int32_t units_mode);

// The distance text of a toll-zone notice for `meters` (at least 1): feet below 0.095 mi,
// miles with one decimal below 100; metres below 0.95 km (to tens from 100 m, to fifties from
// 300 m), kilometres with one decimal below 100. Computed in single precision.
std::string FormatTollDistance(int32_t meters, const FormattingContext& context);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_FORMATTING_CONTEXT_H_
