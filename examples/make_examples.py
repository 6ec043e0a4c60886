#!/usr/bin/env python3
"""Writes the example reports: the bracket (bracket.out) and the same bracket with a gusset
(bracket-stiff.out), the pair that the README's comparison of two runs reads.

    python3 examples/make_examples.py            # writes both beside this script
    python3 examples/make_examples.py -o DIR     # writes both into DIR
    python3 examples/make_examples.py --check    # exit 1 when the committed files differ

Each mode is given by its frequency and, per column T1 T2 T3 R1 R2 R3, a coefficient and a sign:
the effective mass is the coefficient times the bracket's mass (for T1 to T3 the coefficient is the
share of the mass the mode carries), and the participation factor is the signed square root of
the effective mass. The generalized masses are 1, so each eigenvalue is (2 pi f)^2 and equals the
generalized stiffness. The TOTAL row sums the effective masses as computed, not as printed.
"""

import argparse
import difflib
import math
import os
import sys

MASS = 2.5904e-2  # lbf s^2/in: 10 lbm at 386.04 lbm per unit, as the mass summary prints it
COLUMNS = ("T1", "T2", "T3", "R1", "R2", "R3")
ROWS_ON_FIRST_EIGEN_PAGE = 12


class Mode:
    def __init__(self, hz, coefficients, signs):
        self.hz = hz
        self.coefficients = coefficients  # six, as text so that the printed numbers are exact decimals
        self.signs = signs  # six of "+" and "-"


def mode(hz, coefficients, signs):
    return Mode(hz, [float(c) for c in coefficients.split()], signs)


# The bracket as delivered: 20 modes, 92 to 93 % of the mass in each direction.
BRACKET = [
    mode(12.5, "0.0001 0.621 0.00015 0.00022 0.00008 1.87", "-++--+"),
    mode(31.25, "0.0003 0.00005 0.641 0.00002 2.11 0.00016", "++--+-"),
    mode(48.06, "0.0004 0.00055 0.0002 1.42 0.00006 0.00012", "+--+-+"),
    mode(77.3, "0.712 0.0001 0.00045 0.00008 0.00014 0.00004", "--+-+-"),
    mode(102.44, "0.00015 0.187 0.00005 0.0001 0.00016 0.48", "-+-+-+"),
    mode(156.0, "0.00025 0.0004 0.176 0.00006 0.52 0.00002", "+-+-++"),
    mode(203.7, "0.0002 0.00035 0.0001 0.38 0.00004 0.00018", "-+-++-"),
    mode(255.13, "0.041 0.00015 0.0003 0.00016 0.00022 0.00008", "+-++-+"),
    mode(312.8, "0.00005 0.068 0.0004 0.00012 0.00002 0.12", "-++-+-"),
    mode(377.5, "0.00055 0.0002 0.059 0.00004 0.14 0.00006", "++-+-+"),
    mode(441.2, "0.118 0.00045 0.00015 0.00022 0.00008 0.00014", "+-+-+-"),
    mode(520.6, "0.0003 0.00005 0.00025 0.17 0.0001 0.00016", "-+-+--"),
    mode(598.3, "0.0004 0.031 0.0002 0.00018 0.00006 0.04", "+-+--+"),
    mode(676.9, "0.00035 0.0001 0.027 0.00008 0.05 0.00004", "-+--++"),
    mode(741.0, "0.02 0.0003 0.00005 0.0001 0.00016 0.00022", "+--+++"),
    mode(829.4, "0.00025 0.0004 0.00055 0.06 0.00012 0.00002", "--+++-"),
    mode(915.7, "0.032 0.00035 0.0001 0.00014 0.00004 0.00018", "-+++-+"),
    mode(1004.2, "0.00045 0.012 0.0003 0.00016 0.00022 0.00008", "+++-++"),
    mode(1118.6, "0.00005 0.00025 0.011 0.00012 0.00002 0.0001", "++-++-"),
    mode(1250.0, "0.00055 0.0002 0.00035 0.00004 0.00018 0.00006", "+-++--"),
]

# The bracket with a gusset along X: every mode stiffer, the first bending mode in X (base mode 4)
# most of all, so that it climbs past the second mode in Y (base mode 5) and the two trade places;
# its participation row goes with it, sign flipped as a solver may print it, and the gusset couples
# it a little with bending in Z. Shares move a little.
BRACKET_STIFF = [
    mode(13.25, "0.0001 0.628 0.00015 0.00022 0.00008 1.89", "-++--+"),
    mode(33.75, "0.0003 0.00005 0.652 0.00002 2.15 0.00016", "++--+-"),
    mode(53.83, "0.0004 0.00055 0.0002 1.45 0.00006 0.00012", "+--+-+"),
    mode(103.5, "0.00015 0.183 0.00005 0.0001 0.00016 0.47", "-+-+-+"),
    mode(109.8, "0.736 0.0001 0.025 0.00008 0.00014 0.00004", "++-+-+"),
    mode(166.9, "0.00025 0.0004 0.171 0.00006 0.5 0.00002", "+-+-++"),
    mode(224.1, "0.0002 0.00035 0.0001 0.37 0.00004 0.00018", "-+-++-"),
    mode(293.4, "0.036 0.00015 0.0003 0.00016 0.00022 0.00008", "+-++-+"),
    mode(331.6, "0.00005 0.066 0.0004 0.00012 0.00002 0.11", "-++-+-"),
    mode(407.7, "0.00055 0.0002 0.057 0.00004 0.13 0.00006", "++-+-+"),
    mode(529.4, "0.104 0.00045 0.00015 0.00022 0.00008 0.00014", "+-+-+-"),
    mode(546.6, "0.0003 0.00005 0.00025 0.16 0.0001 0.00016", "-+-+--"),
    mode(640.2, "0.0004 0.029 0.0002 0.00018 0.00006 0.04", "+-+--+"),
    mode(717.5, "0.00035 0.0001 0.025 0.00008 0.05 0.00004", "-+--++"),
    mode(807.7, "0.018 0.0003 0.00005 0.0001 0.00016 0.00022", "+--+++"),
    mode(870.9, "0.00025 0.0004 0.00055 0.05 0.00012 0.00002", "--+++-"),
    mode(989.0, "0.028 0.00035 0.0001 0.00014 0.00004 0.00018", "-+++-+"),
    mode(1064.5, "0.00045 0.011 0.0003 0.00016 0.00022 0.00008", "+++-++"),
    mode(1174.5, "0.00005 0.00025 0.01 0.00012 0.00002 0.0001", "++-++-"),
    mode(1300.0, "0.00055 0.0002 0.00035 0.00004 0.00018 0.00006", "+-++--"),
]


class Run:
    def __init__(self, title, date, bulk_count, mass, modes, frequency_from_eigenvalue):
        self.title = title
        self.date = date
        self.bulk_count = bulk_count
        self.mass = mass  # in the report's units (lbf s^2/in)
        self.modes = modes
        # The bracket's rows were made from the frequency; the stiffened one's from the printed
        # eigenvalue, so that its CYCLES are sqrt(EIGENVALUE) / 2 pi on every row.
        self.frequency_from_eigenvalue = frequency_from_eigenvalue


def e6(x):
    return "%.6E" % x


def e5(x):
    return "%.5E" % x


def report(run):
    lines = []
    page = [0]

    def heading():
        page[0] += 1
        lines.append("1    %-61s%s  NE/NASTRAN  9.2     PAGE %5d" % (run.title, run.date, page[0]))
        lines.append(" ")
        lines.append(" ")

    def eigen_row(number, m):
        radians = 2.0 * math.pi * m.hz
        eigenvalue = radians * radians
        cycles = m.hz
        if run.frequency_from_eigenvalue:
            eigenvalue = float(e6(eigenvalue))
            radians = math.sqrt(eigenvalue)
            cycles = radians / (2.0 * math.pi)
        return "%8d      %s        %s        %s        %s        %s" % (
            number, e6(eigenvalue), e6(radians), e6(cycles), e6(1.0), e6(eigenvalue))

    heading()
    lines += [" ", "      SOL SEMODES", "      TITLE = " + run.title, "      SPC = 1", "      METHOD = 10", " ",
              " " * 35 + "B U L K   D A T A   E N T R I E S",
              "        TOTAL COUNT=%10d" % run.bulk_count, " "]

    heading()
    mass = e6(run.mass)
    lines += [" " * 34 + "O U T P U T   F R O M   G R I D   P O I N T   W E I G H T   G E N E R A T O R", " ",
              " " * 30 + "DIRECTION" + " " * 40 + "CENTER OF MASS",
              " " * 25 + "MASS AXIS SYSTEM (S)     MASS                 X             Y             Z",
              " " * 34 + "X           " + mass + "        0.00000E+00   1.25000E+00   3.50000E-01",
              " " * 34 + "Y           " + mass + "        4.00000E+00   0.00000E+00   3.50000E-01",
              " " * 34 + "Z           " + mass + "        4.00000E+00   1.25000E+00   0.00000E+00", " "]

    eigen_title = " " * 46 + "R E A L   E I G E N V A L U E S"
    heading()
    lines += [eigen_title, " ",
              "   MODE        EIGENVALUE            RADIANS             CYCLES            GENERALIZED         GENERALIZED",
              "  NUMBER" + " " * 70 + "MASS              STIFFNESS"]
    for number, m in enumerate(run.modes[:ROWS_ON_FIRST_EIGEN_PAGE], 1):
        lines.append(eigen_row(number, m))
    lines.append(" ")
    heading()
    lines += [eigen_title + "   (CONTINUED)", " "]
    for number, m in enumerate(run.modes[ROWS_ON_FIRST_EIGEN_PAGE:], ROWS_ON_FIRST_EIGEN_PAGE + 1):
        lines.append(eigen_row(number, m))
    lines += [" ", "   MAX. ORTHOGONALITY ERROR =  2.4E-13", " "]

    column_heading = "   MODE       " + "            ".join(COLUMNS)
    heading()
    lines += [" " * 25 + "M O D A L   P A R T I C I P A T I O N   F A C T O R S", column_heading]
    masses = [[c * run.mass for c in m.coefficients] for m in run.modes]
    for number, (m, row) in enumerate(zip(run.modes, masses), 1):
        factors = [math.sqrt(x) * (-1.0 if s == "-" else 1.0) for x, s in zip(row, m.signs)]
        lines.append("%7d" % number + "".join("%14s" % e5(f) for f in factors))
    lines.append(" ")

    heading()
    lines += [" " * 25 + "M O D A L   E F F E C T I V E   M A S S", column_heading]
    for number, row in enumerate(masses, 1):
        lines.append("%7d" % number + "".join("%14s" % e5(x) for x in row))
    totals = [sum(row[k] for row in masses) for k in range(len(COLUMNS))]
    lines.append("  TOTAL" + "".join("%14s" % e5(x) for x in totals))
    lines += [" ", " ", "      *** END OF JOB ***"]
    return "\n".join(lines) + "\n"


RUNS = {
    "bracket.out": Run("BRACKET ASSEMBLY, CANTILEVERED AT THE BASE", "DECEMBER 11, 2026", 214, MASS, BRACKET, False),
    "bracket-stiff.out": Run("BRACKET ASSEMBLY WITH GUSSET, CANTILEVERED AT THE BASE", "DECEMBER 12, 2026", 226, MASS,
                             BRACKET_STIFF, True),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-o", "--output", default=here, help="folder to write the reports into")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; exit 1 when a report in the folder differs from what this script makes")
    args = parser.parse_args()
    differ = False
    for name, run in RUNS.items():
        text = report(run)
        path = os.path.join(args.output, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    kept = f.read().decode("ascii")
            except (OSError, UnicodeDecodeError) as e:
                print("%s: %s" % (path, e))
                differ = True
                continue
            if kept != text:
                differ = True
                print("%s differs from what %s makes:" % (path, os.path.basename(__file__)))
                sys.stdout.writelines(difflib.unified_diff(kept.splitlines(True), text.splitlines(True),
                                                           path, "made", n=1))
        else:
            with open(path, "wb") as f:
                f.write(text.encode("ascii"))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
