/*
 * Turns a length in meters into the figure and unit of a distance phrase. Each table is a list of
 * rules in ascending order of upper bound, and EvaluateDistanceRules uses the first rule whose
 * bound lies above the length. A fixed rule gives a constant figure, a rounded rule counts whole
 * units. The tables are built on first use and then shared, and ChooseDistanceFigure picks one and
 * rounds the length before the lookup.
 */
#include "proto/client/distance_rules.h"

#include <cmath>
#include <limits>

namespace zud {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr double kMetersPerFoot = 0.3048;
constexpr double kMetersPerYard = 0.9144;
constexpr double kMetersPerMile = 1609.344;

// Bounds written in feet, yards or miles become meters through double precision from the
// single-precision figure, stored as a float.
float Converted(float figure, double meters_per_unit) {
  return static_cast<float>(static_cast<double>(figure) * meters_per_unit);
}

// Rules must be added in ascending order of bound, since the lookup stops at the first match.
void AddFixed(DistanceRuleTable* table, float bound, double value, DistancePhraseUnit unit) {
  table->push_back(std::make_unique<FixedDistanceRule>(bound, value, unit));
}

void AddRounded(DistanceRuleTable* table, float bound, float unit_length,
                DistancePhraseUnit unit) {
  table->push_back(std::make_unique<RoundedDistanceRule>(bound, unit_length, unit));
}

// The six rules from a quarter mile on, shared by the imperial and the yard tables.
void AddMileRules(DistanceRuleTable* table) {
  const float mile = static_cast<float>(kMetersPerMile);
  AddFixed(table, Converted(0.45f, kMetersPerMile), 0.25, DistancePhraseUnit::QUARTER_MILE);
  AddFixed(table, Converted(0.7f, kMetersPerMile), 0.5, DistancePhraseUnit::HALF_MILE);
  AddFixed(table, Converted(0.95f, kMetersPerMile), 0.75,
           DistancePhraseUnit::THREE_QUARTERS_MILE);
  // The bound is 1.3 miles in meters. Lengths from 0.95 to 1.3 miles round to 1, and the next rule
  // takes those up to 1.8 miles before the last rule starts rounding at 2.
  AddRounded(table, 2092.1472f, mile, DistancePhraseUnit::MILES);
  AddFixed(table, Converted(1.8f, kMetersPerMile), 1.5, DistancePhraseUnit::ONE_AND_A_HALF_MILES);
  AddRounded(table, kInfinity, mile, DistancePhraseUnit::MILES);
}

DistanceRuleTable* BuildMetric() {
  auto* table = new DistanceRuleTable;
  const float bounds[] = {95, 145, 190, 280, 370, 460, 550, 750, 950};
  const double values[] = {50, 100, 150, 200, 300, 400, 500, 600, 800};
  // The count must match the length of both arrays.
  for (int i = 0; i < 9; ++i) AddFixed(table, bounds[i], values[i], DistancePhraseUnit::METERS);
  AddRounded(table, 1300, 1000, DistancePhraseUnit::KILOMETERS);
  AddFixed(table, 1850, 1.5, DistancePhraseUnit::ONE_AND_A_HALF_KILOMETERS);
  // The infinite bound catches every remaining finite length: 2500 meters gives 2.5, which
  // std::round takes away from zero to 3.
  AddRounded(table, kInfinity, 1000, DistancePhraseUnit::KILOMETERS);
  return table;
}

DistanceRuleTable* BuildImperial() {
  auto* table = new DistanceRuleTable;
  // 740 feet, not 750 as in the metric table.
  const float feet[] = {95, 145, 190, 280, 370, 460, 550, 740, 950, 1300};
  const double values[] = {50, 100, 150, 200, 300, 400, 500, 600, 800, 1000};
  for (int i = 0; i < 10; ++i) {
    // 95 feet becomes 28.956 meters, so a length of 20 meters yields 50 feet.
    AddFixed(table, Converted(feet[i], kMetersPerFoot), values[i], DistancePhraseUnit::FEET);
  }
  AddMileRules(table);
  return table;
}

DistanceRuleTable* BuildYards() {
  auto* table = new DistanceRuleTable;
  const float yards[] = {95, 145, 190, 280, 370};
  const double values[] = {50, 100, 150, 200, 300};
  for (int i = 0; i < 5; ++i) {
    AddFixed(table, Converted(yards[i], kMetersPerYard), values[i], DistancePhraseUnit::YARDS);
  }
  AddMileRules(table);
  return table;
}

}  // namespace

// The length plays no part here; it only decided that this rule was chosen.
DistancePhraseUnit FixedDistanceRule::Evaluate(float meters, double* value,
                                               DistancePhraseUnit* unit_code) const {
  *value = fixed_value_;
  *unit_code = unit_code_;
  return unit_code_;
}

DistancePhraseUnit RoundedDistanceRule::Evaluate(float meters, double* value,
                                                 DistancePhraseUnit* unit_code) const {
  *value = static_cast<double>(std::round(meters / unit_length_));
  *unit_code = unit_code_;
  return unit_code_;
}

const DistanceRuleTable& MetricDistanceRules() {
  // Initialized once, even with concurrent first calls, and never deleted, so returned references
  // stay valid until the process ends.
  static const DistanceRuleTable* const table = BuildMetric();
  return *table;
}

const DistanceRuleTable& ImperialDistanceRules() {
  static const DistanceRuleTable* const table = BuildImperial();
  return *table;
}

const DistanceRuleTable& YardDistanceRules() {
  static const DistanceRuleTable* const table = BuildYards();
  return *table;
}

DistanceFigure EvaluateDistanceRules(const DistanceRuleTable& table, float meters) {
  for (const auto& rule : table) {
    // The bound is exclusive: in the metric table 94 meters gives 50, but exactly 95 gives 100.
    if (rule->upper_bound() > meters) {
      DistanceFigure figure;
      rule->Evaluate(meters, &figure.value, &figure.unit);
      return figure;
    }
  }
  // Reached when no bound exceeds the length, as with an infinite or NaN length, or an empty
  // table. The kilometers are not rounded here.
  return DistanceFigure{static_cast<double>(meters * 0.001f), DistancePhraseUnit::KILOMETERS};
}

DistanceFigure ChooseDistanceFigure(double length_meters, int distance_units) {
  const DistanceRuleTable& table =
      distance_units == 1 ? ImperialDistanceRules() : MetricDistanceRules();
  // nearbyint rounds halves to even in the default rounding mode.
  return EvaluateDistanceRules(table, static_cast<float>(std::nearbyint(length_meters)));
}

}  // namespace zud
