#!/usr/bin/env python3
"""The benchmark's data, made from a fixed generator and seed, so that every machine measures the
same bytes (Python's Mersenne Twister gives the same stream for a seed on every platform).

    make_data.py DIR

makes in DIR:
  mixed/   6,045 files, about 120 MB, in 64 folders: text (words drawn from a Zipf-weighted
           vocabulary, in lines), binary (skewed byte codes, repeated records, zero runs) and
           incompressible bytes (standing in for files that are already compressed);
  small/   12,000 text files of 1 to 6 KB in 120 folders;
  text.bin one file of 100 MiB of text, text200.bin one of 200 MiB (the setup's two sizes of one
           product, from which its fixed cost is told apart from its cost per byte);
  files1000/ 1,000 text files of 32 to 192 KB in one folder (the setup's flat layout; its
           extraction lasts well under a second under Wine, and per-entry costs show beside a
           run's fixed ones without the bytes drowning them);
  files1000large/ 1,000 text files of 160 to 480 KB in one folder (the same layout with more bytes
           an entry, so that the extraction lasts more than a second under Wine);
  files10000/ 10,000 text files of 1 to 6 KB in one folder (the setup's flat layout: a product of
           many small files, whose extraction lasts several seconds; installed beside tkunzip.exe,
           and fresh and over an earlier installation of itself);
  one/     a single file of 16 bytes, whose archive times a program's whole start and end;
and beside each set NAME.files (relative path and size a line, for the file writer) and
NAME.folders (the folders, parents first).

Large text files are slices of one generated pool: Deflate sees 32 KiB at a time, so a slice
compresses as fresh text would.
"""
import os
import random
import sys

SEED = 20261218
MiB = 1 << 20


def vocabulary(rng, count):
    letters = "etaoinshrdlcumwfgypbvkjxqz"
    weights = [12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0, 4.3, 4.0, 2.8, 2.8, 2.4, 2.4, 2.2, 2.0,
               2.0, 1.9, 1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1]
    words = set()
    while len(words) < count:
        n = min(12, max(1, int(rng.lognormvariate(1.5, 0.45))))
        words.add("".join(rng.choices(letters, weights, k=n)))
    return sorted(words)


def text_pool(rng, size):
    words = vocabulary(rng, 8000)
    cum = []
    total = 0.0
    for rank in range(len(words)):
        total += 1.0 / (rank + 1)
        cum.append(total)
    rng.shuffle(words)
    out = []
    produced = 0
    punct = [".", ",", ";", ":", "", "", "", "", "", ""]
    while produced < size:
        line_words = rng.choices(words, cum_weights=cum, k=rng.randint(3, 14))
        indent = " " * (4 * rng.randint(0, 2))
        line = indent + " ".join(line_words) + rng.choice(punct) + "\n"
        out.append(line)
        produced += len(line)
    return "".join(out).encode("ascii")[:size]


def binary_pool(rng, size):
    codes = list(range(256))
    cum = []
    total = 0.0
    order = codes[:]
    rng.shuffle(order)
    for rank in range(256):
        total += 1.0 / (rank + 1) ** 1.1
        cum.append(total)
    out = bytearray()
    while len(out) < size:
        kind = rng.random()
        if kind < 0.55:  # instruction-like bytes: a few codes dominate
            out += bytes(rng.choices(order, cum_weights=cum, k=64))
        elif kind < 0.80 and len(out) > 4096:  # a record seen before, slightly changed
            start = rng.randrange(max(1, len(out) - 32768), len(out) - 64)
            chunk = bytearray(out[start:start + 64])
            for _ in range(rng.randint(0, 6)):
                chunk[rng.randrange(64)] = rng.randrange(256)
            out += chunk
        elif kind < 0.90:  # padding
            out += bytes(64)
        else:  # tables of small integers, little-endian
            base = rng.randrange(1 << 16)
            for _ in range(16):
                base = (base + rng.randrange(64)) & 0xFFFFFFFF
                out += base.to_bytes(4, "little")
    return bytes(out[:size])


def slice_of(rng, pool, size):
    start = rng.randrange(len(pool))
    b = pool[start:start + size]
    while len(b) < size:
        b += pool[:size - len(b)]
    return b


def flat_text_files(rng, words, text, count, low, high):
    """count text files of low to high bytes, for one flat folder, named by number and a word."""
    files = []
    for n in range(count):
        size = rng.randint(low, high)
        name = "%05d_%s.txt" % (n, words[rng.randrange(len(words))])
        files.append((name, slice_of(rng, text, size)))
    return files


def write_set(root, name, files):
    base = os.path.join(root, name)
    os.makedirs(base, exist_ok=True)
    folders = sorted({os.path.dirname(p) for p, _ in files if os.path.dirname(p)})
    for f in folders:
        os.makedirs(os.path.join(base, f), exist_ok=True)
    with open(os.path.join(root, name + ".files"), "w") as listing:
        for path, data in files:
            with open(os.path.join(base, path), "wb") as out:
                out.write(data)
            listing.write("%s %d\n" % (path.replace("/", "\\"), len(data)))
    all_folders = set()
    for f in folders:
        parts = f.split("/")
        for i in range(1, len(parts) + 1):
            all_folders.add("/".join(parts[:i]))
    with open(os.path.join(root, name + ".folders"), "w") as listing:
        for f in sorted(all_folders, key=lambda p: (p.count("/"), p)):
            listing.write(f.replace("/", "\\") + "\n")


def write_single(root, name, file_name, pool, mib):
    """A set of one file of mib MiB, the pool of text repeated (16 MiB a time)."""
    with open(os.path.join(root, file_name), "wb") as out:
        for _ in range(mib // 16):
            out.write(pool)
        out.write(pool[:(mib % 16) * MiB])
    with open(os.path.join(root, name + ".files"), "w") as listing:
        listing.write("%s %d\n" % (file_name, mib * MiB))
    open(os.path.join(root, name + ".folders"), "w").close()


def main():
    root = sys.argv[1]
    rng = random.Random(SEED)
    text = text_pool(rng, 16 * MiB)
    binary = binary_pool(rng, 8 * MiB)
    words = vocabulary(random.Random(SEED + 1), 400)

    def folder(count, n):
        top = n % 4
        return "%s%d/%s%02d" % (words[top], top, words[4 + (n // 4) % count], (n // 4) % count)

    # mixed: 50 MB of text, 45 MB of binaries, 25 MB incompressible, spread over 64 folders.
    files = []
    n = 0
    for kind, budget, mu, cap, ext in (("text", 50 * MiB, 8.6, 256 << 10, ".txt"),
                                      ("binary", 45 * MiB, 10.4, 4 * MiB, ".bin"),
                                      ("packed", 25 * MiB, 10.2, 2 * MiB, ".gz")):
        used = 0
        while used < budget:
            size = min(cap, max(16, int(rng.lognormvariate(mu, 1.2))), budget - used)
            if kind == "text":
                data = slice_of(rng, text, size)
            elif kind == "binary":
                data = slice_of(rng, binary, size)
            else:
                data = rng.randbytes(size)
            name = "%05d_%s%s" % (n, words[rng.randrange(len(words))], ext)
            files.append((folder(16, n) + "/" + name, data))
            used += size
            n += 1
    write_set(root, "mixed", files)

    # small: 12,000 text files of 1 to 6 KB in 120 folders.
    files = []
    for n in range(12000):
        size = rng.randint(1024, 6144)
        name = "%05d_%s.txt" % (n, words[rng.randrange(len(words))])
        files.append((folder(30, n) + "/" + name, slice_of(rng, text, size)))
    write_set(root, "small", files)

    # single: 100 MiB of text; single200: 200 MiB of the same text.
    write_single(root, "single", "text.bin", text, 100)
    write_single(root, "single200", "text200.bin", text, 200)

    # The flat sets of text files, each from a stream of its own (so that the sets above keep
    # their bytes): files1000, 1,000 files of 32 to 192 KB; files1000large, 1,000 of 160 to 480 KB;
    # files10000, 10,000 of 1 to 6 KB.
    for name, stream, count, low, high in (("files1000", SEED + 2, 1000, 32 << 10, 192 << 10),
                                           ("files1000large", SEED + 4, 1000, 160 << 10, 480 << 10),
                                           ("files10000", SEED + 3, 10000, 1024, 6144)):
        write_set(root, name, flat_text_files(random.Random(stream), words, text, count, low, high))

    # one: a single small file.
    write_set(root, "one", [("one.txt", b"one entry only.\n")])


if __name__ == "__main__":
    main()
