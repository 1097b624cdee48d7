#!/usr/bin/env python3
"""The scripts that lay out media by hand keep their own list of the companion files (a shell
script cannot include common/product.h): each list must name exactly the header's companion files,
in its order, and each product file name a script writes must be the header's spelling."""
import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import product_header  # noqa: E402

# Each script, and the header's names that it writes into a product folder or a medium.
SCRIPTS = {
    "scripts/demo.sh": ["MAIN_PROGRAM_STORED"],
    "scripts/bench.sh": ["MAIN_PROGRAM_STORED", "SETUP_PROGRAM_NAME"],
    "tests/data/make_setup_products.sh": ["MAIN_PROGRAM_STORED"],
}


def companion_lists(text):
    """The word lists of every `for name in ...; do` loop over companion files."""
    return [line.split() for line in re.findall(r"^\s*for name in ([^;]*); do", text, re.M)]


class ScriptNames(unittest.TestCase):
    def test_companion_lists_equal_the_header(self):
        expected = product_header.companion_names()
        for script in SCRIPTS:
            with self.subTest(script=script):
                with open(os.path.join(ROOT, script)) as f:
                    lists = companion_lists(f.read())
                self.assertEqual(len(lists), 1, "one list of companion files")
                self.assertEqual(lists[0], expected)

    def test_file_names_are_the_headers(self):
        for script, constants in SCRIPTS.items():
            with open(os.path.join(ROOT, script)) as f:
                text = f.read()
            for constant in constants:
                with self.subTest(script=script, constant=constant):
                    name = product_header.string_constant(constant)
                    self.assertIsNotNone(re.search(r"[/\" ]%s\b" % re.escape(name), text), "%s never named" % name)


if __name__ == "__main__":
    unittest.main()
