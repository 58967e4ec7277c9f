#!/usr/bin/python3
"""Builds the route describer's message tables from their text sources.

From the English source (lines "<id> <constant> <wording>") it writes english_messages.h, the
constants that call sites hand to Localizer::GetMessage. From the locale list (lines
"<source> <locale> [<locale> ...]") it writes embedded_catalogs.cc: one gzip member per catalog
source, compressed with a fixed time stamp so that builds repeat, and the resource table sorted
by name, where locales of one line share one stored member. The source "english" is the English
wording itself; "english+<file>" is the English wording with the records of <file> in place of
the English ones, for a regional English that words a few messages its own way.

A catalog is a sequence of records "<id> <text>\\0" (UTF-8). The tool refuses duplicate ids, ids
the English source lacks, invalid UTF-8, NUL bytes in a text and a catalog that inflates past
the reader's limit. Python 3 standard library only.
"""

import argparse
import gzip
import os
import re
import sys

# The reader refuses catalogs that inflate to more than this.
MAX_CATALOG_SIZE = 2000000
RESOURCE_PREFIX = "offline/routing/localization/"
RESOURCE_SUFFIX = "/messages.offline_catalog"
INT32_MAX = 2147483647

LOCALE_RE = re.compile(r"^[A-Za-z]{2,3}(-[A-Za-z0-9]+)?_([A-Z]{2}|ALL|[0-9]{3})$")
CONSTANT_RE = re.compile(r"^k[A-Za-z0-9]+$")
ID_RE = re.compile(r"^[0-9]+$")


class CatalogError(Exception):
    pass


def _lines(path):
    """(line number, text) of the lines that are neither blank nor comments, as bytes."""
    with open(path, "rb") as f:
        data = f.read()
    for number, line in enumerate(data.split(b"\n"), 1):
        if line.endswith(b"\r"):
            line = line[:-1]
        if not line.strip() or line.startswith(b"#"):
            continue
        yield number, line


def _parse_id(field, where):
    text = field.decode("ascii", errors="replace")
    if not ID_RE.match(text) or int(text) > INT32_MAX:
        raise CatalogError("%s: bad message id %r" % (where, text))
    return int(text)


def _check_text(text, where):
    if b"\0" in text:
        raise CatalogError("%s: NUL byte in the text" % where)
    try:
        return text.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        raise CatalogError("%s: invalid UTF-8 (%s)" % (where, e)) from None


def read_english(path):
    """{id: (constant, wording bytes)} in file order."""
    messages = {}
    constants = set()
    for number, line in _lines(path):
        where = "%s:%d" % (path, number)
        parts = line.split(b" ", 2)
        if len(parts) < 2:
            raise CatalogError("%s: expected '<id> <constant> <wording>'" % where)
        message_id = _parse_id(parts[0], where)
        constant = parts[1].decode("ascii", errors="replace")
        wording = parts[2] if len(parts) == 3 else b""
        if not CONSTANT_RE.match(constant):
            raise CatalogError("%s: bad constant name %r" % (where, constant))
        if message_id in messages:
            raise CatalogError("%s: duplicate id %d" % (where, message_id))
        if constant in constants:
            raise CatalogError("%s: duplicate constant %s" % (where, constant))
        _check_text(wording, where)
        messages[message_id] = (constant, wording)
        constants.add(constant)
    return messages


def read_catalog_source(path, english):
    """{id: text bytes} of one locale source."""
    records = {}
    for number, line in _lines(path):
        where = "%s:%d" % (path, number)
        parts = line.split(b" ", 1)
        message_id = _parse_id(parts[0], where)
        text = parts[1] if len(parts) == 2 else b""
        if message_id in records:
            raise CatalogError("%s: duplicate id %d" % (where, message_id))
        if message_id not in english:
            raise CatalogError("%s: id %d is not in the English source" % (where, message_id))
        _check_text(text, where)
        records[message_id] = text
    return records


def read_locales(path):
    """(english-only ids, bound above which ids are English-only, [(source, [locales])])."""
    only = set()
    above = None
    catalogs = []
    seen = set()
    for number, line in _lines(path):
        where = "%s:%d" % (path, number)
        fields = line.decode("ascii", errors="replace").split()
        if fields[0] == "english-only":
            for field in fields[1:]:
                if field.startswith(">"):
                    above = _parse_id(field[1:].encode(), where)
                else:
                    only.add(_parse_id(field.encode(), where))
            continue
        if len(fields) < 2:
            raise CatalogError("%s: expected '<source> <locale> ...'" % where)
        for locale in fields[1:]:
            if not LOCALE_RE.match(locale):
                raise CatalogError("%s: bad locale %r" % (where, locale))
            if locale in seen:
                raise CatalogError("%s: locale %s listed twice" % (where, locale))
            seen.add(locale)
        catalogs.append((fields[0], fields[1:]))
    return only, above, catalogs


def is_english_only(message_id, only, above):
    return message_id in only or (above is not None and message_id > above)


def catalog_bytes(records):
    out = bytearray()
    for message_id, text in records.items():
        out += b"%d " % message_id + text + b"\0"
    if len(out) > MAX_CATALOG_SIZE:
        raise CatalogError("catalog of %d bytes exceeds %d" % (len(out), MAX_CATALOG_SIZE))
    return bytes(out)


def c_string(data):
    """A C string literal of the bytes; octal escapes never run into the next character."""
    out = ['"']
    for b in data:
        c = chr(b)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F and c != "?":
            out.append(c)
        else:
            out.append("\\%03o" % b)
    out.append('"')
    return "".join(out)


def english_header(english, only, above):
    lines = [
        "// Generated by tools/catalogs/embed_catalogs.py from",
        "// offline/routing/describer/messages/english.txt. Do not edit.",
        "#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_ENGLISH_MESSAGES_H_",
        "#define ZUD_OFFLINE_ROUTING_DESCRIBER_ENGLISH_MESSAGES_H_",
        "",
        "#include <cstdint>",
        "",
        "namespace zud {",
        "",
        "// A message id with the English wording that is the answer where no catalog has it.",
        "struct MessageWording {",
        "  int32_t id;",
        "  const char* english;",
        "};",
        "",
    ]
    for message_id, (constant, wording) in english.items():
        lines.append("inline constexpr MessageWording %s = {%d, %s};" %
                     (constant, message_id, c_string(wording)))
    lines += ["", "// Every message, in id order.", "inline constexpr MessageWording kEnglishMessages[] = {"]
    for message_id in sorted(english):
        lines.append("    %s," % english[message_id][0])
    lines += [
        "};",
        "",
        "// Ids that no built-in catalog holds: these and every id above the bound.",
        "inline constexpr int32_t kEnglishOnlyMessageIds[] = {%s};" %
        ", ".join(str(i) for i in sorted(only)),
        "inline constexpr int32_t kEnglishOnlyMessageIdsAbove = %d;" %
        (above if above is not None else INT32_MAX),
        "",
        "}  // namespace zud",
        "",
        "#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_ENGLISH_MESSAGES_H_",
        "",
    ]
    return "\n".join(lines)


def catalogs_source(english, only, above, catalogs, source_dir):
    blobs = []
    entries = []
    for source, locales in catalogs:
        english_based = source == "english" or source.startswith("english+")
        file_name = source[len("english+"):] if source.startswith("english+") else source
        own = {}
        if file_name != "english":
            own = read_catalog_source(os.path.join(source_dir, file_name), english)
            for message_id in own:
                if is_english_only(message_id, only, above):
                    raise CatalogError("%s: id %d stays English everywhere" % (source, message_id))
        records = own
        if english_based:
            records = {i: own.get(i, w) for i, (_, w) in english.items()
                       if not is_english_only(i, only, above)}
        member = gzip.compress(catalog_bytes(records), compresslevel=9, mtime=0)
        for locale in locales:
            entries.append((RESOURCE_PREFIX + locale + RESOURCE_SUFFIX, len(blobs)))
        blobs.append(member)
    entries.sort(key=lambda e: e[0].encode())
    lines = [
        "// Generated by tools/catalogs/embed_catalogs.py from",
        "// offline/routing/describer/messages/. Do not edit.",
        '#include "offline/routing/describer/embedded_resource_reader.h"',
        "",
        "namespace zud {",
        "namespace {",
        "",
    ]
    for index, blob in enumerate(blobs):
        lines.append("const unsigned char kCatalog%d[] = {" % index)
        for at in range(0, len(blob), 16):
            lines.append("    " + ", ".join("0x%02x" % b for b in blob[at:at + 16]) + ",")
        lines.append("};")
    lines += ["", "// Sorted by name.", "const EmbeddedResource kBuiltInResources[] = {"]
    for name, index in entries:
        lines.append("    {%s, kCatalog%d, sizeof(kCatalog%d)}," % (c_string(name.encode()), index, index))
    lines += [
        "};",
        "",
        "}  // namespace",
        "",
        "std::span<const EmbeddedResource> BuiltInResources() { return kBuiltInResources; }",
        "",
        "}  // namespace zud",
        "",
    ]
    return "\n".join(lines)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--english", required=True)
    parser.add_argument("--locales", required=True)
    parser.add_argument("--header", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args(argv)
    try:
        english = read_english(args.english)
        only, above, catalogs = read_locales(args.locales)
        source = catalogs_source(english, only, above, catalogs, os.path.dirname(args.locales))
        header = english_header(english, only, above)
    except (CatalogError, OSError) as e:
        print("embed_catalogs: %s" % e, file=sys.stderr)
        return 1
    write(args.header, header)
    write(args.source, source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
