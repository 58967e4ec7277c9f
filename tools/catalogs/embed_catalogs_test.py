#!/usr/bin/python3
"""Tests of embed_catalogs.py: what it builds and what it refuses."""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "embed_catalogs.py")

ENGLISH = b"""# comment
5 kMessageNorth north
45 kMessageSignsFor (signs for %1$s)
4308 kMessageStaysEnglish only English
30000 kMessageArrival arrived
"""


class EmbedCatalogsTest(unittest.TestCase):
    def run_tool(self, locales, sources=None, english=ENGLISH):
        self.dir = tempfile.mkdtemp()
        def write(name, data):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)
        write("english.txt", english)
        write("locales.txt", locales)
        for name, data in (sources or {}).items():
            write(name, data)
        self.header = os.path.join(self.dir, "out", "english_messages.h")
        self.source = os.path.join(self.dir, "out", "embedded_catalogs.cc")
        return subprocess.run(
            [sys.executable, TOOL, "--english", os.path.join(self.dir, "english.txt"),
             "--locales", os.path.join(self.dir, "locales.txt"), "--header", self.header,
             "--source", self.source], capture_output=True, text=True)

    def members(self):
        """{resource name: inflated bytes} from the generated source."""
        with open(self.source) as f:
            text = f.read()
        blobs = {}
        for index, body in re.findall(r"kCatalog(\d+)\[\] = \{(.*?)\};", text, re.S):
            blobs[index] = bytes(int(b, 16) for b in re.findall(r"0x([0-9a-f]{2})", body))
        names = re.findall(r'\{"([^"]+)", kCatalog(\d+),', text)
        return text, [(name, gzip.decompress(blobs[index]), index) for name, index in names]

    def test_builds_sorted_shared_repeatable_catalogs(self):
        result = self.run_tool(b"english-only 4308 >25629\nenglish en_GB en_AU en_IN\n"
                               b"de.txt de_ALL\n",
                               {"de.txt": b"5 Norden\n45 (Schilder nach %1$s)\n"})
        self.assertEqual(result.returncode, 0, result.stderr)
        text, members = self.members()
        names = [m[0] for m in members]
        self.assertEqual(names, sorted(names))
        by_name = {m[0].split("/")[3]: m for m in members}
        self.assertEqual(set(by_name), {"de_ALL", "en_AU", "en_GB", "en_IN"})
        self.assertEqual(by_name["en_GB"][1], b"5 north\0" b"45 (signs for %1$s)\0")
        self.assertEqual(by_name["en_AU"][2], by_name["en_GB"][2], "aliases share one member")
        self.assertNotEqual(by_name["de_ALL"][2], by_name["en_GB"][2])
        self.run_tool(b"english-only 4308 >25629\nenglish en_GB en_AU en_IN\n"
                      b"de.txt de_ALL\n", {"de.txt": b"5 Norden\n45 (Schilder nach %1$s)\n"})
        self.assertEqual(self.members()[0], text, "the build repeats byte for byte")
        with open(self.header) as f:
            header = f.read()
        self.assertIn('inline constexpr MessageWording kMessageNorth = {5, "north"};', header)
        self.assertIn("kEnglishOnlyMessageIds[] = {4308};", header)
        self.assertIn("kEnglishOnlyMessageIdsAbove = 25629;", header)

    def test_english_with_own_wordings(self):
        result = self.run_tool(b"english-only 4308 >25629\nenglish+en-GB.txt en_GB\n"
                               b"english en_AU\n",
                               {"en-GB.txt": b"45 (signs for %1$s, British)\n"})
        self.assertEqual(result.returncode, 0, result.stderr)
        by_name = {m[0].split("/")[3]: m[1] for m in self.members()[1]}
        self.assertEqual(by_name["en_GB"], b"5 north\0" b"45 (signs for %1$s, British)\0",
                         "the own wording in the English id's place, the rest English")
        self.assertEqual(by_name["en_AU"], b"5 north\0" b"45 (signs for %1$s)\0")

    def test_refusals(self):
        cases = [
            ("duplicate id", b"de.txt de_ALL\n", {"de.txt": b"5 a\n5 b\n"}, ENGLISH),
            ("id the English lacks", b"de.txt de_ALL\n", {"de.txt": b"6 a\n"}, ENGLISH),
            ("invalid UTF-8", b"de.txt de_ALL\n", {"de.txt": b"5 \xc3(\n"}, ENGLISH),
            ("NUL in a text", b"de.txt de_ALL\n", {"de.txt": b"5 a\0b\n"}, ENGLISH),
            ("English-only id", b"english-only 4308\nde.txt de_ALL\n", {"de.txt": b"4308 x\n"},
             ENGLISH),
            ("too large", b"de.txt de_ALL\n", {"de.txt": b"5 " + b"x" * 2000001 + b"\n"}, ENGLISH),
            ("English-only id over English", b"english-only 4308\nenglish+en-GB.txt en_GB\n",
             {"en-GB.txt": b"4308 x\n"}, ENGLISH),
            ("id the English lacks over English", b"english+en-GB.txt en_GB\n",
             {"en-GB.txt": b"6 a\n"}, ENGLISH),
            ("missing own wordings", b"english+en-GB.txt en_GB\n", {}, ENGLISH),
            ("locale twice", b"english en_GB\nenglish en_GB\n", {}, ENGLISH),
            ("bad locale", b"english ../x\n", {}, ENGLISH),
            ("duplicate English id", b"english en_GB\n", {}, ENGLISH + b"5 kMessageOther x\n"),
            ("id past int32", b"english en_GB\n", {}, b"2147483648 kMessageBig x\n"),
        ]
        for name, locales, sources, english in cases:
            result = self.run_tool(locales, sources, english)
            self.assertNotEqual(result.returncode, 0, name)
            self.assertIn("embed_catalogs:", result.stderr, name)


if __name__ == "__main__":
    unittest.main()
