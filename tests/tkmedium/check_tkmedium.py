#!/usr/bin/env python3
"""The native tkmedium against real inputs: every bad input ends with one line on stderr, a
non-zero exit and no medium; good media hold exactly the product, as Info-ZIP unzip extracts it,
and companion files at SETUP.EXE's exact time.

usage: check_tkmedium.py TKMEDIUM TKMEDIUM_TESTPW|- TEST_PASSWORD SETUP_EXE
TKMEDIUM_TESTPW is the same program built with TEST_PASSWORD as its default password ("-": none).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TKMEDIUM, TKMEDIUM_TESTPW, TEST_PASSWORD, SETUP_EXE = sys.argv[1:5]
COMPANIONS = ["README.TXT", "TARVIK.TXT", "LICENSE.TXT", "VENDOR.TXT", "WHATSNEW.TXT", "FILE_ID.DIZ", "ORDER.TXT"]
GiB = 1 << 30


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sparse(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


class Fixture(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="tkmedium-")
        self.product = os.path.join(self.root, "product")
        self.companions = os.path.join(self.root, "companions")
        self.out = os.path.join(self.root, "medium")
        os.mkdir(self.product)
        os.mkdir(self.companions)
        write(os.path.join(self.product, "tarvik32.ex_"), b"MZ main program stand-in\n")
        write(os.path.join(self.product, "manual.txt"), b"".join(b"Line %d of the manual.\r\n" % i for i in range(500)))
        write(os.path.join(self.product, "empty.txt"), b"")
        # Incompressible data: Deflate would grow it, so the writer stores it.
        write(os.path.join(self.product, "tkcore.dll"), os.urandom(70000))
        for name in COMPANIONS:
            write(os.path.join(self.companions, name), (name + " of the test medium.\r\n").encode())

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_tool(self, *options, tool=None):
        command = [tool or TKMEDIUM, *options, "--setup", SETUP_EXE, "--product", self.product,
                   "--companions", self.companions, self.out]
        return subprocess.run(command, capture_output=True, text=True, timeout=120)

    def leftovers(self):
        return [n for n in os.listdir(self.root) if n.startswith("medium")]


class BadInput(Fixture):
    def expect_refused(self, fragment, *options, tool=None):
        done = self.run_tool(*options, tool=tool)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        lines = done.stderr.splitlines()
        self.assertEqual(len(lines), 1, done.stderr)
        self.assertTrue(lines[0].startswith("tkmedium: "), lines[0])
        self.assertIn(fragment, lines[0])
        self.assertEqual(self.leftovers(), [], "no medium, whole or half-made")

    def test_companion_folder(self):
        cases = [
            ("missing", lambda: os.remove(os.path.join(self.companions, "VENDOR.TXT")), "missing companion file VENDOR.TXT"),
            ("extra", lambda: write(os.path.join(self.companions, "NOTES.TXT"), b"x"), 'extra companion file "NOTES.TXT"'),
            ("sub-folder", lambda: os.mkdir(os.path.join(self.companions, "more")), 'extra companion file "more"'),
            ("two cases of one name", lambda: write(os.path.join(self.companions, "readme.txt"), b"x"), "extra companion file"),
        ]
        for label, change, fragment in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                change()
                self.expect_refused(fragment)

    def test_product_folder(self):
        def emptied():
            for name in os.listdir(self.product):
                os.remove(os.path.join(self.product, name))

        cases = [
            ("empty", emptied, "is empty"),
            ("sub-folder", lambda: os.mkdir(os.path.join(self.product, "docs")),
             '"docs": the setup installs every entry directly into the install folder'),
            ("no main program", lambda: os.remove(os.path.join(self.product, "tarvik32.ex_")), 'no "tarvik32.ex_"'),
            ("not a plain file", lambda: os.mkfifo(os.path.join(self.product, "pipe")), "not a plain file"),
            ("missing", lambda: shutil.rmtree(self.product), "is not a folder"),
        ]
        for label, change, fragment in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                change()
                self.expect_refused(fragment)

    def test_names_the_engine_refuses(self):
        cases = [
            ("CON", "names a device"), ("nul.txt", "names a device"), ("com1 .txt", "names a device"),
            ("Lpt9", "names a device"), ("CONOUT$", "names a device"), ("aux.tar.gz", "names a device"),
            ("a:b.txt", "cannot hold"), ("what?.txt", "cannot hold"), ("tab\there", "cannot hold"),
            ("back\\slash", "cannot hold"), ("dot.", "ends in a space or a dot"), ("space ", "ends in a space"),
            ("caf\u00e9.txt", "outside ASCII"),
            ("TARVIK32.EX_", "differ only in case"),
            ("readme.txt", "companion file"), ("File_Id.Diz", "companion file"), ("tarvik32.exe", "installed name"),
        ]
        for name, fragment in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                write(os.path.join(self.product, name), b"data")
                self.expect_refused(fragment)

    def test_names_it_accepts(self):
        # Near misses of the device names are ordinary names.
        for name in ["COM0", "LPT10", "console.txt", "nul_", "CONIN", "x.con", "n" * 255]:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                write(os.path.join(self.product, name), b"data")
                done = self.run_tool()
                self.assertEqual(done.returncode, 0, done.stderr)

    def test_archives_the_engine_cannot_read(self):
        cases = [
            ("a file of 4 GiB", lambda: sparse(os.path.join(self.product, "big.bin"), 4 * GiB), (), "4 GiB or more"),
            ("a stored archive of 4 GiB", lambda: [sparse(os.path.join(self.product, n), 2 * GiB + 1) for n in ("a", "b")],
             ("-0",), "would reach 4 GiB"),
        ]
        for label, change, options, fragment in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                change()
                self.expect_refused(fragment, *options)

    def test_too_many_entries(self):
        for i in range(65535 - 3):
            open(os.path.join(self.product, "f%05d" % i), "wb").close()
        self.expect_refused("65,534")

    def test_encrypt_without_a_default_password(self):
        self.expect_refused("has none", "--encrypt")

    def test_command_line_and_setup(self):
        done = subprocess.run([TKMEDIUM, "--product", self.product, self.out], capture_output=True, text=True)
        self.assertEqual(done.returncode, 64)
        self.assertIn("usage:", done.stderr)
        os.mkdir(self.out)
        done = self.run_tool()
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("already exists", done.stderr)
        self.assertEqual(os.listdir(self.out), [], "an existing folder is left as it was")


class GoodMedium(Fixture):
    def check_medium(self, *options, tool=None, password=None):
        done = self.run_tool(*options, tool=tool)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("medium: " + self.out, done.stdout)
        total = sum(os.path.getsize(os.path.join(self.product, n)) for n in os.listdir(self.product))
        self.assertIn("setup.tk: 4 files, {:,} bytes in".format(total), done.stdout)
        names = sorted(os.listdir(self.out))
        self.assertEqual(names, sorted(["SETUP.EXE", "setup.tk"] + COMPANIONS))
        with open(SETUP_EXE, "rb") as a, open(os.path.join(self.out, "SETUP.EXE"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        setup_time = os.stat(SETUP_EXE).st_mtime_ns
        for name in ["SETUP.EXE"] + COMPANIONS:
            self.assertEqual(os.stat(os.path.join(self.out, name)).st_mtime_ns, setup_time, name)
        for name in COMPANIONS:
            with open(os.path.join(self.companions, name), "rb") as a, open(os.path.join(self.out, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        # Info-ZIP unzip extracts exactly the product, every byte and every name.
        extracted = os.path.join(self.root, "unzipped")
        command = ["unzip", "-qq", "-o"] + (["-P", password] if password else []) + \
                  [os.path.join(self.out, "setup.tk"), "-d", extracted]
        subprocess.run(command, check=True, timeout=60)
        self.assertEqual(sorted(os.listdir(extracted)), sorted(os.listdir(self.product)))
        for name in os.listdir(self.product):
            with open(os.path.join(self.product, name), "rb") as a, open(os.path.join(extracted, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
            # The entry's time is the product file's, to the two seconds of a DOS time.
            delta = os.stat(os.path.join(extracted, name)).st_mtime - os.stat(os.path.join(self.product, name)).st_mtime
            self.assertTrue(-2 < delta <= 0, (name, delta))
        listing = subprocess.run(["unzip", "-Z", "-v", os.path.join(self.out, "setup.tk")], capture_output=True,
                                 text=True, check=True).stdout
        shutil.rmtree(extracted)
        return listing

    def test_every_level_extracts_identically(self):
        for options, methods in [((), "deflated"), (("-9",), "deflated"), (("-0",), "none (stored)")]:
            with self.subTest(options):
                if os.path.exists(self.out):
                    shutil.rmtree(self.out)
                listing = self.check_medium(*options)
                self.assertIn("compression method:                             " + methods, listing)
                self.assertNotIn("encrypted", listing.replace("not encrypted", ""))

    def test_encrypted_with_the_builds_default_password(self):
        if TKMEDIUM_TESTPW == "-":
            self.skipTest("this build configures a default password of its own")
        listing = self.check_medium("--encrypt", tool=TKMEDIUM_TESTPW, password=TEST_PASSWORD)
        self.assertEqual(listing.count("file security status:                           encrypted"), 4)
        # A wrong password is refused by unzip: the archive is really encrypted.
        wrong = subprocess.run(["unzip", "-t", "-P", "wrong", os.path.join(self.out, "setup.tk")],
                               capture_output=True, text=True)
        self.assertNotEqual(wrong.returncode, 0)

    def test_main_program_in_any_case(self):
        os.rename(os.path.join(self.product, "tarvik32.ex_"), os.path.join(self.product, "TARVIK32.EX_"))
        self.check_medium()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
