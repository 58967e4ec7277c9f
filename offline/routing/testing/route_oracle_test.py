#!/usr/bin/python3
"""Checks the route oracle against costs worked out by hand on a small drawn map.

    A ----- B ----- C        every road costs 10 each way
             \\     /         a turn costs 1, a U-turn 30
              \\   /
                D
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import route_oracle  # noqa: E402

PLACES = {'A': (0, 0), 'B': (0, 100), 'C': (0, 200), 'D': (-80, 150)}
ROADS = ['AB', 'BC', 'BD', 'CD']


def edge_list(one_way=(), restricted=()):
  """The edge list of the map: one_way roads keep only their drawn direction; restricted
  turns ("DB>BA") get no arc."""
  segments = []
  for road in ROADS:
    segments.append(road)
    if road not in one_way:
      segments.append(road[::-1])
  lines = []
  for s in segments:
    points = ' '.join('%d,%d' % PLACES[p] for p in s)
    lines.append('segment %s 10 %s' % (s, points))
  for s in segments:
    for t in segments:
      if s[1] != t[0] or '%s>%s' % (s, t) in restricted:
        continue
      lines.append('arc %s %s %d' % (s, t, 30 if t == s[::-1] else 1))
  return lines


def cost(lines, sources, targets):
  segments, graph = route_oracle.load_edges(lines)
  return route_oracle.route_cost(segments, graph, route_oracle.parse_points(sources),
                                 route_oracle.parse_points(targets))


class RouteOracleTest(unittest.TestCase):

  def test_hand_drawn_map(self):
    cases = [
        # (name, edge list, sources, targets, cost, unique route or None)
        ('straight on, one turn', edge_list(), 'DC:0', 'BA:0.5', 27, ['DC', 'CB', 'BA']),
        ('one-way detour', edge_list(one_way=['BC']), 'DC:0', 'BA:0.5', 67,
         ['DC', 'CD', 'DB', 'BA']),
        ('unrestricted turn', edge_list(), 'DB:0', 'BA:0.5', 16, ['DB', 'BA']),
        ('restricted turn', edge_list(restricted=['DB>BA']), 'DB:0', 'BA:0.5', 67,
         ['DB', 'BC', 'CB', 'BA']),
        ('same segment both ways', edge_list(), 'AB:0.5', 'BA:0.5', 40, ['AB', 'BA']),
        ('same segment ahead', edge_list(), 'AB:0.2', 'AB:0.7', 5, ['AB']),
        ('same segment behind', edge_list(), 'AB:0.7', 'AB:0.2', 75, ['AB', 'BA', 'AB']),
        ('parts round half to even', edge_list(), 'AB:0.25', 'AB:0.75', 6, ['AB']),
        ('best of the candidates', edge_list(), 'AB:0.5,BA:0.5', 'BA:1', 5, ['BA']),
        ('one-way loop back', edge_list(one_way=['BC', 'CD']), 'BC:0.5', 'AB:0.5', 73,
         ['BC', 'CD', 'DB', 'BA', 'AB']),
        ('every turn out restricted', edge_list(restricted=['BC>CB', 'BC>CD']), 'BC:0.5',
         'AB:0.5', None, None),
    ]
    for name, lines, sources, targets, expected, route in cases:
      with self.subTest(name):
        got, routes = cost(lines, sources, targets)
        self.assertEqual(got, expected)
        if route is not None:
          self.assertEqual(routes, [route])

  def test_best_routes_of_cost_0(self):
    # A chain of 12 diamonds whose roads and turns all cost 0: 4096 best routes, of which the
    # oracle lists two, enough to tell that the best route is not unique.
    lines = ['segment s 0', 'segment t 0']
    ends = ['s']
    for k in range(12):
      for side in 'ab':
        lines.append('segment %s%d 0' % (side, k))
        lines += ['arc %s %s%d 0' % (end, side, k) for end in ends]
      ends = ['a%d' % k, 'b%d' % k]
    lines += ['arc %s t 0' % end for end in ends]
    got, routes = cost(lines, 's:0', 't:1')
    self.assertEqual(got, 0)
    self.assertEqual(len(routes), 2)
    self.assertNotEqual(routes[0], routes[1])
    # One simple best route, but a turn of cost 0 onto a road of cost 0 and back gives a second
    # route of the same cost.
    lines = ['segment a 1', 'segment b 0', 'segment c 0', 'segment d 1', 'arc a b 0', 'arc b c 0',
             'arc c b 0', 'arc b d 0']
    self.assertEqual(cost(lines, 'a:0', 'd:1'), (2, [['a', 'b', 'd'], ['a', 'b', 'c', 'b', 'd']]))

  def test_nearest_segments(self):
    segments, _ = route_oracle.load_edges(edge_list())
    # Just north of the middle of A-B: its two directions first.
    self.assertEqual(sorted(route_oracle.nearest(segments, 3, 50, 2)), ['AB', 'BA'])
    self.assertEqual(sorted(route_oracle.nearest(segments, -70, 170, 2)), ['CD', 'DC'])


if __name__ == '__main__':
  unittest.main()
