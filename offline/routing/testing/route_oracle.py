#!/usr/bin/python3
"""Route cost oracle over the plain edge list of a test road network.

The edge list is text, one record per line ('#' starts a comment):

  segment <id> <cost> [<lat>,<lng> ...]   a directed road segment, its cost in the road
                                          graph's units and its polyline in 1e-5 degree
  arc <from> <to> <cost>                  a turn from the end of one segment onto another

The segment graph has one node per segment and an edge s -> t of weight arc cost + cost of t.
A point on a segment is "<id>:<fraction>" (0 at its start, 1 at its end); the part of the
segment's cost before the point is round-half-even(fraction * cost). The cost from a source
point on s to a destination point on d is

  (c_s - part_s) + (arc and intermediate segment costs) + part_d

or part_d - part_s on one segment when the destination is not behind the source; with several
candidate points per side the least cost wins.

Commands:
  route_oracle.py cost EDGES SRC[,SRC...] DST[,DST...]   prints the cost (or "none") and, when
                                                          the best route is unique, its segments
  route_oracle.py costs EDGES QUERIES                     for each line "SRC DST" of the file
                                                          QUERIES, two lines: the cost (or
                                                          "none") and the unique best route
                                                          (empty when not unique)
  route_oracle.py nearest EDGES LAT LNG [K]               prints the K segments nearest the point
                                                          (1e-5 degree), by brute force
Runs with Debian's /usr/bin/python3 and python3-networkx.
"""

import math
import sys

import networkx


def load_edges(lines):
  """Returns (segments, graph): segments maps id -> (cost, [(lat, lng), ...])."""
  segments = {}
  arcs = []
  shortcuts = []
  for raw in lines:
    line = raw.split('#', 1)[0].split()
    if not line:
      continue
    if line[0] == 'segment':
      points = [tuple(int(v) for v in p.split(',')) for p in line[3:]]
      segments[line[1]] = (int(line[2]), points)
    elif line[0] == 'arc':
      arcs.append((line[1], line[2], int(line[3])))
    elif line[0] == 'shortcut':
      shortcuts.append((line[1], line[2], int(line[3]), line[4:]))
    else:
      raise ValueError('unknown record: ' + raw)
  graph = networkx.DiGraph()
  graph.add_nodes_from(segments)
  for source, target, cost in arcs:
    weight = cost + segments[target][0]
    # Parallel arcs between the same segments: the cheaper one counts.
    if not graph.has_edge(source, target) or graph[source][target]['weight'] > weight:
      graph.add_edge(source, target, weight=weight)
  # A shortcut stands for its chain: it must be a path of the plain graph of the same cost.
  # The search does not take shortcuts; they only must not be cheaper than their chain.
  for source, target, cost, chain in shortcuts:
    if chain[0] != source or chain[-1] != target or len(chain) < 2:
      raise ValueError('shortcut chain does not join its ends: ' + source + ' ' + target)
    total = 0
    for a, b in zip(chain, chain[1:]):
      if not graph.has_edge(a, b):
        raise ValueError('shortcut chain leaves the graph: ' + a + ' ' + b)
      total += graph[a][b]['weight']
    if total - segments[target][0] != cost:
      raise ValueError('shortcut cost %d differs from its chain cost %d' %
                       (cost, total - segments[target][0]))
  return segments, graph


def part(fraction, cost):
  """round-half-even(fraction * cost), as the engine's lrint does."""
  return round(fraction * cost)


def parse_points(text):
  points = []
  for item in text.split(','):
    segment, fraction = item.split(':')
    points.append((segment, float(fraction)))
  return points


def two_paths(graph, first, target, prefix):
  """Up to two distinct cheapest paths from first to target, each after prefix. Stretches of
  cost 0 give very many paths of one cost, and networkx yields a path again when a loop of
  cost 0 leads back to first: two distinct ones tell that the best route is not unique."""
  paths = []
  for path in networkx.all_shortest_paths(graph, first, target, weight='weight'):
    if prefix + path not in paths:
      paths.append(prefix + path)
      if len(paths) == 2:
        break
  return paths


def route_cost(segments, graph, sources, targets):
  """The least cost from any source point to any target point, with up to two distinct best
  routes (lists of segments) of that cost, enough to tell whether the best route is unique (a
  route that can take a loop of cost 0 is not); (None, []) when no target can be reached."""
  best = None
  routes = []
  for source, source_fraction in sources:
    source_cost = segments[source][0]
    source_part = part(source_fraction, source_cost)
    for target, target_fraction in targets:
      target_cost = segments[target][0]
      target_part = part(target_fraction, target_cost)
      candidates = []
      if source == target and target_fraction >= source_fraction:
        candidates.append((target_part - source_part, [[source]]))
      # Leaving the segment and coming back to it (or reaching another one).
      for first in graph.successors(source):
        try:
          length = networkx.dijkstra_path_length(graph, first, target)
        except networkx.NetworkXNoPath:
          continue
        cost = (source_cost - source_part) + graph[source][first]['weight'] + length \
            - target_cost + target_part
        candidates.append((cost, two_paths(graph, first, target, [source])))
      for cost, paths in candidates:
        if best is None or cost < best:
          best = cost
          routes = []
        if cost == best:
          for path in paths:
            if path not in routes and len(routes) < 2:
              routes.append(path)
  if len(routes) == 1:
    looped = with_free_loop(graph, routes[0])
    if looped is not None:
      routes.append(looped)
  return best, routes


def with_free_loop(graph, route):
  """The route with a loop of cost 0 taken at one of its segments (a route of the same cost
  that is not simple), or None when no segment of the route lies on such a loop."""
  for i, node in enumerate(route):
    for next_node in graph.successors(node):
      if graph[node][next_node]['weight'] != 0:
        continue
      try:
        back = networkx.dijkstra_path(graph, next_node, node)
      except networkx.NetworkXNoPath:
        continue
      if networkx.path_weight(graph, back, 'weight') == 0:
        return route[:i + 1] + back + route[i + 1:]
  return None


def to_vector(lat, lng):
  lat = math.radians(lat * 1e-5)
  lng = math.radians(lng * 1e-5)
  return (math.cos(lat) * math.cos(lng), math.cos(lat) * math.sin(lng), math.sin(lat))


def angle(a, b):
  cross = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
  return math.atan2(math.sqrt(sum(c * c for c in cross)), sum(x * y for x, y in zip(a, b)))


def distance_to_edge(p, a, b):
  """Angle from point p to the great-circle arc a-b (unit vectors)."""
  normal = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
  norm = math.sqrt(sum(c * c for c in normal))
  if norm > 0:
    n = tuple(c / norm for c in normal)
    d = sum(x * y for x, y in zip(p, n))
    projected = tuple(x - d * y for x, y in zip(p, n))
    length = math.sqrt(sum(c * c for c in projected))
    if length > 0:
      q = tuple(c / length for c in projected)
      if abs(angle(a, q) + angle(q, b) - angle(a, b)) < 1e-12:
        return abs(math.asin(max(-1.0, min(1.0, d))))
  return min(angle(p, a), angle(p, b))


def nearest(segments, lat, lng, count):
  p = to_vector(lat, lng)
  scored = []
  for segment, (_, points) in segments.items():
    vectors = [to_vector(*q) for q in points]
    if not vectors:
      continue
    if len(vectors) == 1:
      d = angle(p, vectors[0])
    else:
      d = min(distance_to_edge(p, vectors[i], vectors[i + 1]) for i in range(len(vectors) - 1))
    scored.append((d, segment))
  scored.sort()
  return [segment for _, segment in scored[:count]]


def main(argv):
  if len(argv) < 3:
    print(__doc__, file=sys.stderr)
    return 2
  with open(argv[2]) as f:
    segments, graph = load_edges(f)
  if argv[1] == 'cost' and len(argv) == 5:
    cost, routes = route_cost(segments, graph, parse_points(argv[3]), parse_points(argv[4]))
    print('none' if cost is None else cost)
    if len(routes) == 1:
      print(' '.join(routes[0]))
    return 0
  if argv[1] == 'costs' and len(argv) == 4:
    with open(argv[3]) as f:
      for line in f:
        if not line.split():
          continue
        source, destination = line.split()
        cost, routes = route_cost(segments, graph, parse_points(source),
                                  parse_points(destination))
        print('none' if cost is None else cost)
        print(' '.join(routes[0]) if len(routes) == 1 else '')
    return 0
  if argv[1] == 'nearest' and len(argv) in (5, 6):
    count = int(argv[5]) if len(argv) == 6 else 1
    print(' '.join(nearest(segments, int(argv[3]), int(argv[4]), count)))
    return 0
  print(__doc__, file=sys.stderr)
  return 2


if __name__ == '__main__':
  sys.exit(main(sys.argv))
