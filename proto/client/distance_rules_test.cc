/*
 * Checks the figures that the three distance tables give on both sides of their bounds, and what a
 * lone rule returns when it is evaluated outside a table. The bound cases go through
 * ChooseDistanceFigure, which rounds to whole meters before the lookup, so nearly all their
 * lengths are whole numbers. The yard table and an empty table go straight to
 * EvaluateDistanceRules with an unrounded float. The process-wide tables are read but not changed,
 * so the tests can run in any order.
 */
#include "proto/client/distance_rules.h"

#include <cmath>

#include "gtest/gtest.h"

namespace zud {
namespace {

using U = DistancePhraseUnit;

struct FigureCase {
  double meters;
  int units;
  double value;
  U unit;
};

// The bounds are exclusive: a distance equal to a bound falls to the next rule.
TEST(DistanceRulesTest, MetricFiguresAtTheBounds) {
  const FigureCase cases[] = {
      {0, 0, 50, U::METERS},       {94, 0, 50, U::METERS},
      {94.5, 0, 50, U::METERS},    // rounds to 94 (halves to even)
      {95, 0, 100, U::METERS},     {95.5, 0, 100, U::METERS},
      {749, 0, 600, U::METERS},    {750, 0, 800, U::METERS},
      {949, 0, 800, U::METERS},    {950, 0, 1, U::KILOMETERS},
      {1299, 0, 1, U::KILOMETERS}, {1300, 0, 1.5, U::ONE_AND_A_HALF_KILOMETERS},
      {1849, 0, 1.5, U::ONE_AND_A_HALF_KILOMETERS},
      {1850, 0, 2, U::KILOMETERS}, {2500, 0, 3, U::KILOMETERS},  // halves away from zero
      {4500, 0, 5, U::KILOMETERS}, {123456, 0, 123, U::KILOMETERS},
      // Every units value other than 1 takes the metric table.
      {2500, 2, 3, U::KILOMETERS}, {2500, 3, 3, U::KILOMETERS}, {94, -1, 50, U::METERS},
  };
  // Both fields are compared exactly, because a right number with a wrong unit would still give a
  // wrong phrase: 1 KILOMETERS and 1 MILES share the value 1.
  for (const FigureCase& c : cases) {
    DistanceFigure figure = ChooseDistanceFigure(c.meters, c.units);
    EXPECT_EQ(figure.value, c.value) << c.meters << " m, units " << c.units;
    EXPECT_EQ(figure.unit, c.unit) << c.meters << " m, units " << c.units;
  }
}

TEST(DistanceRulesTest, ImperialFiguresAtTheConvertedBounds) {
  const FigureCase cases[] = {
      {28, 1, 50, U::FEET},  // the 95-foot bound is 28.956 m
      {29, 1, 100, U::FEET},
      {225, 1, 600, U::FEET},  // 740 feet is 225.552 m
      {226, 1, 800, U::FEET},
      {396, 1, 1000, U::FEET},  // 1300 feet is 396.24 m
      {397, 1, 0.25, U::QUARTER_MILE},
      {724, 1, 0.25, U::QUARTER_MILE},  // 0.45 mile is 724.2 m
      {725, 1, 0.5, U::HALF_MILE},
      {1528, 1, 0.75, U::THREE_QUARTERS_MILE},
      {1529, 1, 1, U::MILES},
      {2092, 1, 1, U::MILES},
      {2093, 1, 1.5, U::ONE_AND_A_HALF_MILES},
      {2896, 1, 1.5, U::ONE_AND_A_HALF_MILES},
      {2897, 1, 2, U::MILES},
      {4024, 1, 3, U::MILES},
  };
  // The last case sits just past a rounding step: 4024 / 1609.344 is about 2.5004 miles, which
  // rounds to 3.
  for (const FigureCase& c : cases) {
    DistanceFigure figure = ChooseDistanceFigure(c.meters, c.units);
    EXPECT_EQ(figure.value, c.value) << c.meters << " m";
    EXPECT_EQ(figure.unit, c.unit) << c.meters << " m";
  }
}

TEST(DistanceRulesTest, TablesHoldTheirRulesInOrder) {
  EXPECT_EQ(MetricDistanceRules().size(), 12u);
  EXPECT_EQ(ImperialDistanceRules().size(), 16u);
  EXPECT_EQ(YardDistanceRules().size(), 11u);
  EXPECT_FLOAT_EQ(ImperialDistanceRules()[0]->upper_bound(), 28.956f);
  // Index 4 is the last rule that counts yards: 370 yards * 0.9144 is 338.328 m.
  EXPECT_FLOAT_EQ(YardDistanceRules()[4]->upper_bound(), 338.328f);
  for (const DistanceRuleTable* table :
       {&MetricDistanceRules(), &ImperialDistanceRules(), &YardDistanceRules()}) {
    for (size_t i = 1; i < table->size(); ++i) {
      // The lookup takes the first bound above the distance, so a rule whose bound did not exceed
      // its predecessor's could not be reached.
      EXPECT_LT((*table)[i - 1]->upper_bound(), (*table)[i]->upper_bound()) << i;
    }
    EXPECT_TRUE(std::isinf(table->back()->upper_bound()));
  }
}

TEST(DistanceRulesTest, YardTableCountsYardsThenMiles) {
  DistanceFigure figure = EvaluateDistanceRules(YardDistanceRules(), 86.0f);
  EXPECT_EQ(figure.value, 50);
  EXPECT_EQ(figure.unit, U::YARDS);
  // ChooseDistanceFigure would round 338.5 to 338, below the 338.328 bound; the direct call keeps
  // the fraction and so passes it.
  figure = EvaluateDistanceRules(YardDistanceRules(), 338.5f);
  EXPECT_EQ(figure.value, 0.25);
  EXPECT_EQ(figure.unit, U::QUARTER_MILE);
}

TEST(DistanceRulesTest, EvaluateReturnsTheUnitItWrites) {
  RoundedDistanceRule rounded(1e9f, 1000, U::KILOMETERS);
  double value = 0;
  U unit = U::FEET;
  EXPECT_EQ(rounded.Evaluate(-2500, &value, &unit), U::KILOMETERS);
  EXPECT_EQ(value, -3);  // halves away from zero on both sides
  EXPECT_EQ(unit, U::KILOMETERS);
  FixedDistanceRule fixed(10, 0.75, U::THREE_QUARTERS_MILE);
  // The distance is far above the rule's bound of 10 and the figure still comes back: the table
  // lookup applies the bound, not Evaluate.
  EXPECT_EQ(fixed.Evaluate(1e6f, &value, &unit), U::THREE_QUARTERS_MILE);
  EXPECT_EQ(value, 0.75);
}

TEST(DistanceRulesTest, EmptyTableFallsBackToKilometers) {
  DistanceRuleTable empty;
  DistanceFigure figure = EvaluateDistanceRules(empty, 1234);
  // The product is formed in float and then widened, as the fallback does; the double 1.234 would
  // not compare equal.
  EXPECT_EQ(figure.value, static_cast<double>(1234 * 0.001f));
  EXPECT_EQ(figure.unit, U::KILOMETERS);
}

}  // namespace
}  // namespace zud
