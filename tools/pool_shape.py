"""The shape every practice pool must have, and the check of a list of entries.

The round engine relies on this layout: 200 digit strings first (bonus time
draws from them only), then 2116 words in alphabetical order. Both the word
selection and the source generator check their result against it.
"""

POOL_SIZE = 2316
DIGIT_COUNT = 200
MAX_LENGTH = 16

# Number of digit strings of each length (1 to 6 digits).
DIGIT_LENGTHS = {1: 33, 2: 24, 3: 34, 4: 40, 5: 32, 6: 37}
LEADING_ZERO_COUNT = 24

# Number of words of each length (2 to 16 letters).
WORD_LENGTHS = {
    2: 13, 3: 91, 4: 259, 5: 305, 6: 347, 7: 318, 8: 253, 9: 197,
    10: 145, 11: 86, 12: 60, 13: 28, 14: 11, 15: 2, 16: 1,
}

# Entries whose place in the pool is fixed.
FIXED_ROWS = {
    0: "849", 1: "64", 2: "8", 3: "40363", 8: "727295", 198: "08878", 199: "22",
    200: "aback", 201: "abandon", 202: "ability",
    2313: "zeal", 2314: "zinc", 2315: "zoological",
}

assert sum(DIGIT_LENGTHS.values()) == DIGIT_COUNT
assert sum(WORD_LENGTHS.values()) == POOL_SIZE - DIGIT_COUNT


def is_digits(text):
    return text != "" and all("0" <= c <= "9" for c in text)


def is_word(text):
    return text != "" and all("a" <= c <= "z" for c in text)


def length_counts(texts):
    counts = {}
    for text in texts:
        counts[len(text)] = counts.get(len(text), 0) + 1
    return counts


def shape_errors(entries):
    """Every way entries differ from the pool's shape; empty when it fits."""
    errors = []
    if len(entries) != POOL_SIZE:
        errors.append(f"{len(entries)} entries, expected {POOL_SIZE}")
    for i, text in enumerate(entries):
        if not 1 <= len(text) <= MAX_LENGTH:
            errors.append(f"entry {i} {text!r} has {len(text)} characters")
    digits = entries[:DIGIT_COUNT]
    words = entries[DIGIT_COUNT:]
    for i, text in enumerate(digits):
        if not is_digits(text):
            errors.append(f"entry {i} {text!r} is not a digit string")
    for i, text in enumerate(words, DIGIT_COUNT):
        if not is_word(text):
            errors.append(f"entry {i} {text!r} is not a lower-case word")
    for name, texts, wanted in (("digit strings", digits, DIGIT_LENGTHS),
                                ("words", words, WORD_LENGTHS)):
        found = length_counts(texts)
        for length in sorted(set(found) | set(wanted)):
            if found.get(length, 0) != wanted.get(length, 0):
                errors.append(f"{found.get(length, 0)} {name} of length {length}, "
                              f"expected {wanted.get(length, 0)}")
    zeros = sum(1 for text in digits if text.startswith("0"))
    if zeros != LEADING_ZERO_COUNT:
        errors.append(f"{zeros} digit strings begin with 0, expected {LEADING_ZERO_COUNT}")
    for i in range(1, len(words)):
        if not words[i - 1] < words[i]:
            errors.append(f"entry {DIGIT_COUNT + i} {words[i]!r} does not follow "
                          f"{words[i - 1]!r} in strict alphabetical order")
    for i, text in FIXED_ROWS.items():
        if i >= len(entries) or entries[i] != text:
            found = entries[i] if i < len(entries) else None
            errors.append(f"entry {i} is {found!r}, expected {text!r}")
    return errors
