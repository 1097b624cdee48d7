#!/usr/bin/env python3
"""Writes the seed corpus of the raw-Deflate fuzz target into a folder: zlib streams of a few texts at
several levels and strategies, and hand-built fixed-code streams at the decoder's fast-loop edges
(literal runs and matches that end around the window's end, matches whose source lies in the
previous lap, reads of the slots just behind a match), each behind the option byte that
inflate_fuzz.cpp reads first (it picks the input chunk size).
    make_inflate_seeds.py FOLDER"""
import os
import random
import sys
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
random.seed(1)
texts = [b"", b"a", b"hello hello hello hello", bytes(range(256)) * 3,
         b"".join(random.choice([b"the ", b"zip ", b"entry ", b"\n"]) for _ in range(3000)),
         bytes(random.getrandbits(8) for _ in range(2000)), b"x" * 40000]
seeds = []
for t in texts:
    for level in (0, 1, 6, 9):
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FIXED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE):
            c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
            seeds.append(c.compress(t) + c.flush())


class Fixed:
    """A final fixed-code block (RFC 1951 section 3.2.6): fields least significant bit first,
    Huffman codes most significant bit first."""

    LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83,
                   99, 115, 131, 163, 195, 227, 258]
    LENGTH_EXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
    DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]

    def __init__(self):
        self.acc = 0
        self.count = 0
        self.out = bytearray()
        self.bits(1, 1)
        self.bits(1, 2)

    def bits(self, value, n):
        self.acc |= (value & ((1 << n) - 1)) << self.count
        self.count += n
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def code(self, value, n):
        for i in reversed(range(n)):
            self.bits(value >> i, 1)

    def symbol(self, sym):
        if sym < 144:
            self.code(0x30 + sym, 8)
        elif sym < 256:
            self.code(0x190 + sym - 144, 9)
        elif sym < 280:
            self.code(sym - 256, 7)
        else:
            self.code(0xC0 + sym - 280, 8)

    def literals(self, rng, n):
        for _ in range(n):
            self.symbol(rng.randrange(256))

    def match(self, length, dist):
        i = 28 if length == 258 else max(k for k in range(28) if self.LENGTH_BASE[k] <= length)
        self.symbol(257 + i)
        self.bits(length - self.LENGTH_BASE[i], self.LENGTH_EXTRA[i])
        d = max(k for k in range(30) if self.DIST_BASE[k] <= dist)
        self.code(d, 5)
        self.bits(dist - self.DIST_BASE[d], 0 if d < 4 else d // 2 - 1)

    def done(self):
        self.symbol(256)
        if self.count:
            self.bits(0, 8 - self.count)
        return bytes(self.out)


rng = random.Random(1951)
# Literals and matches that end from 3 bytes before to 3 after the second lap's end, then reads
# of the previous lap just behind them.
for length in (1, 3, 8, 9, 258):
    for offset in (-3, -1, 0, 1, 3):
        f = Fixed()
        f.literals(rng, 2 * 32768 + offset - length)
        if length < 3:
            f.literals(rng, length)
        else:
            f.match(length, 100)
        f.match(3, 32768)
        f.match(4, 32761)
        f.literals(rng, 64)
        seeds.append(f.done())
# Matches whose source begins 1, 5 or 9 bytes before the window's end, or lies just ahead of the
# destination (distances 32,768 to 32,760).
for dist in (501, 505, 509, 32760, 32765, 32768):
    f = Fixed()
    f.literals(rng, 32768 + 500)
    for length in (3, 7, 8, 17):
        f.match(length, dist)
    f.match(3, 32768)
    f.literals(rng, 64)
    seeds.append(f.done())

for n, s in enumerate(seeds):
    with open(os.path.join(out, "seed%03d" % n), "wb") as f:
        f.write(bytes([n & 7]) + s)
