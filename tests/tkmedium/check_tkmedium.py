#!/usr/bin/env python3
"""tkmedium against real inputs: every bad input ends with one line on stderr, a non-zero exit and
no medium; good media hold exactly the product, as Info-ZIP unzip extracts it, and companion files
at SETUP.EXE's exact time; --sign runs a signer on SETUP.EXE before the companion files are
stamped; --check finds each fault of a medium on a line of its own. Output is read by line prefix.

usage: check_tkmedium.py TKMEDIUM TKMEDIUM_TESTPW|- TEST_PASSWORD MAKE_SETUP_IMAGE TEST_SIGNER
       check_tkmedium.py --wine RUNNER PREFIX TKMEDIUM.EXE SETUP.EXE TEST_SIGNER.EXE
TKMEDIUM_TESTPW is the same program built with TEST_PASSWORD as its default password ("-": none);
MAKE_SETUP_IMAGE writes a small image of a setup program. With --wine, the Win32 program runs under
RUNNER (wine-run.sh) on what only a host can make (a symbolic link, a FIFO), in folders under the
prefix's drive C:, given by their C: paths.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import product_header  # noqa: E402

WINE = sys.argv[1] == "--wine"
if WINE:
    RUNNER, PREFIX, TKMEDIUM, BUILT_SETUP_EXE, TEST_SIGNER = sys.argv[2:7]
    PREFIX = os.environ.get("TK_WINEPREFIX", PREFIX)
    DRIVE_C = os.path.join(PREFIX, "drive_c")
    TKMEDIUM_TESTPW, TEST_PASSWORD, MAKE_SETUP_IMAGE = "-", "", None
else:
    TKMEDIUM, TKMEDIUM_TESTPW, TEST_PASSWORD, MAKE_SETUP_IMAGE, TEST_SIGNER = sys.argv[1:6]
COMPANIONS = product_header.companion_names()
GiB = 1 << 30
MiB = 1 << 20


def windows_path(path):
    """The path as the Win32 program is given it: below drive C: under Wine, unchanged natively."""
    if not WINE:
        return path
    relative = os.path.relpath(path, DRIVE_C)
    assert not relative.startswith(".."), path
    return "C:\\" + relative.replace("/", "\\")


def tkmedium(*args, tool=None, timeout=120):
    command = ([RUNNER] if WINE else []) + [tool or TKMEDIUM, *args]
    return subprocess.run(command, capture_output=True, text=True, timeout=timeout)


def lines_with(prefix, text):
    return [line[len(prefix):] for line in text.splitlines() if line.startswith(prefix)]


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sparse(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


class Fixture(unittest.TestCase):
    def setUp(self):
        if WINE:
            os.makedirs(os.path.join(DRIVE_C, "tkmedium-tests"), exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="tkmedium-", dir=os.path.join(DRIVE_C, "tkmedium-tests") if WINE else None)
        self.setup_exe = os.path.join(self.root, "SETUP.EXE")
        if WINE:
            shutil.copy2(BUILT_SETUP_EXE, self.setup_exe)
        else:
            subprocess.run([MAKE_SETUP_IMAGE, self.setup_exe], check=True)
        self.product = os.path.join(self.root, "product")
        self.companions = os.path.join(self.root, "companions")
        self.out = os.path.join(self.root, "medium")
        os.mkdir(self.product)
        os.mkdir(self.companions)
        write(os.path.join(self.product, "tarvik32.ex_"), b"MZ main program stand-in\n")
        write(os.path.join(self.product, "manual.txt"), b"".join(b"Line %d of the manual.\r\n" % i for i in range(500)))
        write(os.path.join(self.product, "empty.txt"), b"")
        # Incompressible data: Deflate would grow it, so the writer stores it.
        write(os.path.join(self.product, "tkcore.dll"), random.Random(70000).randbytes(70000))
        for name in COMPANIONS:
            write(os.path.join(self.companions, name), (name + " of the test medium.\r\n").encode())

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)
        if WINE:
            try:
                os.rmdir(os.path.dirname(self.root))  # the shared parent goes with the last test's folder
            except OSError:
                pass

    def run_tool(self, *options, tool=None, setup=None):
        return tkmedium(*options, "--setup", windows_path(setup or self.setup_exe), "--product",
                        windows_path(self.product), "--companions", windows_path(self.companions),
                        windows_path(self.out), tool=tool)

    def leftovers(self):
        return [n for n in os.listdir(self.root) if n.startswith("medium")]

    def expect_refused(self, fragment, *options, tool=None, setup=None, others=False):
        """One line naming the fault (after any lines of a signer's own when others is set)."""
        done = self.run_tool(*options, tool=tool, setup=setup)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        lines = done.stderr.splitlines()
        if not others:
            self.assertEqual(len(lines), 1, done.stderr)
        self.assertTrue(lines and lines[-1].startswith("tkmedium: "), done.stderr)
        self.assertIn(fragment, lines[-1])
        self.assertEqual(self.leftovers(), [], "no medium, whole or half-made")


class Refusals(Fixture):
    def test_what_is_not_a_plain_file_of_the_product(self):
        """A link's target would land in the archive without a word, and an open of a FIFO waits
        (natively) or reads it as an empty file (under Wine)."""
        def outside(name=""):
            return os.path.join(self.root, "outside", name)

        cases = [
            ("a link to a file outside", lambda: os.symlink(outside("secret.txt"), os.path.join(self.product, "notes.txt")),
             "link" if not WINE else "lies outside the folder"),
            ("a link to a folder", lambda: os.symlink(outside(), os.path.join(self.product, "docs")),
             "symbolic link" if not WINE else "sub-folder"),
            ("a FIFO", lambda: os.mkfifo(os.path.join(self.product, "pipe")), "not a plain file"),
            ("a link among the companion files", lambda: (
                os.remove(os.path.join(self.companions, "ORDER.TXT")),
                os.symlink(outside("secret.txt"), os.path.join(self.companions, "ORDER.TXT"))),
             'companion file "ORDER.TXT" ' + ("is a symbolic link" if not WINE else "lies outside the folder")),
        ]
        if not WINE:
            # Natively every link is refused, even one to a file of the folder.
            cases.append(("a link inside the folder", lambda: os.symlink("manual.txt", os.path.join(self.product, "m2.txt")),
                          'product file "m2.txt" is a symbolic link'))
        for label, change, fragment in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                os.mkdir(outside())
                write(outside("secret.txt"), b"a file outside the product folder\n")
                change()
                self.expect_refused(fragment)

    if WINE:
        def test_a_link_inside_the_folder_is_packed_under_wine(self):
            """Its final path lies in the product folder: the archive holds a second copy."""
            os.symlink("manual.txt", os.path.join(self.product, "m2.txt"))
            done = self.run_tool()
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("m2.txt", lines_with("packing: ", done.stdout)[1])


class BadInput(Fixture):

    def setUp(self):
        if WINE:
            self.skipTest("natively only; tests/tkmedium/medium_test.cpp runs tkmedium.exe on these")
        super().setUp()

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
            ("TKSHLSTB.DLL", "shell-extension stub"), ("tkshlstb.dll", "shell-extension stub"),
            ("SETUP.EXE", "medium's own files"), ("setup.tk", "medium's own files"), ("Setup.Tk", "medium's own files"),
            ("~TKSETUP.TMP", "record of a run"), ("~tksetup.tmp", "record of a run"),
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

    def test_setup_programs_it_refuses(self):
        text = os.path.join(self.root, "readme-setup.txt")
        write(text, b"".join(b"Line %d of a text file.\r\n" % i for i in range(10)))
        main_program = os.path.join(self.root, "TARVIK32.EXE")
        subprocess.run([MAKE_SETUP_IMAGE, main_program, "OTHERRES"], check=True)
        cases = [
            ("a text file", text, "is not a Windows program (it has no MZ header)"),
            ("the main program's stand-in", os.path.join(self.product, "tarvik32.ex_"),
             "is not a Windows program (it is shorter than an MZ header)"),
            ("a program without the stub", main_program, "carries no stub resource"),
        ]
        for label, setup, fragment in cases:
            with self.subTest(label):
                self.expect_refused("the setup program " + setup + " " + fragment, setup=setup)

    def test_command_line_and_setup(self):
        done = subprocess.run([TKMEDIUM, "--product", self.product, self.out], capture_output=True, text=True)
        self.assertEqual(done.returncode, 64)
        self.assertIn("usage:", done.stderr)
        self.assertEqual(done.stdout, "")
        done = subprocess.run([TKMEDIUM, "--help"], capture_output=True, text=True)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(done.stdout.startswith("usage: tkmedium "), done.stdout)
        for option in ["--sign", "--check", "--help", "--encrypt"]:
            self.assertIn(option, done.stdout)
        done = self.run_tool("--sign", "true")
        self.assertEqual(done.returncode, 64)
        self.assertIn("--sign needs {}", done.stderr)
        os.mkdir(self.out)
        done = self.run_tool()
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("already exists", done.stderr)
        self.assertEqual(os.listdir(self.out), [], "an existing folder is left as it was")


class GoodMedium(Fixture):
    def setUp(self):
        if WINE:
            self.skipTest("natively only; tests/tkmedium/medium_test.cpp runs tkmedium.exe on media")
        super().setUp()

    def check_medium(self, *options, tool=None, password=None):
        done = self.run_tool(*options, tool=tool)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("medium: " + self.out, done.stdout)
        total = sum(os.path.getsize(os.path.join(self.product, n)) for n in os.listdir(self.product))
        self.assertIn("setup.tk: 4 files, {:,} bytes in".format(total), done.stdout)
        names = sorted(os.listdir(self.out))
        self.assertEqual(names, sorted(["SETUP.EXE", "setup.tk"] + COMPANIONS))
        with open(self.setup_exe, "rb") as a, open(os.path.join(self.out, "SETUP.EXE"), "rb") as b:
            self.assertEqual(a.read(), b.read())
        setup_time = os.stat(self.setup_exe).st_mtime_ns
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

    def test_a_line_per_file_as_it_starts_and_percentages_above_64_MB(self):
        # A size whose tenths fall inside the pieces read (64 KiB each), not at their ends.
        sparse(os.path.join(self.product, "big.bin"), 70 * MiB + 12345)
        done = self.run_tool()
        self.assertEqual(done.returncode, 0, done.stderr)
        packing = lines_with("packing: ", done.stdout)
        names = sorted(os.listdir(self.product))
        starts = [line for line in packing if line.endswith(" bytes")]
        self.assertEqual(starts, ["%s, %s bytes" % (n, "{:,}".format(os.path.getsize(os.path.join(self.product, n))))
                                  for n in names])
        self.assertEqual([line for line in packing if line.startswith("big.bin ")],
                         ["big.bin %d%%" % p for p in range(10, 101, 10)])
        self.assertFalse([line for line in packing if "%" in line and not line.startswith("big.bin ")], packing)
        self.assertEqual(len(lines_with("packed: ", done.stdout)), len(names))
        # Progress comes before the result lines.
        lines = done.stdout.splitlines()
        self.assertLess(max(i for i, l in enumerate(lines) if l.startswith("packing: ")),
                        min(i for i, l in enumerate(lines) if l.startswith("packed: ")))

    def test_main_program_in_any_case(self):
        os.rename(os.path.join(self.product, "tarvik32.ex_"), os.path.join(self.product, "TARVIK32.EX_"))
        self.check_medium()


class Signing(Fixture):
    def setUp(self):
        if WINE:
            self.skipTest("natively only; tests/tkmedium/medium_test.cpp signs with test_signer.exe")
        super().setUp()

    def test_signed_setup_and_companions_at_its_new_time(self):
        # A path the shell must not read: a space, a quote, a dollar sign and a semicolon.
        odd = os.path.join(self.root, "it's a $HOME; dir")
        os.mkdir(odd)
        self.out = os.path.join(odd, "medium")
        old = os.stat(self.setup_exe).st_mtime_ns
        done = self.run_tool("--sign", TEST_SIGNER + " sign {}")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(lines_with("signed: ", done.stdout), ["SETUP.EXE by " + TEST_SIGNER + " sign {}"])
        signed = os.path.join(self.out, "SETUP.EXE")
        with open(self.setup_exe, "rb") as a, open(signed, "rb") as b:
            original, after = a.read(), b.read()
        self.assertIn(b"a PKCS#7 signature of the test signer", after[len(original):], "the signer appended its table")
        setup_time = os.stat(signed).st_mtime_ns
        self.assertNotEqual(setup_time, old)
        for name in COMPANIONS:
            self.assertEqual(os.stat(os.path.join(self.out, name)).st_mtime_ns, setup_time, name)
        self.assertEqual(tkmedium("--check", self.out).returncode, 0)

    def test_signers_that_fail_or_break_the_program(self):
        cases = [
            ("an exit status of 2", TEST_SIGNER + " fail {}", "the signing command exited with 2"),
            ("the resources gone", TEST_SIGNER + " strip {}", "the signed SETUP.EXE has no resources"),
            ("the file cut short", "head -c 100 {} > {}.cut && mv {}.cut {}", "the signed SETUP.EXE is not a Windows program"),
            ("a signer that cannot be found", "/nonexistent/signer {}", "exited with 127"),
        ]
        for label, command, fragment in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                self.expect_refused(fragment, "--sign", command, others=True)


class Checking(Fixture):
    """--check on media made by tkmedium and then spoilt as a copy, a download or a disk would."""

    def setUp(self):
        if WINE:
            self.skipTest("natively only; tests/tkmedium/medium_test.cpp checks media with tkmedium.exe")
        super().setUp()
        write(os.path.join(self.product, "nux.txt"), b"not for a device\n")
        write(os.path.join(self.product, "~TKSETUP.TMQ"), b"almost the record folder\n")
        done = self.run_tool("-0")
        self.assertEqual(done.returncode, 0, done.stderr)

    def faults(self, expect_code):
        done = tkmedium("--check", self.out)
        self.assertEqual(done.returncode, expect_code, done.stdout + done.stderr)
        self.assertEqual(len(lines_with("check: ", done.stdout)), 1, done.stdout)
        return lines_with("fault: ", done.stdout)

    def edit_archive(self, old, new):
        path = os.path.join(self.out, "setup.tk")
        with open(path, "rb") as f:
            data = f.read()
        self.assertIn(old, data)
        stamp = os.stat(path).st_mtime_ns
        write(path, data.replace(old, new))
        os.utime(path, ns=(stamp, stamp))

    def test_a_good_medium(self):
        self.assertEqual(self.faults(0), [])

    def test_companions_to_the_100_ns_unit(self):
        # SETUP.EXE at a whole 100-ns unit; Wine drops what a native time has below it.
        base = 1700000000 * 10**9 + 123456700
        os.utime(os.path.join(self.out, "SETUP.EXE"), ns=(base, base))
        for name in COMPANIONS:
            os.utime(os.path.join(self.out, name), ns=(base, base))
        cases = [(99, []), (100, ["1 units of 100 ns later"]), (-1, ["1 units of 100 ns earlier"]),
                 (10**9, ["10000000 units of 100 ns later"])]
        for delta, expected in cases:
            with self.subTest(delta):
                os.utime(os.path.join(self.out, "VENDOR.TXT"), ns=(base + delta, base + delta))
                faults = self.faults(1 if expected else 0)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, fragment in zip(faults, expected):
                    self.assertTrue(fault.startswith("VENDOR.TXT is not stamped"), fault)
                    self.assertIn(fragment, fault)
                    self.assertIn("message 1023", fault)

    def test_a_medium_copied_without_its_times(self):
        """cp -r: each copy gets the time it was written; SETUP.EXE here a second after the rest."""
        copy = os.path.join(self.root, "copy")
        os.mkdir(copy)
        for name in os.listdir(self.out):
            shutil.copyfile(os.path.join(self.out, name), os.path.join(copy, name))
        later = os.stat(os.path.join(copy, "SETUP.EXE")).st_mtime_ns + 10**9
        os.utime(os.path.join(copy, "SETUP.EXE"), ns=(later, later))
        self.out = copy
        faults = self.faults(1)
        self.assertEqual([f.split(" ")[0] for f in faults], COMPANIONS)
        for fault in faults:
            self.assertIn("is not stamped with the last-write time of SETUP.EXE", fault)
            self.assertIn("--sign", fault)

    def test_each_fault_on_a_line(self):
        cases = [
            ("a damaged entry", lambda: self.edit_archive(b"Line 3 of the manual", b"Line 3 of the manuaX"),
             ["setup.tk: the setup's engine stops with \"ZIP damaged: file manual.txt: Bad CRC"]),
            ("an entry named like a device", lambda: self.edit_archive(b"nux.txt", b"nul.txt"),
             ['setup.tk: the entry "nul.txt" names a device']),
            # The engine's rule: a device name ends at a colon as at a dot.
            ("an entry named like a device before a colon", lambda: self.edit_archive(b"nux.txt", b"aux:txt"),
             ['setup.tk: the entry "aux:txt" names a device']),
            ("an entry named like the record folder", lambda: self.edit_archive(b"~TKSETUP.TMQ", b"~TKSETUP.TMP"),
             ['setup.tk: the entry "~TKSETUP.TMP" is the name of the setup\'s record folder']),
            ("no main program", lambda: self.edit_archive(b"tarvik32.ex_", b"tarvik32.exx"),
             ["setup.tk holds no tarvik32.ex_"]),
            ("an end record that lists an entry more", lambda: self.edit_end_count(1),
             ["setup.tk: the setup's reading of the central directory stops with \""]),
            ("an end record with the ZIP64 marker", lambda: self.edit_end_count(0xFFFF),
             ["setup.tk: the setup's reading of the central directory stops with \""]),
            ("a SETUP.EXE without the stub", lambda: self.replace_setup("OTHERRES"),
             ["SETUP.EXE carries no stub resource"]),
            ("a text file as SETUP.EXE", lambda: self.replace_setup(None),
             ["SETUP.EXE is not a Windows program"]),
            ("a missing companion file", lambda: os.remove(os.path.join(self.out, "LICENSE.TXT")),
             ["missing companion file LICENSE.TXT (the setup stops with message 1013)"]),
            ("no archive", lambda: os.remove(os.path.join(self.out, "setup.tk")), ["no setup.tk in the medium"]),
            ("no SETUP.EXE", lambda: os.remove(os.path.join(self.out, "SETUP.EXE")), ["no SETUP.EXE in the medium"]),
            ("two faults", lambda: (os.remove(os.path.join(self.out, "ORDER.TXT")), self.replace_setup("OTHERRES")),
             ["SETUP.EXE carries no stub resource", "missing companion file ORDER.TXT"]),
        ]
        for label, spoil, expected in cases:
            with self.subTest(label):
                self.tearDown()
                self.setUp()
                spoil()
                faults = self.faults(1)
                self.assertEqual(len(faults), len(expected), faults)
                for fault, start in zip(faults, expected):
                    self.assertTrue(fault.startswith(start), (fault, start))

    def edit_end_count(self, change):
        """The end record's two entry counts (the archive has no comment: the record ends the file)."""
        path = os.path.join(self.out, "setup.tk")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        count = int.from_bytes(data[-14:-12], "little")
        value = count + change if change == 1 else change
        data[-14:-12] = data[-12:-10] = value.to_bytes(2, "little")
        stamp = os.stat(path).st_mtime_ns
        write(path, bytes(data))
        os.utime(path, ns=(stamp, stamp))

    def replace_setup(self, resource_type):
        """Another SETUP.EXE at the same time, so that only its content is wrong."""
        path = os.path.join(self.out, "SETUP.EXE")
        stamp = os.stat(path).st_mtime_ns
        if resource_type:
            subprocess.run([MAKE_SETUP_IMAGE, path, resource_type], check=True)
        else:
            write(path, b"".join(b"Line %d of a text file.\r\n" % i for i in range(10)))
        os.utime(path, ns=(stamp, stamp))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
