#!/usr/bin/env python3
"""Prints COUNT number texts, one a line, from a fixed seed: every shape that
reading and formatting a number may treat apart.

  plain      0 to 17 decimals, magnitudes from 10^-20 to 10^20, either sign
  ties       a 5 just past 0 to 4 decimals (x.xx5), exact in binary or not
  science    1 to 20 mantissa digits, exponents from -340 to 320, e or E,
             signed or not
  edges      subnormals, the largest doubles and beyond, 2^53 and 2^64 and
             their neighbours, powers of ten around 10^22 and 10^23
  long       21 to 40 digits, with a point anywhere
  written    -0, a leading +, leading zeros, ".5" and "5.", inf and nan

usage: varied_numbers.py COUNT [SEED]
"""
import random
import sys


def digits(rng, n, lead_nonzero=True):
    first = str(rng.randint(1, 9)) if lead_nonzero else str(rng.randint(0, 9))
    return first + "".join(str(rng.randint(0, 9)) for _ in range(n - 1))


def sign(rng, plus=False):
    r = rng.random()
    if r < 0.4:
        return "-"
    if plus and r < 0.45:
        return "+"
    return ""


def plain(rng):
    decimals = rng.randint(0, 17)
    whole = rng.randint(0, 20)
    text = digits(rng, whole) if whole else "0"
    if decimals:
        text += "." + digits(rng, decimals, lead_nonzero=False)
    if whole == 0 and decimals and rng.random() < 0.5:  # small: 0.000ddd
        text = "0." + "0" * rng.randint(1, 19) + digits(rng, decimals)
    return sign(rng) + text


def tie(rng):
    decimals = rng.randint(0, 4)
    whole = str(rng.randint(0, 10 ** rng.randint(0, 9)))
    if rng.random() < 0.5:  # ends in 5 at the place past the decimals
        frac = digits(rng, decimals, lead_nonzero=False) + "5" if decimals else "5"
    else:  # a binary fraction: an exact tie for some decimals
        frac = format(rng.randint(0, 2 ** 10 - 1) / 2 ** 10, ".10f")[2:].rstrip("0") or "0"
    return sign(rng) + whole + "." + frac


def science(rng):
    n = rng.randint(1, 20)
    m = digits(rng, n)
    if n > 1 and rng.random() < 0.7:
        at = rng.randint(1, n)
        m = m[:at] + "." + m[at:]
    e = rng.randint(-340, 320) if rng.random() < 0.5 else rng.randint(-25, 25)
    mark = rng.choice("eE")
    exp = str(e) if e < 0 else rng.choice(["", "+"]) + str(e)
    return sign(rng, plus=True) + m + mark + exp


EDGES = [
    "4.9406564584124654e-324", "5e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
    "2.2250738585072011e-308", "2.2250738585072014e-308", "1e-310", "1e-320", "1e-400",
    "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e308",
    "9007199254740991", "9007199254740992", "9007199254740993", "9007199254740994",
    "9007199254740995", "18446744073709551615", "18446744073709551616", "4503599627370495.5",
    "4503599627370496.5", "1e22", "1e23", "9999999999999999e22", "123456789012345e-22",
    "0.1", "0.2", "0.3", "1.005", "2.675", "123456789.125", "99.995", "9.995", "0.125",
    "999999.995", "1e15", "1e16", "1e17", "4294967295", "4294967296", "2147483647.5",
]


def edge(rng):
    text = rng.choice(EDGES)
    return ("-" if rng.random() < 0.4 else "") + text


def long_digits(rng):
    n = rng.randint(21, 40)
    m = digits(rng, n)
    at = rng.randint(0, n)
    return sign(rng) + m[:at] + "." + m[at:]


WRITTEN = ["-0", "+0", "0", "-0.0", "+1.5", "-.5", ".5", "5.", "007.50", "-000123",
           "0.000", "inf", "-inf", "nan", "1E5", "1e+05", "1e-05", "+.25"]


def written(rng):
    return rng.choice(WRITTEN)


KINDS = [(plain, 45), (tie, 15), (science, 20), (edge, 5), (long_digits, 10), (written, 5)]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 20261215)
    kinds = [k for k, weight in KINDS for _ in range(weight)]
    out = sys.stdout
    for _ in range(count):
        out.write(rng.choice(kinds)(rng) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
