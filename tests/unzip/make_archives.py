#!/usr/bin/env python3
"""Makes the engine's test archives with real producers (Info-ZIP zip, Python's zipfile, 7-Zip)
and, beside each, what Info-ZIP unzip extracts from it.

    make_archives.py OUT [DEFAULT_PASSWORD]

OUT/archives/NAME.zip   the archive; names containing "_enc" use the password "secret",
                        names containing "_default" the default password given
OUT/expected/NAME/      unzip's extraction of it
OUT/times/NAME.txt      one line per file entry: the stored name, then the DOS date and time
                        fields (year month day hour minute second)
OUT/seeds/              small archives for the fuzzer, each with a leading option byte, and
                        dir_*: the stored one with a lying or truncated directory
OUT/damaged/NAME        files the engine must refuse, each with one message (see unzip_test.cpp):
                        first_header.zip (zip_l6 with its first signature damaged),
                        split.zip (the last part of a split archive), zip64_py.zip and
                        zip64_zip.zip (ZIP64 archives of two producers), text_end.txt (a text
                        file holding the bytes of an end record)
"""
import io
import os
import random
import shutil
import subprocess
import sys
import struct
import zipfile

PASSWORD = "secret"


def make_sources(root):
    rng = random.Random(20261218)
    files = {
        "empty.txt": b"",
        "hello.txt": b"Hello, world\n",
        "random.bin": bytes(rng.getrandbits(8) for _ in range(40000)),
        "stored100k.bin": bytes(rng.getrandbits(8) for _ in range(100000)),
        "docs/readme.txt": b"Read me first.\r\n" * 40,
        "docs/deep/notes.txt": b"notes " * 1000,
    }
    words = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"zeta", b"eta", b"theta"]
    text = bytearray()
    while len(text) < 150000:
        text += rng.choice(words) + (b"\n" if rng.random() < 0.1 else b" ")
    files["text.txt"] = bytes(text)
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        # Even seconds in the past: DOS times keep two-second steps.
        os.utime(path, (1700000000, 1700000000 + 2 * len(name)))
    return sorted(files)


def run(args, cwd, **kwargs):
    subprocess.run(args, cwd=cwd, check=True, stdout=kwargs.pop("stdout", subprocess.DEVNULL), **kwargs)


class Unseekable(io.RawIOBase):
    """A write-only stream, so that zipfile writes data descriptors as a pipe would need."""

    def __init__(self, f):
        self.f = f

    def writable(self):
        return True

    def write(self, b):
        return self.f.write(b)


def python_archive(path, src, names, compression, level=None, stream=False, comment=None):
    with open(path, "wb") as raw:
        target = Unseekable(raw) if stream else raw
        with zipfile.ZipFile(target, "w", compression=compression, compresslevel=level) as z:
            z.writestr(zipfile.ZipInfo("docs/", (2023, 11, 14, 22, 13, 20)), b"")
            for name in names:
                z.write(os.path.join(src, name), name)
            if comment:
                z.comment = comment


def passes_check_byte(path, password):
    """True when the password passes the one-byte check of any encrypted entry of the archive.

    About one wrong password in 256 passes the check of a given entry; zip draws each entry's
    encryption header at random, so an archive is made again until a test's wrong password fails
    at every entry, as the test expects."""
    crc_table = [0] * 256
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        crc_table[n] = c

    def crc_byte(crc, b):
        return crc_table[(crc ^ b) & 0xFF] ^ (crc >> 8)

    with zipfile.ZipFile(path) as z, open(path, "rb") as raw:
        for info in z.infolist():
            if not info.flag_bits & 1:
                continue
            raw.seek(info.header_offset + 26)
            name_length, extra_length = struct.unpack("<HH", raw.read(4))
            raw.seek(info.header_offset + 30 + name_length + extra_length)
            header = raw.read(12)
            k0, k1, k2 = 0x12345678, 0x23456789, 0x34567890
            def update(b):
                nonlocal k0, k1, k2
                k0 = crc_byte(k0, b)
                k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
                k2 = crc_byte(k2, k1 >> 24)
            for b in password.encode():
                update(b)
            last = 0
            for c in header:
                t = (k2 | 2) & 0xFFFF
                last = c ^ (((t * (t ^ 1)) >> 8) & 0xFF)
                update(last)
            expected = (info._raw_time >> 8) if info.flag_bits & 8 else (info.CRC >> 24)
            if last == expected & 0xFF:
                return True
    return False


# The wrong password that check_tkunzip.py gives the encrypted archive.
WRONG_PASSWORD = "wrong"


def main():
    out = os.path.abspath(sys.argv[1])
    default_password = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
    shutil.rmtree(out, ignore_errors=True)
    src = os.path.join(out, "src")
    archives = os.path.join(out, "archives")
    for d in (src, archives):
        os.makedirs(d)
    names = make_sources(src)
    top = ["docs", "empty.txt", "hello.txt", "random.bin", "stored100k.bin", "text.txt"]

    def zip_to(name, options, stdin=None):
        run(["zip", "-q", "-r"] + options + [os.path.join(archives, name + ".zip")] + top, src, input=stdin)

    def zip_streamed(name, options):
        with open(os.path.join(archives, name + ".zip"), "wb") as f:
            zipper = subprocess.Popen(["zip", "-q", "-r"] + options + ["-"] + top, cwd=src, stdout=subprocess.PIPE)
            shutil.copyfileobj(zipper.stdout, f)  # through a pipe: zip cannot seek back
            if zipper.wait():
                raise SystemExit("zip failed")

    for level in range(10):
        zip_to("zip_l%d" % level, ["-%d" % level])
    zip_streamed("zip_stream", [])
    zip_to("zip_enc", ["-P", PASSWORD])
    while passes_check_byte(os.path.join(archives, "zip_enc.zip"), WRONG_PASSWORD):
        os.remove(os.path.join(archives, "zip_enc.zip"))
        zip_to("zip_enc", ["-P", PASSWORD])
    zip_streamed("zip_enc_stream", ["-P", PASSWORD])
    zip_to("zip_comment", ["-z"], stdin=b"An archive comment\nof two lines\n")
    if default_password:
        zip_to("zip_default", ["-P", default_password])
    python_archive(os.path.join(archives, "py_stored.zip"), src, names, zipfile.ZIP_STORED)
    python_archive(os.path.join(archives, "py_deflated.zip"), src, names, zipfile.ZIP_DEFLATED, 9,
                   comment=b"made by zipfile")
    python_archive(os.path.join(archives, "py_stream.zip"), src, names, zipfile.ZIP_DEFLATED, 6, stream=True)
    run(["7z", "a", "-tzip", "-mx=9", "-mm=Deflate", os.path.join(archives, "7z_mx9.zip")] + top, src)
    run(["7z", "a", "-tzip", "-mx=5", "-mem=ZipCrypto", "-p" + PASSWORD, os.path.join(archives, "7z_enc.zip")] + top, src)

    for archive in sorted(os.listdir(archives)):
        name = archive[:-4]
        path = os.path.join(archives, archive)
        target = os.path.join(out, "expected", name)
        os.makedirs(target)
        password = PASSWORD if "_enc" in name else default_password if "_default" in name else None
        run(["unzip", "-qq", "-o"] + (["-P", password] if password else []) + [path, "-d", target], out)
        os.makedirs(os.path.join(out, "times"), exist_ok=True)
        with open(os.path.join(out, "times", name + ".txt"), "w") as f:
            for info in zipfile.ZipFile(path).infolist():
                if not info.filename.endswith("/"):
                    f.write("%s %d %d %d %d %d %d\n" % ((info.filename,) + tuple(info.date_time)))

    # Files the engine refuses.
    damaged = os.path.join(out, "damaged")
    os.makedirs(damaged)
    data = bytearray(open(os.path.join(archives, "zip_l6.zip"), "rb").read())
    data[0] = ord("X")
    with open(os.path.join(damaged, "first_header.zip"), "wb") as f:
        f.write(data)
    parts = os.path.join(out, "split")
    os.makedirs(parts)
    run(["zip", "-q", "-r", "-s", "64k", os.path.join(parts, "split.zip")] + top, src)
    shutil.copy(os.path.join(parts, "split.zip"), os.path.join(damaged, "split.zip"))
    with zipfile.ZipFile(os.path.join(damaged, "zip64_py.zip"), "w") as z:
        with z.open("hello.txt", "w", force_zip64=True) as f:
            f.write(open(os.path.join(src, "hello.txt"), "rb").read())
    run(["zip", "-q", "-fz", os.path.join(damaged, "zip64_zip.zip"), "hello.txt"], src)
    with open(os.path.join(damaged, "text_end.txt"), "wb") as f:
        f.write(b"These are notes, not an archive.\r\n" + b"PK\x05\x06" + bytes(18))

    # Fuzz seeds: the small archives, each behind an option byte (see fuzz_archive.cpp).
    seeds = os.path.join(out, "seeds")
    os.makedirs(seeds)
    small = os.path.join(out, "small")
    os.makedirs(small)
    with open(os.path.join(small, "a.txt"), "wb") as f:
        f.write(b"small text " * 20)
    with open(os.path.join(small, "b.bin"), "wb") as f:
        f.write(bytes(range(256)))
    for i, options in enumerate([["-0"], ["-9"], ["-6", "-P", PASSWORD]]):
        path = os.path.join(out, "seed%d.zip" % i)
        run(["zip", "-q"] + options + [path, "a.txt", "b.bin"], small)
        data = open(path, "rb").read()
        for flags in (0x01, 0x1F, 0x00):
            with open(os.path.join(seeds, "seed%d_%02x" % (i, flags)), "wb") as f:
                f.write(bytes([flags]) + data)
        if i == 0:
            stored = data
        os.remove(path)

    # Seeds of truncated and lying directories for the central-directory reader: the stored seed
    # with one field of its end record or of its first central record changed.
    end = len(stored) - 22
    first = int.from_bytes(stored[end + 16:end + 20], "little")
    size = int.from_bytes(stored[end + 12:end + 16], "little")

    def changed(at, value, width):
        return stored[:at] + value.to_bytes(width, "little") + stored[at + width:]

    lying = {
        "count_high": changed(end + 10, 70000 & 0xFFFF, 2),
        "count_ones": changed(end + 10, 0xFFFF, 2),
        "split_disk": changed(end + 4, 1, 2),
        "size_short": changed(end + 12, size - 1, 4),
        "size_long": changed(end + 12, size + 100, 4),
        "name_long": changed(first + 28, size, 2),
        "extra_long": changed(first + 30, 0xFFFF, 2),
        "zip64_locator": stored[:end] + b"PK\x06\x07" + bytes(16) + stored[end:],
        "cut_in_end": stored[:end + 11],
        "cut_in_directory": stored[:first + 30] + stored[end:],
    }
    for name, data in sorted(lying.items()):
        with open(os.path.join(seeds, "dir_" + name), "wb") as f:
            f.write(bytes([0x01]) + data)


if __name__ == "__main__":
    main()
