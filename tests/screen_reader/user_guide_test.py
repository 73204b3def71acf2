#!/usr/bin/python3
"""The User Guide: well-formed HTML for a screen reader, and complete.

Usage: user_guide_test.py GUIDE EXPECTED_TREE [CMAKE BUILD_DIR]

The structure check is stricter than the HTML parsing rules: every element
that is not void must be closed explicitly and in order, so that what a
browser builds is exactly what the source says. With CMAKE and BUILD_DIR the
installation is also checked: the guide lands in share/doc/tarnwick beside
the installed program's prefix.
"""

import filecmp
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
KNOWN = VOID | {
    "a", "abbr", "article", "aside", "b", "blockquote", "body", "caption", "code", "dd", "div", "dl", "dt",
    "em", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "html", "i", "kbd", "li", "main",
    "nav", "ol", "p", "pre", "section", "small", "span", "strong", "style", "table", "tbody", "td", "tfoot",
    "th", "thead", "title", "tr", "ul",
}
# Elements that may only stand directly inside one of the listed parents.
PARENTS = {
    "li": {"ul", "ol"},
    "dt": {"dl"},
    "dd": {"dl"},
    "tr": {"thead", "tbody", "tfoot"},
    "th": {"tr"},
    "td": {"tr"},
    "thead": {"table"},
    "tbody": {"table"},
    "tfoot": {"table"},
    "caption": {"table"},
    "head": {"html"},
    "body": {"html"},
    "title": {"head"},
    "meta": {"head"},
    "style": {"head"},
}
# Elements whose only element children may be the listed ones.
CHILDREN = {
    "ul": {"li"},
    "ol": {"li"},
    "dl": {"dt", "dd"},
    "table": {"caption", "thead", "tbody", "tfoot"},
    "thead": {"tr"},
    "tbody": {"tr"},
    "tr": {"th", "td"},
}
# A paragraph ends where any of these starts, so one inside it would be misnested.
BLOCK = {
    "article", "aside", "blockquote", "div", "dl", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header",
    "main", "nav", "ol", "p", "pre", "section", "table", "ul",
}
HEADINGS = {"h1", "h2", "h3", "h4", "h5", "h6"}


class GuideChecker(html.parser.HTMLParser):
    """Collects structure faults, ids, links, headings and the text of a page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.faults = []
        self.stack = []
        self.ids = []
        self.links = []  # (href, text)
        self.headings = []  # (level, text)
        self.tables = []  # number of header cells per table
        self.text = []
        self.doctype = None
        self.lang = None
        self.charset = None
        self.titles = []
        self._link = None
        self._heading = None
        self._title = None
        self._first_tag_seen = False

    def _where(self):
        line, column = self.getpos()
        return f"line {line}, column {column + 1}"

    def handle_decl(self, decl):
        if self._first_tag_seen:
            self.faults.append(f"doctype after the first element at {self._where()}")
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        self._first_tag_seen = True
        attributes = dict(attrs)
        where = self._where()
        if tag not in KNOWN:
            self.faults.append(f"unknown element <{tag}> at {where}")
        parent = self.stack[-1] if self.stack else None
        if tag in PARENTS and parent not in PARENTS[tag]:
            self.faults.append(f"<{tag}> inside <{parent}> at {where}")
        if parent in CHILDREN and tag not in CHILDREN[parent]:
            self.faults.append(f"<{tag}> directly inside <{parent}> at {where}")
        if tag in BLOCK and "p" in self.stack:
            self.faults.append(f"<{tag}> inside a paragraph at {where}")
        if "id" in attributes:
            self.ids.append(attributes["id"])
        if tag == "html":
            self.lang = attributes.get("lang")
        if tag == "meta" and "charset" in attributes:
            self.charset = attributes["charset"]
        if tag == "img" and not (attributes.get("alt") or "").strip():
            self.faults.append(f"image without a text alternative at {where}")
        if tag == "a":
            self._link = [attributes.get("href"), ""]
        if tag in HEADINGS:
            self._heading = [int(tag[1]), ""]
        if tag == "title":
            self._title = ""
        if tag == "table":
            self.tables.append(0)
        if tag == "th" and self.tables:
            self.tables[-1] += 1
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        if tag not in VOID:
            self.faults.append(f"self-closing <{tag}/> at {self._where()}")
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.stack.pop()

    def handle_endtag(self, tag):
        where = self._where()
        if tag in VOID:
            self.faults.append(f"end tag of the void element <{tag}> at {where}")
            return
        if not self.stack:
            self.faults.append(f"stray </{tag}> at {where}")
            return
        if self.stack[-1] != tag:
            self.faults.append(f"</{tag}> closes <{self.stack[-1]}> at {where}")
            if tag in self.stack:
                while self.stack.pop() != tag:
                    pass
            return
        self.stack.pop()
        if tag == "a" and self._link:
            self.links.append(tuple(self._link))
            self._link = None
        if tag in HEADINGS and self._heading:
            self.headings.append(tuple(self._heading))
            self._heading = None
        if tag == "title" and self._title is not None:
            self.titles.append(self._title.strip())
            self._title = None

    def handle_data(self, data):
        if self.stack and self.stack[-1] == "style":
            return
        self.text.append(data)
        if self._link:
            self._link[1] += data
        if self._heading:
            self._heading[1] += data
        if self._title is not None:
            self._title += data

    def close(self):
        super().close()
        for tag in reversed(self.stack):
            self.faults.append(f"<{tag}> is never closed")


def check(source):
    """Every fault of `source` as a sentence, and the parsed checker."""
    checker = GuideChecker()
    checker.feed(source)
    checker.close()
    faults = list(checker.faults)
    if (checker.doctype or "").lower() != "doctype html":
        faults.append("the page does not start with <!DOCTYPE html>")
    seen = set()
    for element_id in checker.ids:
        if element_id in seen:
            faults.append(f"the id {element_id!r} is used more than once")
        seen.add(element_id)
    for href, text in checker.links:
        if not (text or "").strip():
            faults.append(f"the link to {href!r} has no text")
        if href and href.startswith("#") and href[1:] not in seen:
            faults.append(f"the link target {href!r} does not exist")
    previous = 0
    for level, text in checker.headings:
        if level > previous + 1:
            faults.append(f"heading level {level} follows level {previous}: {text.strip()!r}")
        previous = level
    if [level for level, _ in checker.headings].count(1) != 1:
        faults.append("the page needs exactly one first-level heading")
    for index, header_cells in enumerate(checker.tables):
        if header_cells == 0:
            faults.append(f"table {index + 1} has no header cells")
    return faults, checker


def spoken_text(checker):
    return re.sub(r"\s+", " ", "".join(checker.text))


def alt_shortcut(value):
    """'<Alt>p' as the guide writes it: 'Alt+P'."""
    match = re.fullmatch(r"<Alt>(\w)", value)
    return f"Alt+{match.group(1).upper()}" if match else None


class CheckerFindsFaults(unittest.TestCase):
    """The checker itself: each kind of fault in a small page is reported."""

    PAGE = ('<!DOCTYPE html><html lang="en-GB"><head><meta charset="utf-8"><title>T</title></head>'
            "<body>{}</body></html>")

    def faults_of(self, body):
        return check(self.PAGE.format(body))[0]

    def test_a_sound_page_has_no_faults(self):
        body = ('<h1 id="top">T</h1><h2>A</h2><h3>B</h3><h2>C</h2><p><a href="#top">Top</a></p>'
                '<ul><li>one</li></ul><table><thead><tr><th>K</th></tr></thead>'
                '<tbody><tr><td>v</td></tr></tbody></table><img src="x.png" alt="A chart">')
        self.assertEqual(self.faults_of(body), [])

    def test_each_fault_is_reported(self):
        cases = [
            ("<h1>T</h1><p><em>x</p></em>", "closes"),
            ("<h1>T</h1><div>", "closes <div>"),
            ("<h1>T</h1></div>", "closes <body>"),
            ('<h1 id="a">T</h1><p id="a">x</p>', "more than once"),
            ('<h1>T</h1><a href="#nowhere">x</a>', "does not exist"),
            ('<h1 id="t">T</h1><a href="#t"></a>', "no text"),
            ("<h1>T</h1><h3>skipped</h3>", "level 3 follows level 1"),
            ("<h2>T</h2>", "level 2 follows level 0"),
            ("<h1>T</h1><h1>U</h1>", "exactly one"),
            ("<h1>T</h1><ul><p>x</p></ul>", "directly inside <ul>"),
            ("<h1>T</h1><li>x</li>", "<li> inside <body>"),
            ("<h1>T</h1><p>a<ul><li>b</li></ul></p>", "inside a paragraph"),
            ("<h1>T</h1><table><tbody><tr><td>x</td></tr></tbody></table>", "no header cells"),
            ('<h1>T</h1><img src="x.png">', "text alternative"),
            ("<h1>T</h1><blink>x</blink>", "unknown element"),
        ]
        for body, expected in cases:
            with self.subTest(body=body):
                faults = self.faults_of(body)
                self.assertTrue(any(expected in fault for fault in faults), faults)

    def test_a_page_without_doctype_or_its_end_is_reported(self):
        faults = check('<html lang="en"><head><title>T</title></head><body><h1>T</h1>')[0]
        self.assertIn("the page does not start with <!DOCTYPE html>", faults)
        self.assertIn("<body> is never closed", faults)
        self.assertIn("<html> is never closed", faults)


class UserGuide(unittest.TestCase):
    guide = None
    tree = None

    @classmethod
    def setUpClass(cls):
        with open(cls.guide, encoding="utf-8") as source:  # fails on anything but UTF-8
            cls.source = source.read()
        cls.faults, cls.checker = check(cls.source)
        cls.text = spoken_text(cls.checker)
        with open(cls.tree, encoding="utf-8") as tree:
            cls.expected = json.load(tree)

    def test_is_well_formed_html_with_unique_ids_and_working_links(self):
        self.assertEqual(self.faults, [])

    def test_declares_british_english_utf8_and_a_title(self):
        self.assertEqual(self.checker.lang, "en-GB")
        self.assertEqual((self.checker.charset or "").lower(), "utf-8")
        self.assertEqual(self.checker.titles, ["Tarnwick User Guide"])

    def test_contents_link_to_every_section(self):
        internal = {href[1:] for href, _ in self.checker.links if href and href.startswith("#")}
        second_level = [text for level, text in self.checker.headings if level == 2 and text != "Contents"]
        self.assertGreaterEqual(len(second_level), 10)
        heading_ids = set(re.findall(r'<h2 id="([^"]+)"', self.source)) - {"contents-heading"}
        self.assertEqual(heading_ids - internal, set())

    def test_every_alt_shortcut_of_the_main_window_is_described(self):
        shortcuts = {alt_shortcut(control["shortcut"]) for control in self.expected["main_window"]}
        shortcuts.discard(None)
        self.assertGreaterEqual(len(shortcuts), 15)
        missing = sorted(s for s in shortcuts if not re.search(re.escape(s) + r"\b", self.text))
        self.assertEqual(missing, [])

    def test_every_key_of_the_main_window_is_described(self):
        keys = ["Control+1", "Control+2", "Control+3", "Control+4", "F6", "Control+F6", "Control+Comma",
                "Control+Shift+C", "Control+Shift+I", "F1", "Shift+F1", "Control+F1", "Escape"]
        self.assertEqual([key for key in keys if key not in self.text], [])

    def test_every_named_control_is_described_by_its_name(self):
        names = set()
        for group in ("main_window", "dialogs"):
            for control in self.expected[group]:
                if control.get("name") and control.get("role") != "page tab":
                    names.add(control["name"])
        self.assertGreaterEqual(len(names), 40)
        self.assertEqual(sorted(name for name in names if name not in self.text), [])


class Installation(unittest.TestCase):
    cmake = None
    build = None

    def test_installs_the_program_and_the_guide_in_its_documentation_folder(self):
        if not self.cmake:
            self.skipTest("no build folder given")
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run([self.cmake, "--install", self.build, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            guide = os.path.join(prefix, "share", "doc", "tarnwick", "UserGuide.html")
            self.assertTrue(os.path.isfile(os.path.join(prefix, "bin", "tarnwick")))
            self.assertTrue(filecmp.cmp(guide, UserGuide.guide, shallow=False))


if __name__ == "__main__":
    arguments = sys.argv[1:]
    if len(arguments) not in (2, 4):
        sys.exit(__doc__)
    UserGuide.guide, UserGuide.tree = arguments[:2]
    if len(arguments) == 4:
        Installation.cmake, Installation.build = arguments[2:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
