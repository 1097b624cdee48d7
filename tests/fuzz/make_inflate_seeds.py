#!/usr/bin/env python3
"""Writes the seed corpus of the raw-Deflate fuzz target into a folder: zlib streams of a few texts at
several levels and strategies, each behind the option byte that inflate_fuzz.cpp reads first.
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
n = 0
for t in texts:
    for level in (0, 1, 6, 9):
        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FIXED, zlib.Z_HUFFMAN_ONLY, zlib.Z_RLE):
            c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
            s = c.compress(t) + c.flush()
            with open(os.path.join(out, "seed%03d" % n), "wb") as f:
                f.write(bytes([n & 7]) + s)
            n += 1
