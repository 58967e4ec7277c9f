// Distance rules: how the route describer turns the length of a stretch into the rounded figure
// and unit that a step text states ("continue for 300 meters", "in a quarter mile").
//
// A rule serves the distances below its upper bound; a table is an ordered list of rules, and
// the first rule whose bound exceeds the distance gives the figure. The metric, imperial and
// yard tables are built once per process (safe from any thread) and live until it ends. Rules
// never change after construction, so any number of threads may evaluate them at once.
#ifndef ZUD_PROTO_CLIENT_DISTANCE_RULES_H_
#define ZUD_PROTO_CLIENT_DISTANCE_RULES_H_

#include <cstdint>
#include <memory>
#include <vector>

namespace zud {

// The unit code of a distance figure; it selects the wording of the phrase. Codes 0 to 4 are
// counted units (the figure is the count); codes 5 to 9 name their amount in words.
enum class DistancePhraseUnit : int32_t {
  FEET = 0,
  YARDS = 1,
  METERS = 2,
  KILOMETERS = 3,
  MILES = 4,
  ONE_AND_A_HALF_KILOMETERS = 5,
  QUARTER_MILE = 6,
  HALF_MILE = 7,
  THREE_QUARTERS_MILE = 8,
  ONE_AND_A_HALF_MILES = 9,
};

class DistanceRule {
 public:
  explicit DistanceRule(float upper_bound) : upper_bound_(upper_bound) {}
  virtual ~DistanceRule() = default;

  // Writes the figure for `meters` into `value` and `unit_code` and returns the unit code.
  virtual DistancePhraseUnit Evaluate(float meters, double* value,
                                      DistancePhraseUnit* unit_code) const = 0;

  // In meters; the rule serves distances strictly below it.
  float upper_bound() const { return upper_bound_; }

 private:
  float upper_bound_;
};

// The same figure whatever the distance, such as 300 METERS or 0.25 QUARTER_MILE.
class FixedDistanceRule : public DistanceRule {
 public:
  FixedDistanceRule(float upper_bound, double fixed_value, DistancePhraseUnit unit_code)
      : DistanceRule(upper_bound), fixed_value_(fixed_value), unit_code_(unit_code) {}

  DistancePhraseUnit Evaluate(float meters, double* value,
                              DistancePhraseUnit* unit_code) const override;

 private:
  double fixed_value_;
  DistancePhraseUnit unit_code_;
};

// The distance counted in whole units: meters / unit_length in single precision, rounded to the
// nearest whole number with halves away from zero (2.5 gives 3).
class RoundedDistanceRule : public DistanceRule {
 public:
  RoundedDistanceRule(float upper_bound, float unit_length, DistancePhraseUnit unit_code)
      : DistanceRule(upper_bound), unit_length_(unit_length), unit_code_(unit_code) {}

  DistancePhraseUnit Evaluate(float meters, double* value,
                              DistancePhraseUnit* unit_code) const override;

 private:
  float unit_length_;
  DistancePhraseUnit unit_code_;
};

// An ordered list of rules; owns them.
using DistanceRuleTable = std::vector<std::unique_ptr<const DistanceRule>>;

// The tables, built on first use.
const DistanceRuleTable& MetricDistanceRules();
const DistanceRuleTable& ImperialDistanceRules();
// Yards below 370 yards, then the mile rules of the imperial table. No distance-units value
// selects it.
const DistanceRuleTable& YardDistanceRules();

struct DistanceFigure {
  double value;
  DistancePhraseUnit unit;
};

// The figure of `meters` from `table`: the first rule whose bound exceeds the distance (a
// distance equal to a bound falls to the next rule); with no such rule, meters * 0.001 in single
// precision as KILOMETERS.
DistanceFigure EvaluateDistanceRules(const DistanceRuleTable& table, float meters);

// The describer's choice: the imperial table for distance units 1, the metric table for every
// other value; the length is first rounded to whole meters with halves to even.
DistanceFigure ChooseDistanceFigure(double length_meters, int distance_units);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_DISTANCE_RULES_H_
