"""The product's names as common/product.h gives them, for the Python tests: each constant string
and the table of companion names, read from the header itself."""
import os
import re

HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "common", "product.h")


def _text():
    with open(HEADER) as f:
        return f.read()


def string_constant(name):
    """The value of `static const char NAME[] = "...";` (C escapes of backslashes undone)."""
    match = re.search(r'\bconst char %s\[\] = "((?:[^"\\]|\\.)*)";' % re.escape(name), _text())
    if not match:
        raise KeyError(name)
    return match.group(1).replace("\\\\", "\\")


def companion_names():
    """The names of the COMPANION_NAMES table, in order."""
    text = _text()
    count = int(re.search(r"\bCOMPANION_COUNT = (\d+)", text).group(1))
    table = re.search(r"\bCOMPANION_NAMES\[COMPANION_COUNT\] = \{(.*?)\};", text, re.S).group(1)
    names = re.findall(r'"([^"]*)"', table)
    if len(names) != count:
        raise ValueError("COMPANION_NAMES holds %d names, COMPANION_COUNT says %d" % (len(names), count))
    return names
