#!/usr/bin/env python3
"""Writes platform/text/html_entities.cpp: the named character references of HTML.

The list is the HTML standard's table of named character references. By default it is taken
from Python's html.entities.html5, which is that table; --json FILE reads the table as the
standard publishes it instead (https://html.spec.whatwg.org/entities.json). Only the names that
end in ";" are kept, without the ";", sorted in byte order for the binary search of
findHtmlEntity; each value is the UTF-8 form of its one or two code points.

  scripts/dev/make_html_entities.py            # rewrites the file
  scripts/dev/make_html_entities.py --check    # fails if the committed file differs
"""
import argparse
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TARGET = os.path.join(ROOT, "platform", "text", "html_entities.cpp")

HEAD = """\
// Named character references of HTML (the full list of names that end in ";", without the ";").
// Sorted by name in byte order for binary search. Generated from the HTML standard's table of
// named character references; each value is the UTF-8 form of its one or two code points.

#include "platform/text/html_entities.h"

#include <algorithm>
#include <iterator>

namespace platform::text {

namespace {

const HtmlEntity kEntities[] = {
"""

TAIL = """\
};

}  // namespace

const HtmlEntity* findHtmlEntity(std::string_view name) {
    const auto* end = std::end(kEntities);
    const auto* it =
        std::lower_bound(std::begin(kEntities), end, name,
                         [](const HtmlEntity& e, std::string_view n) { return e.name < n; });
    if (it == end || it->name != name) return nullptr;
    return it;
}

size_t htmlEntityCount() {
    return std::size(kEntities);
}

}  // namespace platform::text
"""


def table(json_path):
    """Name (with its ";" where it has one) to the text it stands for."""
    if json_path is None:
        from html.entities import html5
        return dict(html5)
    with open(json_path, encoding="utf-8") as f:
        data = json.load(f)
    # entities.json: "&name;": {"codepoints": [...], "characters": "..."}
    return {name[1:]: "".join(map(chr, entry["codepoints"])) for name, entry in data.items()}


def render(entities):
    rows = sorted((name[:-1].encode("ascii"), text.encode("utf-8"))
                  for name, text in entities.items() if name.endswith(";"))
    lines = ['    {"%s", "%s"},\n' % (name.decode("ascii"), "".join("\\x%02x" % b for b in text))
             for name, text in rows]
    return HEAD + "".join(lines) + TAIL


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--json", metavar="FILE", help="the standard's entities.json")
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed file instead of writing it")
    args = parser.parse_args()
    text = render(table(args.json)).encode("utf-8")
    if args.check:
        with open(TARGET, "rb") as f:
            if f.read() != text:
                print("%s differs from what the generator writes" % os.path.relpath(TARGET, ROOT),
                      file=sys.stderr)
                return 1
        print("%s is up to date" % os.path.relpath(TARGET, ROOT))
        return 0
    with open(TARGET, "wb") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
