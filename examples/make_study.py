#!/usr/bin/env python3
"""Writes a small study of the example bracket: the plate's thickness varied over ten runs, one
report each, in folders named after the thickness (t080/bracket.out for 0.80 times the thickness
of examples/bracket.out), and an eleventh run that the solver stopped before its tables
(t130/bracket.out). The README's study page is made from them:

    python3 examples/make_study.py -o study
    modalyx --summary-only --check --baseline examples/bracket.out --html doc/study.html study/*/bracket.out

    python3 examples/make_study.py -o DIR --modes 100 --runs 1000   # a large study, for the benchmark

A thinner plate is lighter and softer: every frequency scales with the thickness, the mass with it,
and the higher modes carry less of the mass (a thinner plate's local modes), so that the thinnest
runs fall short of 90 %. With --modes the bracket's modes are repeated up the frequency axis with
ever smaller shares (taken from the largest mode), so that a run has that many modes and still carries
as much of the mass.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_examples  # noqa: E402  (beside this script)

THICKNESSES = (0.80, 0.85, 0.90, 0.95, 1.00, 1.05, 1.10, 1.15, 1.20, 1.25)
STOPPED = "t130"  # the run the solver stopped


def scaled(modes, thickness, count):
    """The bracket's modes for a plate of the given relative thickness, count of them."""
    out = []
    for n in range(count):
        base = modes[n % len(modes)]
        repeat = n // len(modes)
        hz = base.hz * thickness * (1 + 1.3 * repeat)
        coefficients = []
        for column, c in enumerate(base.coefficients):
            if column < 3 and n >= 4:
                # The local modes of a thinner plate carry less, of a thicker one a little more.
                c = c * (thickness ** 3 if thickness < 1 else 1 + 0.2 * (thickness - 1))
            if repeat > 0:
                c = c * 0.3 / repeat  # the overtones carry less and less
            coefficients.append(c)
        m = make_examples.Mode(round(hz, 2), [], base.signs)
        m.coefficients = coefficients
        out.append(m)
    if count > len(modes):
        # The repeats add mass: the first modes give up as much, so that the total stays as it was.
        added = [sum(m.coefficients[k] for m in out[len(modes):]) for k in range(6)]
        for k in range(3):
            biggest = max(range(len(modes)), key=lambda i: out[i].coefficients[k])
            out[biggest].coefficients[k] -= added[k]
    return sorted(out, key=lambda m: m.hz)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-o", "--output", required=True, help="folder to write the study into")
    parser.add_argument("--modes", type=int, default=20, help="modes per run (default 20, as the bracket)")
    parser.add_argument("--runs", type=int, default=len(THICKNESSES),
                        help="runs, their thicknesses spread over 0.80 to 1.25 (default the ten above)")
    args = parser.parse_args()
    if args.runs == len(THICKNESSES):
        thicknesses = list(THICKNESSES)
    else:
        thicknesses = [0.80 + 0.45 * i / max(args.runs - 1, 1) for i in range(args.runs)]
    width = len(str(args.runs))
    for i, t in enumerate(thicknesses):
        name = "t%03d" % round(t * 100) if args.runs == len(THICKNESSES) else "r%0*d" % (width, i + 1)
        run = make_examples.Run("BRACKET ASSEMBLY, PLATE %.2f OF NOMINAL THICKNESS" % t, "DECEMBER 14, 2026", 214,
                                make_examples.MASS * t, scaled(make_examples.BRACKET, t, args.modes), False)
        folder = os.path.join(args.output, name)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "bracket.out"), "wb") as f:
            f.write(make_examples.report(run).encode("ascii"))
    if args.runs == len(THICKNESSES):
        # The solver stopped after its input echo: none of the tables was printed.
        folder = os.path.join(args.output, STOPPED)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "bracket.out"), "wb") as f:
            f.write(("1    BRACKET ASSEMBLY, PLATE 1.30 OF NOMINAL THICKNESS\n \n      SOL SEMODES\n"
                     " *** USER FATAL MESSAGE 2025: THE PLATE ELEMENT 1017 IS TOO THICK FOR ITS SPAN\n"
                     "      *** END OF JOB ***\n").encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
