#!/usr/bin/env python3
"""The benchmarks' generated corpora, the same bytes on every run and machine.

    corpus.py DIR            text, binary and small, in DIR/text, DIR/binary, DIR/small
    corpus.py DIR text       the text alone (the same files as above)

"text": 8 files of 60000 lines of 4-14 words from a list of 3000 (27 MiB);
"binary": 4 files of code-like tables, noise and runs; "small": 3000 files of
5-300 words in 30 folders. One random stream, seeded once, makes all three in
this order, so asking for the text alone gives the same text.
"""
import os
import random
import sys


def main():
    work = sys.argv[1]
    wanted = sys.argv[2:] or ["text", "binary", "small"]
    random.seed(1)
    words = [''.join(random.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(random.randint(2, 9)))
             for _ in range(3000)]
    os.makedirs(f"{work}/text", exist_ok=True)
    for n in range(8):
        with open(f"{work}/text/doc{n}.txt", "w") as f:
            for _ in range(60000):
                f.write(' '.join(random.choice(words) for _ in range(random.randint(4, 14))) + '\n')
    if wanted == ["text"]:
        return
    os.makedirs(f"{work}/binary", exist_ok=True)
    for n in range(4):
        with open(f"{work}/binary/blob{n}.bin", "wb") as f:
            parts = []
            for _ in range(2500):
                kind = random.random()
                if kind < 0.4:
                    parts.append(bytes(random.getrandbits(8) for _ in range(random.randint(16, 400))))
                elif kind < 0.8:
                    base = random.getrandbits(32)
                    parts.append(b''.join(((base + i * 4) & 0xFFFFFFFF).to_bytes(4, 'little')
                                          for i in range(random.randint(8, 200))))
                else:
                    parts.append(bytes([random.getrandbits(8)]) * random.randint(8, 3000))
            f.write(b''.join(parts))
    os.makedirs(f"{work}/small", exist_ok=True)
    for n in range(3000):
        d = f"{work}/small/d{n % 30}"
        os.makedirs(d, exist_ok=True)
        with open(f"{d}/f{n}.txt", "w") as f:
            f.write(' '.join(random.choice(words) for _ in range(random.randint(5, 300))) + '\n')


if __name__ == "__main__":
    main()
