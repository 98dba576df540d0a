#!/usr/bin/env python3
"""Chooses the practice pool's entries and writes them to pool-entries.txt.

The words come from SCOWL, the word lists of Debian's scowl package, by size:
size 10 holds the most common English words, size 20 the next most common.
For every word length the pool takes what it needs from size 10, spread
evenly over the alphabet, and falls back on size 20 only where size 10 runs
short. Only lower-case a-z words qualify (no proper nouns, no possessives);
the words in pool-exclude.txt never do. The fixed rows are taken as they are,
and no other word may fall between fixed rows that are neighbours in the
pool, nor before the first word or after the last.

The digit strings are drawn from a small generator with a fixed seed, so the
same inputs always give the same pool. make_pool.py turns the list into C++.

Usage: select_pool.py [--scowl DIR] [--output FILE]
"""

import argparse
import pathlib
import sys

sys.dont_write_bytecode = True  # keep tools/ free of __pycache__
import pool_shape as shape  # noqa: E402

TOOLS = pathlib.Path(__file__).resolve().parent
DEFAULT_SCOWL = "/usr/share/dict/scowl"  # where Debian's scowl package puts the lists
DIGIT_SEED = 95


class Lcg:
    """64-bit linear congruential generator (Knuth's MMIX constants)."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % 2**64
        return (self.state >> 33) % n

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def read_words(path):
    # Latin-1 reads any byte; a word with a non-ASCII letter fails the a-z test.
    text = path.read_bytes().decode("latin-1")
    return {line.strip() for line in text.splitlines()}


def read_exclusions(path):
    words = set()
    for line in path.read_text(encoding="ascii").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            words.add(line)
    return words


def fixed_words():
    return {i: text for i, text in shape.FIXED_ROWS.items() if i >= shape.DIGIT_COUNT}


def forbidden_gaps():
    """Ranges (low, high) that no chosen word may fall strictly between."""
    fixed = fixed_words()
    indices = sorted(fixed)
    gaps = []
    if indices[0] == shape.DIGIT_COUNT:
        gaps.append(("", fixed[indices[0]]))
    for a, b in zip(indices, indices[1:]):
        if b == a + 1:
            gaps.append((fixed[a], fixed[b]))
    if indices[-1] == shape.POOL_SIZE - 1:
        gaps.append((fixed[indices[-1]], "\x7f"))
    return gaps


def qualifies(word, excluded, gaps):
    if not shape.is_word(word) or not 2 <= len(word) <= shape.MAX_LENGTH:
        return False
    if word in excluded:
        return False
    return not any(low < word < high for low, high in gaps)


def spread(words, n):
    """n of the sorted words, evenly spaced from the first to the last."""
    m = len(words)
    return [words[(2 * k + 1) * m // (2 * n)] for k in range(n)]


def choose_words(common, next_common, excluded):
    gaps = forbidden_gaps()
    forced = set(fixed_words().values())
    chosen = list(forced)
    for length, count in shape.WORD_LENGTHS.items():
        need = count - sum(1 for word in forced if len(word) == length)

        def candidates(words):
            return sorted(w for w in words
                          if len(w) == length and w not in forced and qualifies(w, excluded, gaps))

        first = candidates(common)
        if len(first) >= need:
            chosen += spread(first, need)
            continue
        second = candidates(next_common - common)
        if len(first) + len(second) < need:
            sys.exit(f"select_pool: only {len(first) + len(second)} words of {length} letters, "
                     f"{need} needed")
        chosen += first + spread(second, need - len(first))
    return sorted(chosen)


def choose_digit_strings():
    rng = Lcg(DIGIT_SEED)
    fixed = {i: text for i, text in shape.FIXED_ROWS.items() if i < shape.DIGIT_COUNT}
    lengths = []
    for length, count in shape.DIGIT_LENGTHS.items():
        lengths += [length] * (count - sum(1 for t in fixed.values() if len(t) == length))
    rng.shuffle(lengths)
    zeros = shape.LEADING_ZERO_COUNT - sum(1 for t in fixed.values() if t.startswith("0"))
    order = list(range(len(lengths)))
    rng.shuffle(order)
    zero_led = set(order[:zeros])

    drawn = []
    for k, length in enumerate(lengths):
        first = "0" if k in zero_led else str(1 + rng.below(9))
        drawn.append(first + "".join(str(rng.below(10)) for _ in range(length - 1)))
    drawn.reverse()
    return [fixed[i] if i in fixed else drawn.pop() for i in range(shape.DIGIT_COUNT)]


def main():
    parser = argparse.ArgumentParser(description="Choose the practice pool's entries.")
    parser.add_argument("--scowl", default=DEFAULT_SCOWL, help="folder of the SCOWL lists")
    parser.add_argument("--output", default=str(TOOLS / "pool-entries.txt"))
    args = parser.parse_args()

    scowl = pathlib.Path(args.scowl)
    try:
        common = read_words(scowl / "english-words.10") | read_words(scowl / "american-words.10")
        next_common = (read_words(scowl / "english-words.20")
                       | read_words(scowl / "american-words.20"))
    except OSError as error:
        sys.exit(f"select_pool: cannot read the SCOWL lists: {error}")
    excluded = read_exclusions(TOOLS / "pool-exclude.txt")

    entries = choose_digit_strings() + choose_words(common, next_common, excluded)
    errors = shape.shape_errors(entries)
    if errors:
        sys.exit("select_pool: the chosen entries do not fit the pool:\n  " + "\n  ".join(errors))

    header = ("# Practice pool entries, one a line: 200 digit strings, then the words.\n"
              "# Written by tools/select_pool.py from the SCOWL lists; tools/make_pool.py\n"
              "# turns this list into src/data/pool_data.cpp.\n")
    pathlib.Path(args.output).write_text(header + "\n".join(entries) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
