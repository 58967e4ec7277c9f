/*
 * Turns a length in metres into localized text made of a number, a separator and a unit word. A
 * context holds the unit system, the localizer and the locale's number formatter;
 * FormatTollDistance picks unit and rounding from it and then joins the parts. It changes the
 * fraction digits of the context's formatter although the context is const, so two threads must
 * not format with one context at the same time.
 */
#include "offline/routing/describer/formatting_context.h"

#include <cmath>

#include "offline/routing/describer/no_break_space.h"
#include "offline/routing/describer/message_format.h"
#include "strings/stringprintf.h"

namespace zud {
namespace {

// Message ids of the unit words, looked up through the localizer; they are not conversion factors.
constexpr int32_t kMiles = 1547;
constexpr int32_t kKilometers = 1616;
constexpr int32_t kMeters = 4100;
constexpr int32_t kFeet = 4101;

std::unique_ptr<icu::NumberFormat> DecimalFormatter(const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale chosen = locale;
  if (std::string(locale.getLanguage()) == "ar") {
    chosen.setKeywordValue("numbers", "latn", status);
    // Cleared because ICU calls return without doing their work when they are handed a failed
    // status.
    if (U_FAILURE(status)) status = U_ZERO_ERROR;
  }
  std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(chosen, status));
  if (U_SUCCESS(status) && formatter != nullptr) return formatter;
  status = U_ZERO_ERROR;
  formatter.reset(icu::NumberFormat::createInstance(status));
  if (U_SUCCESS(status) && formatter != nullptr) return formatter;
  return nullptr;
}

}  // namespace

FormattingContext::FormattingContext(int mode, const icu::Locale& locale,
                                     const Localizer* localizer)
    : imperial_(mode == kImperialMode),
      language_(locale.getLanguage()),
      country_(locale.getCountry()),
      localizer_(localizer),
      number_formatter_(DecimalFormatter(locale)) {}

FormattingContext::FormattingContext(const Localizer* localizer) : localizer_(localizer) {}

std::unique_ptr<FormattingContext> NewDescriptionFormattingContext(const Localizer* localizer,
                                                                   int32_t units_mode) {
  // units_mode and the context's modes are numbered differently: units_mode 1 is imperial, while
  // mode 1 is metric, so the value must be translated and not passed on. The localizer is
  // dereferenced here and its pointer kept, so it must be non-null and outlive the context.
  return std::make_unique<FormattingContext>(
      units_mode == 1 ? kImperialMode : kMetricMode,
      icu::Locale(localizer->language(), localizer->region()), localizer);
}

std::string FormatTollDistance(int32_t meters, const FormattingContext& context) {
  // The products are taken in double and stored in single precision: so 950 m gives
  // 0.949999988f, below the double 0.95, and stays in metres.
  const float m = static_cast<float>(meters);
  const float v = static_cast<float>(context.imperial() ? m * 0.0006213711922373339 : m * 0.001);
  const double a = std::fabs(v);
  double value;
  int decimals = 0;
  int32_t unit;
  if (context.imperial()) {
    // 152 m is about 0.0945 mi and comes out as 499 feet; 153 m is about 0.0951 mi and comes out
    // as 0.1 miles.
    if (a < 0.095) {
      value = static_cast<float>(m * 3.2808398950131235);
      unit = kFeet;
    } else {
      value = v;
      decimals = a < 100 ? 1 : 0;
      unit = kMiles;
    }
  } else if (a < 0.95) {
    // In 64 bits: the rounding adds to a count of metres that may be near the int32 limit.
    const int64_t whole = meters;
    if (whole >= 300) {
      // Integer division after adding half a step rounds to the nearest fifty: 324 gives 300, 325
      // gives 350.
      value = static_cast<double>((whole + 25) / 50 * 50);
    } else if (whole >= 100) {
      value = static_cast<double>((whole + 5) / 10 * 10);
    } else {
      value = static_cast<double>(whole);
    }
    unit = kMeters;
  } else {
    value = v;
    decimals = a < 100 ? 1 : 0;
    unit = kKilometers;
  }
  std::string number;
  if (icu::NumberFormat* formatter = context.number_formatter()) {
    // Set on each call, since the formatter keeps the digits of the previous one. Equal minimum
    // and maximum keep the trailing zero, as in 2.0 for 2000 m.
    formatter->setMinimumFractionDigits(decimals);
    formatter->setMaximumFractionDigits(decimals);
    icu::UnicodeString text;
    formatter->format(value, text);
    text.toUTF8String(number);
  } else {
    number = StringPrintf("%f", value);
  }
  // The separator is an HTML entity by default, so the result is markup, and breaks inside the
  // number are written the same way as the one before the unit.
  Quorl::GlobalReplace(&number, NoBreakSpacePattern(), context.separator());
  number += context.separator();
  number += LocalizedMessage(context.localizer(), unit);
  return number;
}

}  // namespace zud
