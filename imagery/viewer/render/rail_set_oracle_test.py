"""Checks RailSet::Collect against networkx's Dijkstra over the same drawn map.

Usage: rail_set_oracle_test.py <rail_set_oracle binary>

The edge lengths are the distances between the photos' earth-centred points on the viewer's
sphere; Collect must gather the 20 photos nearest to the start by path length, nearest first.
"""
import math
import subprocess
import sys

import networkx as nx

EARTH_RADIUS = 6371010.0
MAX_VERTICES = 20


def world(lng, lat, alt):
    lng, lat = math.radians(lng), math.radians(lat)
    r = EARTH_RADIUS + alt
    return (r * math.cos(lat) * math.cos(lng), r * math.cos(lat) * math.sin(lng),
            r * math.sin(lat))


def main():
    run = subprocess.run([sys.argv[1]], capture_output=True, text=True)
    if run.returncode != 0:
        print("oracle program failed (or the rail set is incomplete):", run.stderr)
        return 1
    points, graph, start, collected = {}, nx.Graph(), None, None
    for line in run.stdout.splitlines():
        kind, *rest = line.split()
        if kind == "photo":
            points[rest[0]] = world(*map(float, rest[1:]))
            graph.add_node(rest[0])
        elif kind == "link":
            graph.add_edge(rest[0], rest[1], weight=math.dist(points[rest[0]], points[rest[1]]))
        elif kind == "start":
            start = rest[0]
        elif kind == "collected":
            collected = rest
    lengths = nx.single_source_dijkstra_path_length(graph, start, weight="weight")
    order = sorted(lengths, key=lambda n: lengths[n])
    if len(order) <= MAX_VERTICES:
        print("the map must hold more photos than the rail set takes")
        return 1
    gaps = [lengths[b] - lengths[a] for a, b in zip(order, order[1:MAX_VERTICES + 1])]
    if min(gaps) <= 1e-6:
        print("the map's path lengths are not distinct:", gaps)
        return 1
    expected = order[:MAX_VERTICES]
    if collected != expected:
        print("collected", collected)
        print("expected ", expected)
        return 1
    print("collected the %d nearest of %d photos in path order" % (MAX_VERTICES, len(order)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
