#!/usr/bin/python3
"""Times networkx's Dijkstra searches on the segment graph of a test road network.

  route_search_peers.py EDGES QUERIES MODE

EDGES is the edge list of a test network (see offline/routing/testing/route_oracle.py), QUERIES
a file of "<from> <to>" segment-name pairs, MODE "bidirectional" (bidirectional_dijkstra) or
"single" (single_source_dijkstra with a target). Prints one line per query: the seconds it took,
the vertices it settled (counted in a second, untimed run whose weight function notes the
vertices whose edges are scanned) and the path cost ("none" when unreachable).
"""

import os
import sys
import time

import networkx

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                '..', 'offline', 'routing', 'testing'))
import route_oracle  # noqa: E402


def run(graph, mode, source, target, weight):
  if mode == 'bidirectional':
    return networkx.bidirectional_dijkstra(graph, source, target, weight=weight)[0]
  return networkx.single_source_dijkstra(graph, source, target, weight=weight)[0]


def main(argv):
  with open(argv[1]) as lines:
    _, graph = route_oracle.load_edges(lines)
  mode = argv[3]
  with open(argv[2]) as lines:
    queries = [line.split() for line in lines if line.strip()]
  for source, target in queries:
    start = time.perf_counter()
    try:
      cost = run(graph, mode, source, target, 'weight')
    except networkx.NetworkXNoPath:
      cost = 'none'
    seconds = time.perf_counter() - start
    settled = set()

    def counting(u, v, data):
      settled.add(u)
      return data['weight']

    try:
      run(graph, mode, source, target, counting)
    except networkx.NetworkXNoPath:
      pass
    print('%.9f %d %s' % (seconds, len(settled), cost))


if __name__ == '__main__':
  main(sys.argv)
