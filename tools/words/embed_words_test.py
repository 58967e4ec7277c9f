#!/usr/bin/python3
"""Tests of embed_words.py: the word lists it refuses and the records it writes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import embed_words  # noqa: E402


class EmbedWordsTest(unittest.TestCase):
    def read(self, text, kind):
        """The words of a list file holding `text` (str, or bytes as they are)."""
        handle, path = tempfile.mkstemp()
        with os.fdopen(handle, "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
        try:
            return embed_words.read_word_list(path, kind)
        finally:
            os.unlink(path)

    def test_refuses_malformed_lists(self):
        for text, kind in [
            ("st US/en/after\n", "special"),             # no tab
            ("st\tUS/en\n", "special"),                  # two fields
            ("st\tUS/en/sideways\n", "special"),         # unknown position
            ("the\t-/en/before\n", "stopword"),          # three fields
            ("the\t\n", "stopword"),                     # no constraint
            ("\t-/en\n", "stopword"),                    # no word
            ("the\t-/en\nthe\t-/fr\n", "stopword"),      # listed twice
        ]:
            with self.subTest(text=text):
                with self.assertRaises(embed_words.WordListError):
                    self.read(text, kind)
        with self.assertRaises(embed_words.WordListError):
            self.read(b"\xff\t-/en\n", "stopword")  # invalid UTF-8

    def test_records_and_comments(self):
        words = self.read("# a comment\n#\n\n#\t-/-/before\nst\tUS/en/after -/-/both\n",
                          "special")
        self.assertEqual(sorted(words), [b"#", b"st"])
        # Field 1 (a constraint) holding bools 3 and 4; strings only when set.
        self.assertEqual(words[b"#"], b"\x0a\x04\x18\x01\x20\x00")
        self.assertEqual(words[b"st"], b"\x0a\x0c\x0a\x02US\x12\x02en\x18\x00\x20\x01"
                                       b"\x0a\x04\x18\x01\x20\x01")
        stop = self.read("the\tBR/pt\n", "stopword")
        self.assertEqual(stop[b"the"], b"\x0a\x08\x0a\x02BR\x12\x02pt")

    def test_empty_trie(self):
        # The root without value and without children: gamma(1) gamma(1), two one bits.
        self.assertEqual(embed_words.labelled_trie({}), b"\x00\x03")


if __name__ == "__main__":
    unittest.main()
