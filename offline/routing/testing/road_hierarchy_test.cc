#include "offline/routing/testing/road_hierarchy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <queue>
#include <random>
#include <utility>
#include <vector>

namespace zud {
namespace roadnet {
namespace {

constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();

// The segment graph of a network: arcs weigh their cost plus the cost of their target, so a
// distance runs from the exit of one segment to the exit of another.
struct WeightedArc {
  int to;
  int64_t weight;
};
using Graph = std::vector<std::vector<WeightedArc>>;

std::vector<int64_t> Distances(const Graph& graph, int source) {
  std::vector<int64_t> distance(graph.size(), kUnreached);
  using Entry = std::pair<int64_t, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  distance[source] = 0;
  queue.push({0, source});
  while (!queue.empty()) {
    const auto [d, x] = queue.top();
    queue.pop();
    if (d > distance[x]) continue;
    for (const WeightedArc& arc : graph[x]) {
      if (d + arc.weight < distance[arc.to]) {
        distance[arc.to] = d + arc.weight;
        queue.push({distance[arc.to], arc.to});
      }
    }
  }
  return distance;
}

struct Hierarchy {
  Graph plain;
  Graph up;    // arcs open to the forward search
  Graph down;  // arcs open to the backward search, reversed
  // The cheapest plain arc or shortcut between two segments, by (from, to).
  std::map<std::pair<int, int>, int64_t> cheapest;
};

Hierarchy Load(const RoadNetwork& network) {
  const size_t n = 2 * network.roads.size();
  std::vector<int64_t> cost(n, 0);
  for (const Segment& s : Segments(network)) cost[s.id] = s.cost;
  Hierarchy h;
  h.plain.resize(n);
  h.up.resize(n);
  h.down.resize(n);
  auto add = [&](int from, int to, int64_t arc_cost, bool plain) {
    const int64_t weight = arc_cost + cost[to];
    if (plain) h.plain[from].push_back({to, weight});
    const int32_t a = network.segment_rank[from], b = network.segment_rank[to];
    const bool core = a >= network.core_rank && b >= network.core_rank;
    if (core || b > a) h.up[from].push_back({to, weight});
    if (core || a > b) h.down[to].push_back({from, weight});
    auto [at, fresh] = h.cheapest.insert({{from, to}, arc_cost});
    if (!fresh) at->second = std::min(at->second, arc_cost);
  };
  for (const Arc& arc : Arcs(network)) add(arc.from_segment, arc.to_segment, arc.cost, true);
  for (const Shortcut& s : network.shortcuts) add(s.chain.front(), s.chain.back(), s.cost, false);
  return h;
}

// Every pair of segments (every source against a sample of targets on larger networks): the
// forward search up the ranks from the source and the backward one from the target meet at
// the plain graph's distance. Shortcuts pass a middle segment below both ends, at the cost of
// the cheapest arcs to and from it.
void CheckHierarchy(const RoadNetwork& network, const HierarchyStats& stats) {
  const Hierarchy h = Load(network);
  const std::vector<Segment> segments = Segments(network);
  std::vector<int64_t> cost(h.plain.size(), 0);
  for (const Segment& s : segments) cost[s.id] = s.cost;
  EXPECT_EQ(stats.shortcuts, static_cast<int64_t>(network.shortcuts.size()));
  for (const Shortcut& s : network.shortcuts) {
    const int from = s.chain.front(), to = s.chain.back(), middle = s.middle_segment;
    ASSERT_GE(middle, 0);
    EXPECT_LT(network.segment_rank[middle], network.segment_rank[from]);
    EXPECT_LT(network.segment_rank[middle], network.segment_rank[to]);
    ASSERT_EQ(h.cheapest.count({from, middle}), 1u);
    ASSERT_EQ(h.cheapest.count({middle, to}), 1u);
    EXPECT_EQ(s.cost, h.cheapest.at({from, middle}) + cost[middle] + h.cheapest.at({middle, to}));
  }
  std::mt19937 random(5);
  for (const Segment& source : segments) {
    const std::vector<int64_t> expected = Distances(h.plain, source.id);
    const std::vector<int64_t> forward = Distances(h.up, source.id);
    for (int k = 0; k < 12; ++k) {
      const int target = segments[random() % segments.size()].id;
      const std::vector<int64_t> backward = Distances(h.down, target);
      int64_t best = kUnreached;
      for (size_t x = 0; x < forward.size(); ++x) {
        if (forward[x] != kUnreached && backward[x] != kUnreached) {
          best = std::min(best, forward[x] + backward[x]);
        }
      }
      ASSERT_EQ(best, expected[target]) << "s" << source.id << " to s" << target;
    }
  }
}

// The orders: by priority (updated at once or lazily) and by nested dissection.
struct Order {
  HierarchyOrder order;
  bool lazy;
};
constexpr Order kOrders[] = {{HierarchyOrder::kPriority, false},
                             {HierarchyOrder::kPriority, true},
                             {HierarchyOrder::kNestedDissection, false}};

HierarchyOptions Options(const Order& order, int core, int threads) {
  HierarchyOptions options;
  options.order = order.order;
  options.lazy_updates = order.lazy;
  options.core_size = core;
  options.threads = threads;
  return options;
}

// A grid with turn costs other than the default and some of its turns restricted.
RoadNetwork RestrictedGrid(int n, uint32_t seed) {
  RoadNetwork network = MakeGrid(n, 2500, seed);
  network.turn_cost = 7;
  network.u_turn_cost = 2;
  const std::vector<Arc> arcs = Arcs(network);
  for (size_t k = 0; k < arcs.size(); k += 5) {
    network.restricted_turns.insert({arcs[k].from_segment, arcs[k].to_segment});
  }
  return network;
}

// Every order, with and without a core, on a grid, on a random network whose roads cross one
// another's bounding boxes, on a grid of zero costs and on one of restricted turns: exact
// distances, the core's size, and ranks that put every contracted segment below the core.
TEST(RoadHierarchyTest, ShortcutsKeepEveryDistance) {
  const struct {
    const char* name;
    RoadNetwork network;
  } networks[] = {
      {"grid", MakeGrid(9, 2500, 3)},
      {"random geometric", MakeRandomGeometric(70, 4, 25000, 8)},
      {"zero costs", MakeZeroCostGrid(9, 5)},
      {"restricted turns and turn costs", RestrictedGrid(9, 6)},
  };
  for (const auto& c : networks) {
    for (const Order& order : kOrders) {
      for (int core : {0, 15}) {
        SCOPED_TRACE(testing::Message() << c.name << ", order " << static_cast<int>(order.order)
                                        << (order.lazy ? " lazy" : "") << ", core " << core);
        RoadNetwork network = c.network;
        const HierarchyStats stats = BuildHierarchy(&network, Options(order, core, 1));
        EXPECT_GT(stats.shortcuts, 0);
        EXPECT_EQ(stats.core, core);
        EXPECT_EQ(stats.segments, static_cast<int64_t>(Segments(c.network).size()));
        for (const Segment& s : Segments(network)) {
          const bool in_core = network.segment_rank[s.id] >= network.core_rank;
          EXPECT_EQ(network.segment_block[s.id] == 0, in_core) << "s" << s.id;
        }
        CheckHierarchy(network, stats);
      }
    }
  }
}

void ExpectSameHierarchy(const RoadNetwork& a, const RoadNetwork& b) {
  EXPECT_EQ(a.segment_rank, b.segment_rank);
  EXPECT_EQ(a.segment_block, b.segment_block);
  ASSERT_EQ(a.shortcuts.size(), b.shortcuts.size());
  for (size_t i = 0; i < a.shortcuts.size(); ++i) {
    EXPECT_EQ(a.shortcuts[i].chain, b.shortcuts[i].chain);
    EXPECT_EQ(a.shortcuts[i].middle_segment, b.shortcuts[i].middle_segment);
    EXPECT_EQ(a.shortcuts[i].cost, b.shortcuts[i].cost);
  }
}

// The threads share the witness searches of a round; the hierarchy is the same.
TEST(RoadHierarchyTest, ThreadsDoNotChangeTheHierarchy) {
  for (const Order& order : kOrders) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(order.order)
                                    << (order.lazy ? " lazy" : ""));
    RoadNetwork one = MakeGrid(14, 2500, 9);
    RoadNetwork three = one;
    BuildHierarchy(&one, Options(order, 0, 1));
    BuildHierarchy(&three, Options(order, 0, 3));
    ExpectSameHierarchy(one, three);
  }
}

// The witness searches' count wraps after 2^32 searches: wherever among the first searches of
// a build it wraps, labels of earlier searches never read as set by a later one, and the
// hierarchy is the one of a fresh count.
TEST(RoadHierarchyTest, WitnessCountWrapChangesNothing) {
  const RoadNetwork grid = MakeGrid(4, 2500, 7);
  for (const Order& order : kOrders) {
    RoadNetwork fresh = grid;
    BuildHierarchy(&fresh, Options(order, 0, 1));
    for (uint32_t before_wrap = 1; before_wrap <= 160; ++before_wrap) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(order.order)
                                      << (order.lazy ? " lazy" : "") << ", wrap after "
                                      << before_wrap << " searches");
      RoadNetwork network = grid;
      HierarchyOptions options = Options(order, 0, 1);
      options.witness_first_round = std::numeric_limits<uint32_t>::max() - before_wrap + 1;
      BuildHierarchy(&network, options);
      ExpectSameHierarchy(network, fresh);
    }
  }
}

// Blocks follow the ranks: block 1 holds the most important contracted segments, and each
// later block at least as many as all blocks before it together (the last about half).
TEST(RoadHierarchyTest, BlocksDoubleFromTheMostImportant) {
  RoadNetwork network = MakeGrid(16, 2500, 4);
  HierarchyOptions options;
  options.levels = 5;
  BuildHierarchy(&network, options);
  std::vector<std::pair<int32_t, int>> by_rank;
  std::vector<int> per_block(options.levels + 1, 0);
  for (const Segment& s : Segments(network)) {
    by_rank.push_back({network.segment_rank[s.id], network.segment_block[s.id]});
    ++per_block[network.segment_block[s.id]];
  }
  std::sort(by_rank.rbegin(), by_rank.rend());
  for (size_t i = 1; i < by_rank.size(); ++i) EXPECT_GE(by_rank[i].second, by_rank[i - 1].second);
  EXPECT_EQ(per_block[0], 0);
  const int total = static_cast<int>(by_rank.size());
  int before = 0;
  for (int block = 1; block <= options.levels; ++block) {
    SCOPED_TRACE(block);
    EXPECT_GT(per_block[block], 0);
    if (block > 1) {
      EXPECT_GE(per_block[block], before);
    }
    before += per_block[block];
  }
  EXPECT_NEAR(per_block[options.levels], total / 2, 1);
  EXPECT_EQ(HierarchyTileOptions(network).slot_count, options.levels + 1);
}

}  // namespace
}  // namespace roadnet
}  // namespace zud
