#!/usr/bin/env python3
"""Runs tkunzip over the archives of make_archives.py and checks it against unzip's extraction,
its output lines, its result and its command-line errors.

    check_tkunzip.py ARCHIVES TKUNZIP            the native program, every archive
    check_tkunzip.py --wine RUNNER ARCHIVES TKUNZIP.EXE
                                                 the Win32 program under RUNNER (wine-run.sh),
                                                 a few archives, paths given on the
                                                 prefix's drive B: (the build tree)
"""
import filecmp
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

WINE_ARCHIVES = ["zip_l6", "zip_stream", "zip_enc", "7z_mx9", "py_stream"]


def stored_zip(entries):
    """Local headers of stored entries with names as the bytes given, then the end record with their count."""
    out = b""
    for name, data in entries:
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0x6000, 0x2CC1, zlib.crc32(data), len(data),
                           len(data), len(name), 0) + name + data
    return out + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), 0, 0, 0)


def check_double_byte_names(tkunzip, host, scratch, check):
    """Under Wine in code page 932 (the Japanese locale of the wine process): a destination ending in
    katakana "so" and stored names whose trail byte has a backslash's value land where they should."""
    env = dict(os.environ, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
    so, hyou = "\u30bd", "\u8868"  # 0x83 0x5C and 0x95 0x5C in code page 932
    archive = os.path.join(scratch, "dbcs.zip")
    with open(archive, "wb") as f:
        f.write(stored_zip([((so + ".txt").encode("cp932"), b"so"), ((hyou + ".txt").encode("cp932"), b"hyou"),
                            (so.encode("cp932"), b"bare")]))
    parent = os.path.join(scratch, "t")
    dest = os.path.join(parent, so)
    os.makedirs(dest)
    status, lines = tkunzip("-d", host(dest), host(archive), env=env)
    lines = [line.encode("latin-1").decode("cp932", "replace") for line in lines]
    check(status == 0 and lines == ["name: " + so + ".txt", "name: " + hyou + ".txt", "name: " + so, "result: 0"],
          "double-byte names: %d %r" % (status, lines))
    check(os.listdir(parent) == [so], "double-byte destination: beside it %r" % os.listdir(parent))
    for name, data in ((so + ".txt", b"so"), (hyou + ".txt", b"hyou"), (so, b"bare")):
        path = os.path.join(dest, name)
        check(os.path.isfile(path) and open(path, "rb").read() == data, "double-byte name %r: %r" % (name, os.listdir(dest)))


def main():
    args = sys.argv[1:]
    runner = []
    wine = False
    if args[0] == "--wine":
        wine = True
        runner = args[1].split(" ")  # wine-run.sh and its options
        args = args[2:]
    root, program = args
    failures = []

    # The test prefix reaches the build tree, which holds wine-run.sh, as drive B: and has no
    # drive onto the machine's root.
    tree = os.path.dirname(os.path.abspath(runner[0])) if wine else None

    def host(path):
        if not wine:
            return path
        inside = os.path.relpath(os.path.abspath(path), tree)
        assert not inside.startswith(".."), "outside the build tree: " + path
        return "B:\\" + inside.replace("/", "\\")

    def tkunzip(*options, env=None):
        done = subprocess.run(runner + [program] + list(options), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60, env=env)
        lines = done.stdout.decode("latin-1").replace("\r\n", "\n").splitlines()
        return done.returncode, lines

    def check(condition, what):
        if not condition:
            failures.append(what)
            print("FAIL:", what)

    # The "_default" archives use the default password the test executables link, not tkunzip's.
    names = sorted(n[:-4] for n in os.listdir(os.path.join(root, "archives")) if "_default" not in n)
    if wine:
        names = [n for n in names if n in WINE_ARCHIVES]
    scratch = tempfile.mkdtemp(prefix="tkunzip", dir=root)
    try:
        for name in names:
            archive = os.path.join(root, "archives", name + ".zip")
            expected = os.path.join(root, "expected", name)
            out = os.path.join(scratch, name)
            # The engine makes no folders for kept paths: make them as unzip did.
            for folder, subfolders, _ in os.walk(expected):
                for sub in subfolders:
                    os.makedirs(os.path.join(out, os.path.relpath(os.path.join(folder, sub), expected)), exist_ok=True)
            os.makedirs(out, exist_ok=True)
            options = ["-k", "-c", "-d", host(out)]
            if "_enc" in name:
                options += ["-P", "secret"]
            status, lines = tkunzip(*(options + [host(archive)]))
            check(status == 0 and lines[-1:] == ["result: 0"], "%s: status %d, output %r" % (name, status, lines[-3:]))
            files = []
            for folder, _, found in os.walk(expected):
                files += [os.path.relpath(os.path.join(folder, f), expected) for f in found]
            for f in sorted(files):
                check(os.path.exists(os.path.join(out, f)) and
                      filecmp.cmp(os.path.join(out, f), os.path.join(expected, f), shallow=False),
                      "%s: %s differs from unzip's" % (name, f))
            shown = sorted(line[len("name: "):] for line in lines if line.startswith("name: "))
            check(shown == sorted(os.path.basename(f) for f in files), "%s: names shown %r" % (name, shown))

        archive = host(os.path.join(root, "archives", "zip_l6.zip"))
        # A test run with a selection: one name, nothing written.
        status, lines = tkunzip("-s", "docs/readme.txt", archive)
        check(status == 0 and "name: readme.txt" in lines, "test run: %r" % lines)
        status, lines = tkunzip("-e", "-d", host(scratch), "-s", "DOCS/README.TXT", "-s", "empty.txt", archive)
        check(lines == ["name: readme.txt", "result: 0"], "selection with -e: %r" % lines)
        # A failure: one message line, then the result; the exit status is the result.
        status, lines = tkunzip(host(os.path.join(root, "missing")))
        check(status == 2 and lines == ["message: Can't open input file: %s.ZIP" % host(os.path.join(root, "missing")),
                                        "result: 2"], "missing archive: %d %r" % (status, lines))
        status, lines = tkunzip("-P", "wrong", host(os.path.join(root, "archives", "zip_enc.zip")))
        check(status == 2 and lines[-2:] == ["message: INCORRECT PASSWORD", "result: 2"], "wrong password: %r" % lines)
        # CRCs are checked without -c (which is still accepted): a damaged entry is reported and
        # removed, the entries before it stay.
        damaged = os.path.join(scratch, "damaged.zip")
        with zipfile.ZipFile(damaged, "w", zipfile.ZIP_STORED) as z:
            z.writestr("good.txt", b"good")
            z.writestr("bad.txt", b"original content")
        with open(damaged, "r+b") as f:
            data = f.read()
            f.seek(data.index(b"original content"))
            f.write(b"damaged")
        for extra in ([], ["-c"]):
            out = os.path.join(scratch, "crc" + "".join(extra))
            os.makedirs(out)
            status, lines = tkunzip(*(extra + ["-d", host(out), host(damaged)]))
            check(status == 2 and lines[-1:] == ["result: 2"] and
                  any(line.startswith("message: ZIP damaged: file ") and "bad.txt: Bad CRC " in line for line in lines),
                  "damaged entry %r: %d %r" % (extra, status, lines))
            check(sorted(os.listdir(out)) == ["good.txt"], "damaged entry %r left %r" % (extra, os.listdir(out)))
        # An AES-encrypted entry (made by 7-Zip) is named as what the engine does not read, whatever
        # the password. The engine writes backslashes throughout the path, destination included.
        source = os.path.join(scratch, "aes_source")
        os.makedirs(source)
        with open(os.path.join(source, "a.txt"), "wb") as f:
            f.write(b"encrypted with AES\n")
        aes = os.path.join(scratch, "aes.zip")
        subprocess.run(["7z", "a", "-tzip", "-mem=AES256", "-psecret", aes, "a.txt"], cwd=source, check=True,
                       stdout=subprocess.DEVNULL)
        out = os.path.join(scratch, "aes_out")
        os.makedirs(out)
        status, lines = tkunzip("-P", "secret", "-d", host(out), host(aes))
        check(status == 2 and lines == ["message: Can't extract %s: it is encrypted with AES, which this program "
                                        "does not read." % (host(out) + "\\a.txt").replace("/", "\\"), "result: 2"],
              "AES entry: %d %r" % (status, lines))
        check(os.listdir(out) == [], "AES entry left %r" % os.listdir(out))
        status, lines = tkunzip("-P", "secret", host(aes))
        check(status == 2 and lines[0] == "message: Can't extract a.txt: it is encrypted with AES, which this program "
              "does not read.", "AES entry, test run: %d %r" % (status, lines))
        if wine:
            check_double_byte_names(tkunzip, host, scratch, check)
        status, lines = tkunzip("-o", "100", archive)
        check(status in (0, 2) and lines[-1] in ("result: 0", "result: 2"), "offset: %r" % lines)
        # -e passes over only entries known to be empty: a streamed entry's local header says 0.
        stream_out = os.path.join(scratch, "stream_e")
        os.makedirs(stream_out)
        status, lines = tkunzip("-e", "-c", "-d", host(stream_out), host(os.path.join(root, "archives", "zip_stream.zip")))
        shown = sorted(line[len("name: "):] for line in lines if line.startswith("name: "))
        expected = os.path.join(root, "expected", "zip_stream")
        wanted = sorted(f for _, _, found in os.walk(expected) for f in found
                        if f != "empty.txt")
        check(status == 0 and shown == wanted, "streamed archive with -e: %d %r" % (status, lines[-3:]))
        for f in wanted:
            check(os.path.exists(os.path.join(stream_out, f)), "streamed archive with -e: %s missing" % f)
        # Damage told from a prefix, and what the engine does not read: one message, result 2.
        refusals = [
            ("first_header.zip", "ZIP damaged: %s: entries listed in its directory: 9, found in the archive: 8"),
            ("split.zip", "Can't read %s: split (multi-disk) archives are not supported"),
            ("zip64_py.zip", "Can't read %s: ZIP64 archives are not supported"),
            ("zip64_zip.zip", "Can't read %s: ZIP64 archives are not supported"),
            ("text_end.txt", "Invalid Zipfile Header"),
        ]
        for name, text in refusals:
            path = host(os.path.join(root, "damaged", name))
            message = text % path if "%s" in text else text
            for options in (["-d", host(scratch)], []):
                status, lines = tkunzip(*(options + [path]))
                check(status == 2 and lines[-2:] == ["message: " + message, "result: 2"],
                      "%s %r: %d %r" % (name, options, status, lines[-2:]))
        for bad in ([], ["-x", archive], ["-d"], ["-o", "12z", archive], [archive, archive], ["-s", "n" * 300, archive]):
            status, lines = tkunzip(*bad)
            check(status == 64 and lines == [], "command line %r: status %d, %r" % (bad[:2], status, lines))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if failures:
        sys.exit("%d checks failed" % len(failures))
    print("all checks passed over %d archives" % len(names))


if __name__ == "__main__":
    main()
