#!/usr/bin/python3
"""Writes a seeded invented place set for the offline search tests.

Regions lie in countries the postal-code tables know. Each region has a city with districts,
streets with polylines, odd and even house-number ranges and some known house numbers, houses,
postal-code places (ZIP+4 ones in the US), points of interest with categories, and a few places
the application caches. Names are made of syllables in Latin with diacritics, Cyrillic, Greek,
Arabic, Han, kana, Hangul and Thai; no two names share a word, so an exact name finds one place.

Output, one record per line, fields separated by tabs, each field "key=value":
  region  id country lang lat lng paged grouped priority tiles
  place   region fp kind type name lat lng tile [stem street_fp within low high parity number
          known line cats cached plus4]
A postal place is named by its code; plus4 is the ZIP+4 extension that queries may add.
Lists are joined by "|", points are "lat,lng" joined by ";", known numbers "n:lat,lng".
Every place carries its fingerprint (fp, hexadecimal), unique in the set.

With --places N the set is a country instead: about N places in regions of 10^4 to 10^5 places
each (one region per 20,000), every street with both house-number ranges and three houses.
Names may share words there, and some recur across cities: a share of the street names comes
from a pool of the country's common ones and a share of the points of interest are chains.
Full names stay unique within a region.

With --twins it writes instead a small set whose one shared street name lies in two cities about
100 km apart (the only exception to unique names), for the viewport ranking of the Java tests.
"""

import argparse
import math
import random
import sys
import unicodedata

SYLLABLES = {
    "latin": ["ka", "lo", "mé", "ri", "sa", "to", "vu", "ne", "pa", "di", "bö", "ze", "lu",
              "ça", "mi", "re", "ho", "já", "ko", "ñe", "fa", "gi", "wu", "xa", "yo", "če",
              "ša", "ål", "ør", "ué", "ty", "em", "ar", "ol", "in", "us", "ev", "ab", "ig"],
    "cyrillic": ["ка", "ло", "ми", "ра", "со", "ту", "вен", "ни", "па", "де", "бо", "зе",
                 "лу", "жа", "ши", "ре", "хо", "ю", "ко", "ня", "фа", "ги", "ву", "ча"],
    "greek": ["κα", "λο", "μη", "ρι", "σα", "το", "βυ", "νε", "πα", "δι", "ζω", "θε", "λυ",
              "ξα", "μι", "ρε", "χο", "ψα", "κω", "φι", "γη", "τυ"],
    "arabic": ["كا", "لو", "مي", "را", "سو", "تو", "نا", "بي", "دا", "زو", "فا", "قي",
               "جا", "حو", "شي", "عا", "ها", "يو", "خا", "صو"],
    "hangul": ["가", "나", "다", "라", "마", "바", "사", "아", "자", "차", "카", "타", "파",
               "하", "거", "너", "더", "러", "머", "버", "서", "어", "저", "처", "커", "터"],
}
# Scripts written without blanks: each name is made of characters no other name uses.
HAN = [chr(c) for c in range(0x5C71, 0x6071)]
KANA = [chr(c) for c in range(0x30A2, 0x30F3)]
THAI = [chr(c) for c in range(0x0E01, 0x0E2F)]

# (country, language, street types after the stem, postal code maker)
COUNTRIES = [
    ("US", "en", ["street", "avenue", "road", "drive", "lane"], "us"),
    ("GB", "en", ["street", "road", "lane", "square", "way"], "gb"),
    ("NL", "nl", ["straat", "weg", "laan", "plein", "gracht"], "nl"),
    ("SE", "sv", [], "se"),
    ("PL", "pl", [], "pl"),
    ("CA", "en", [], "ca"),
]
DIRECTIONALS = {"en": ["north", "south", "east", "west"], "nl": ["noord", "zuid"]}
CATEGORIES = ["cafe", "bakery", "pharmacy", "museum", "library", "hotel"]


def fold(word):
    """The word as a search reads it: lower case, without diacritics."""
    decomposed = unicodedata.normalize("NFD", word.lower())
    return "".join(c for c in decomposed if not unicodedata.combining(c))


class Names:
    def __init__(self, rng):
        self.rng = rng
        self.words = set()
        self.chars = set()

    def word(self, script):
        for _ in range(1000):
            # Greek and Cyrillic words may be read in Latin letters: theirs are longer than
            # any Latin word, so no two words read alike.
            count = {"latin": 2, "greek": 3, "cyrillic": 3}.get(script, self.rng.choice([2, 3]))
            parts = self.rng.sample(SYLLABLES[script], count)
            w = "".join(parts)
            if script == "latin":
                w = w[0].upper() + w[1:]
            key = fold(w)
            if key not in self.words:
                self.words.add(key)
                return w
        raise RuntimeError("no fresh word")

    def free(self, alphabet, length=3):
        return sum(1 for c in alphabet if c not in self.chars) >= length

    def unspaced(self, alphabet, length):
        free = [c for c in alphabet if c not in self.chars]
        chosen = self.rng.sample(free, length)
        self.chars.update(chosen)
        return "".join(chosen)

    def name(self, script, words=2):
        if script == "han":
            return self.unspaced(HAN, 3)
        if script == "kana":
            return self.unspaced(KANA, 3)
        if script == "thai":
            return self.unspaced(THAI, 3)
        return " ".join(self.word(script) for _ in range(words))


def postal_code(kind, rng):
    d = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    if kind == "us":
        return d(5)
    if kind == "gb":
        return (rng.choice("bcdhlmnsw") + rng.choice("abcdeflmnrstw") + rng.choice("123456789")
                + " " + rng.choice("123456789") + rng.choice("abdefghjlnpqrstuwxyz")
                + rng.choice("abdefghjlnpqrstuwxyz")).upper()
    if kind == "nl":
        return rng.choice("123456789") + d(3) + " " + rng.choice("ABCDEFGH") + rng.choice("KLMNPRS")
    if kind == "se":
        return rng.choice("123456789") + d(2) + " " + d(2)
    if kind == "pl":
        return d(2) + "-" + d(3)
    return (rng.choice("ABCEGHJKLMNPRSTVXY") + d(1) + rng.choice("ABCEGHJKLMNPRSTVWXYZ") + " "
            + d(1) + rng.choice("ABCEGHJKLMNPRSTVWXYZ") + d(1))


def pt(lat, lng):
    return "%.6f,%.6f" % (lat, lng)


# Country sets: words of three Latin syllables (six letters folded) never read like the
# Cyrillic and Greek ones of four syllables (eight letters or more in Latin letters).
COUNTRY_SYLLABLES = {"latin": 3, "cyrillic": 4, "greek": 4, "arabic": 3, "hangul": 3}
UNSPACED = {"han": HAN, "kana": KANA, "thai": THAI}
REGION_PLACES = 20000
HOUSES_PER_STREET = 3


class CountryNames:
    """Names for a country set: unique as wholes within their scope, words drawn freely."""

    def __init__(self, rng):
        self.rng = rng

    def word(self, script):
        w = "".join(self.rng.choice(SYLLABLES[script]) for _ in range(COUNTRY_SYLLABLES[script]))
        return w[0].upper() + w[1:] if script == "latin" else w

    def name(self, script, words, taken):
        for _ in range(1000):
            if script in UNSPACED:
                n = "".join(self.rng.choice(UNSPACED[script]) for _ in range(3))
            else:
                n = " ".join(self.word(script) for _ in range(words))
            key = fold(n)
            if key not in taken:
                taken.add(key)
                return n
        raise RuntimeError("no fresh name")


def region_sizes(places, rng):
    """About `places` split into regions of 10^4 to 10^5, a few of them large."""
    count = max(1, round(places / REGION_PLACES))
    base = min(10000, places // count)
    weights = [rng.random() ** 4 for _ in range(count)]
    extra = places - base * count
    sizes = [base + min(90000, int(extra * w / sum(weights))) for w in weights]
    sizes[0] += places - sum(sizes)
    return sizes


def write_country(args):
    rng = random.Random(args.seed)
    names = CountryNames(rng)
    scripts = ["latin", "latin", "latin", "cyrillic", "latin", "greek", "latin", "arabic",
               "latin", "hangul", "han", "latin", "kana", "thai"]
    spaced = [s for s in scripts if s not in UNSPACED]
    fingerprints = set()
    global_names = set()
    out = sys.stdout if args.out == "-" else open(args.out, "w", encoding="utf-8")
    # The common street names of each country and the chains: the names that recur.
    common = {c[0]: [names.word("latin") for _ in range(300)] for c in COUNTRIES}
    chains = [names.name("latin", 1, global_names) + " " + CATEGORIES[i % len(CATEGORIES)]
              for i in range(60)]
    cached_left = 200
    country_codes = {}  # the postal codes of each country, unique in it

    def fresh_fp():
        while True:
            fp = rng.getrandbits(63) | 1 << 62
            if fp not in fingerprints:
                fingerprints.add(fp)
                return "%x" % fp

    def emit(record, **fields):
        out.write("\t".join([record] + ["%s=%s" % kv for kv in fields.items()]) + "\n")

    for r, size in enumerate(region_sizes(args.places, rng)):
        country_code, lang, types, postal = COUNTRIES[r % len(COUNTRIES)]
        region = "r%d" % (r + 1)
        lat0 = rng.uniform(-50, 60)
        lng0 = rng.uniform(-170, 170)
        spread = 0.05 * math.sqrt(size / 2000.0)
        tiles = 1 + size // 25000
        emit("region", id=region, country=country_code, lang=lang, lat="%.6f" % lat0,
             lng="%.6f" % lng0, paged=r % 2, grouped=(r // 2) % 2, priority=10 + r, tiles=tiles)
        taken = set()   # full names of this region
        codes = country_codes.setdefault(country_code, set())
        city_fp = fresh_fp()
        emit("place", region=region, fp=city_fp, kind="city", type="0x31",
             name=names.name("latin", 1, global_names), lat="%.6f" % lat0, lng="%.6f" % lng0,
             tile=0)
        districts = []
        for i in range(3 + size // 2000):
            fp = fresh_fp()
            districts.append(fp)
            emit("place", region=region, fp=fp, kind="district", type="0x312",
                 name=names.name(scripts[i % len(scripts)], 1, global_names),
                 lat="%.6f" % (lat0 + rng.uniform(-spread, spread)),
                 lng="%.6f" % (lng0 + rng.uniform(-spread, spread)), tile=0, within=city_fp)
        count = 4 + len(districts)
        s = 0
        while count < size:
            tile = s % tiles
            slat = lat0 + rng.uniform(-spread, spread)
            slng = lng0 + rng.uniform(-spread, spread)
            heading = rng.uniform(0, math.pi)
            length = rng.uniform(0.003, 0.01)
            line = [(slat + k * length / 3 * math.sin(heading),
                     slng + k * length / 3 * math.cos(heading)) for k in range(4)]
            line_text = ";".join(pt(a, b) for a, b in line)
            mid_lat, mid_lng = "%.6f" % line[1][0], "%.6f" % line[1][1]
            street_type = types[s % len(types)] if types and s % 4 != 3 else ""
            for attempt in range(100):
                if s % 4 == 0 and attempt < 3:
                    stem = rng.choice(common[country_code])
                else:
                    stem = names.word(spaced[s % len(spaced)])
                full = stem + " " + street_type if street_type else stem
                if street_type and s % 10 == 5 and lang in DIRECTIONALS:
                    full = DIRECTIONALS[lang][s % len(DIRECTIONALS[lang])] + " " + full
                if fold(full) not in taken:
                    taken.add(fold(full))
                    break
            street_fp = fresh_fp()
            within = rng.choice(districts)
            emit("place", region=region, fp=street_fp, kind="street", type="0x112",
                 name=full, stem=stem, lat=mid_lat, lng=mid_lng, tile=tile, within=within,
                 line=line_text)
            numbers = []
            for parity in (1, 0):
                low = parity if parity else 2
                high = low + 2 * rng.randint(8, 40)
                sample = rng.sample(range(low, high + 1, 2), 3)
                numbers.extend(sample)
                known = []
                for n in sample[:2]:
                    f = (n - low) / (high - low)
                    known.append("%d:%s" % (n, pt(line[0][0] + f * (line[3][0] - line[0][0]),
                                                  line[0][1] + f * (line[3][1] - line[0][1]))))
                emit("place", region=region, fp=fresh_fp(), kind="range", type="0x113",
                     name="", lat=mid_lat, lng=mid_lng, tile=tile, street_fp=street_fp, low=low,
                     high=high, parity=1, known="|".join(sorted(known)), line=line_text)
            for k, n in enumerate(rng.sample(numbers, HOUSES_PER_STREET)):
                f = (k + 1) / (HOUSES_PER_STREET + 1)
                emit("place", region=region, fp=fresh_fp(), kind="house", type="0x13", name="",
                     lat="%.6f" % (line[0][0] + f * (line[3][0] - line[0][0])),
                     lng="%.6f" % (line[0][1] + f * (line[3][1] - line[0][1])), tile=tile,
                     street_fp=street_fp, number=n)
            count += 3 + HOUSES_PER_STREET
            if s % 4 == 0:
                code = postal_code(postal, rng)
                for _ in range(100):
                    if code not in codes:
                        break
                    code = postal_code(postal, rng)
                else:
                    code = None
                if code is not None:
                    codes.add(code)
                    extra = {}
                    if postal == "us" and s % 8 == 0:
                        extra["plus4"] = "".join(rng.choice("0123456789") for _ in range(4))
                    emit("place", region=region, fp=fresh_fp(), kind="postal", type="0xb1",
                         name=code, lat="%.6f" % slat, lng="%.6f" % slng, tile=tile,
                         within=city_fp, **extra)
                    count += 1
            for p in range(2):
                cats = CATEGORIES[(s + p) % len(CATEGORIES)] if (s + p) % 3 == 0 else ""
                if (s + p) % 20 == 7:
                    name = rng.choice(chains)
                    if fold(name) in taken:
                        name = names.name("latin", 2, global_names)
                    taken.add(fold(name))
                else:
                    name = names.name(scripts[(s * 2 + p) % len(scripts)], 2, global_names)
                cached = 1 if s % 13 == 1 and p == 0 and cached_left > 0 else 0
                cached_left -= cached
                emit("place", region=region, fp=fresh_fp(), kind="poi", type="0x52", name=name,
                     lat="%.6f" % (slat + rng.uniform(-0.002, 0.002)),
                     lng="%.6f" % (slng + rng.uniform(-0.002, 0.002)), tile=tile,
                     within=within, cats=cats, cached=cached)
            count += 2
            s += 1
    if out is not sys.stdout:
        out.close()


def twin_streets():
    """The twin set: one region with two cities about 100 km apart, each with a street of the
    same name (and one street of its own), for searches whose answer must follow the map view."""
    lines = []

    def emit(record, **fields):
        lines.append("\t".join([record] + ["%s=%s" % (k, v) for k, v in fields.items()]))

    emit("region", id="t1", country="NL", lang="nl", lat="52.000000", lng="5.000000", paged=0,
         grouped=0, priority=10, tiles=1)
    twins = [("4a10c0ffee000001", "Velmoor", 52.0, 5.0), ("4a10c0ffee000002", "Darkum", 52.9, 5.1)]
    for n, (city_fp, city, lat0, lng0) in enumerate(twins):
        emit("place", region="t1", fp=city_fp, kind="city", type="0x31", name=city,
             lat="%.6f" % lat0, lng="%.6f" % lng0, tile=0)
        for k, stem in enumerate(["Lindevaart", city + "weg"]):
            line = [(lat0 + 0.002 + 0.001 * i, lng0 + 0.003 + 0.01 * k + 0.002 * i)
                    for i in range(4)]
            emit("place", region="t1", fp="4a10c0ffee0001%d%d" % (n, k), kind="street", type="0x112",
                 name=stem + " straat", stem=stem, lat="%.6f" % line[1][0],
                 lng="%.6f" % line[1][1], tile=0, within=city_fp,
                 line=";".join(pt(a, b) for a, b in line))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=82)
    parser.add_argument("--regions", type=int, default=6)
    parser.add_argument("--streets", type=int, default=80, help="streets per region")
    parser.add_argument("--places", type=int, default=0,
                        help="a country set of about this many places instead")
    parser.add_argument("--twins", action="store_true",
                        help="write the twin set instead (one street name in two cities)")
    parser.add_argument("--out", default="-")
    args = parser.parse_args()
    if args.places:
        write_country(args)
        return
    if args.twins:
        out = sys.stdout if args.out == "-" else open(args.out, "w", encoding="utf-8")
        out.write("\n".join(twin_streets()) + "\n")
        if out is not sys.stdout:
            out.close()
        return
    rng = random.Random(args.seed)
    names = Names(rng)
    scripts = ["latin", "cyrillic", "greek", "arabic", "hangul", "han", "kana", "thai"]
    fingerprints = set()
    codes = set()
    lines = []

    def fresh_fp():
        while True:
            fp = rng.getrandbits(63) | 1 << 62
            if fp not in fingerprints:
                fingerprints.add(fp)
                return fp

    def emit(record, **fields):
        lines.append("\t".join([record] + ["%s=%s" % (k, v) for k, v in fields.items()]))

    script_turn = 0

    def next_script(spaced_only=False):
        nonlocal script_turn
        while True:
            script = scripts[script_turn % len(scripts)]
            script_turn += 1
            if script in SYLLABLES:
                return script
            if not spaced_only and names.free({"han": HAN, "kana": KANA, "thai": THAI}[script]):
                return script

    for r in range(args.regions):
        country, lang, types, postal = COUNTRIES[r % len(COUNTRIES)]
        region = "r%d" % (r + 1)
        lat0 = rng.uniform(-50, 60)
        lng0 = rng.uniform(-170, 170)
        tiles = 1 + r % 2
        emit("region", id=region, country=country, lang=lang, lat="%.6f" % lat0,
             lng="%.6f" % lng0, paged=r % 2, grouped=(r // 2) % 2, priority=10 + r, tiles=tiles)
        city_fp = fresh_fp()
        emit("place", region=region, fp="%x" % city_fp, kind="city", type="0x31",
             name=names.name("latin"), lat="%.6f" % lat0, lng="%.6f" % lng0, tile=0)
        districts = []
        for i in range(3):
            fp = fresh_fp()
            districts.append(fp)
            emit("place", region=region, fp="%x" % fp, kind="district", type="0x312",
                 name=names.name(next_script()), lat="%.6f" % (lat0 + 0.01 * i),
                 lng="%.6f" % (lng0 - 0.01 * i), tile=0, within="%x" % city_fp)
        for s in range(args.streets):
            tile = s % tiles
            slat = lat0 + rng.uniform(-0.05, 0.05)
            slng = lng0 + rng.uniform(-0.05, 0.05)
            heading = rng.uniform(0, math.pi)
            length = rng.uniform(0.003, 0.01)
            line = [(slat + k * length / 3 * math.sin(heading),
                     slng + k * length / 3 * math.cos(heading)) for k in range(4)]
            stem = names.name(next_script(spaced_only=True), 1)
            street_type = ""
            if types and s % 4 != 3:
                street_type = types[s % len(types)]
            full = stem if not street_type else stem + " " + street_type
            if street_type and s % 10 == 5 and lang in DIRECTIONALS:
                full = DIRECTIONALS[lang][s % len(DIRECTIONALS[lang])] + " " + full
            street_fp = fresh_fp()
            within = "%x" % rng.choice(districts + [city_fp])
            emit("place", region=region, fp="%x" % street_fp, kind="street", type="0x112",
                 name=full, stem=stem, lat=pt(*line[1]).split(",")[0],
                 lng=pt(*line[1]).split(",")[1], tile=tile, within=within,
                 line=";".join(pt(a, b) for a, b in line))
            # The odd and the even side, numbered along the line; some numbers are known.
            for parity in (1, 0):
                low = parity if parity else 2
                high = low + 2 * rng.randint(8, 40)
                known = []
                for n in rng.sample(range(low, high + 1, 2), 2):
                    f = (n - low) / (high - low)
                    la = line[0][0] + f * (line[3][0] - line[0][0])
                    lo = line[0][1] + f * (line[3][1] - line[0][1])
                    known.append("%d:%s" % (n, pt(la, lo)))
                emit("place", region=region, fp="%x" % fresh_fp(), kind="range", type="0x113",
                     name="", lat=pt(*line[1]).split(",")[0], lng=pt(*line[1]).split(",")[1],
                     tile=tile, street_fp="%x" % street_fp, low=low, high=high, parity=1,
                     known="|".join(sorted(known)), line=";".join(pt(a, b) for a, b in line))
            if s % 3 == 0:
                n = rng.randint(1, 99)
                emit("place", region=region, fp="%x" % fresh_fp(), kind="house", type="0x13",
                     name="", lat="%.6f" % line[2][0], lng="%.6f" % line[2][1], tile=tile,
                     street_fp="%x" % street_fp, number=n)
            if s % 2 == 0:
                code = postal_code(postal, rng)
                while code in codes:
                    code = postal_code(postal, rng)
                codes.add(code)
                extra = {}
                if postal == "us" and s % 4 == 0:
                    # A ZIP+4 query of this code finds the code's place.
                    extra["plus4"] = "".join(rng.choice("0123456789") for _ in range(4))
                emit("place", region=region, fp="%x" % fresh_fp(), kind="postal", type="0xb1",
                     name=code, lat="%.6f" % slat, lng="%.6f" % slng, tile=tile,
                     within="%x" % city_fp, **extra)
            for p in range(2):
                cats = ""
                if (s + p) % 3 == 0:
                    cats = CATEGORIES[(s + p) % len(CATEGORIES)]
                cached = 1 if s % 13 == 1 and p == 0 else 0
                emit("place", region=region, fp="%x" % fresh_fp(), kind="poi", type="0x52",
                     name=names.name(next_script()),
                     lat="%.6f" % (slat + rng.uniform(-0.002, 0.002)),
                     lng="%.6f" % (slng + rng.uniform(-0.002, 0.002)), tile=tile,
                     within=within, cats=cats, cached=cached)
    out = sys.stdout if args.out == "-" else open(args.out, "w", encoding="utf-8")
    out.write("\n".join(lines) + "\n")
    if out is not sys.stdout:
        out.close()


if __name__ == "__main__":
    main()
