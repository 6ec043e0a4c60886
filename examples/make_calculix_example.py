#!/usr/bin/env python3
"""Remakes the CalculiX example report: runs the solver on angle-bracket.inp in a scratch folder and
keeps the .dat it writes, unchanged, as angle-bracket.dat beside the deck.

    python3 examples/make_calculix_example.py            # writes angle-bracket.dat beside this script
    python3 examples/make_calculix_example.py -o DIR     # writes it into DIR
    python3 examples/make_calculix_example.py --check    # exit 1 when a fresh run differs from the file

The committed angle-bracket.dat was made by CalculiX 2.20 (`ccx -v`: "This is Version 2.20"), the
Debian 12 package calculix-ccx 2.20-1, run with one thread and Debian's reference BLAS. Another
version, or another BLAS library, may print other last digits; the script says so when the version
differs.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

MADE_WITH = "2.20"  # the CalculiX version that made the committed report
HERE = os.path.dirname(os.path.abspath(__file__))
NAME = "angle-bracket"


def ccx_version(ccx):
    out = subprocess.run([ccx, "-v"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout
    found = re.search(r"Version\s+(\S+)", out)
    return found.group(1) if found else "unknown"


def run_solver(ccx):
    """The .dat that ccx writes for the deck, as bytes."""
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(os.path.join(HERE, NAME + ".inp"), scratch)
        env = dict(os.environ, OMP_NUM_THREADS="1")
        run = subprocess.run([ccx, "-i", NAME], cwd=scratch, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        dat = os.path.join(scratch, NAME + ".dat")
        if run.returncode != 0 or not os.path.exists(dat):
            sys.exit("ccx failed on %s.inp (status %d):\n%s" % (NAME, run.returncode, run.stdout[-2000:]))
        with open(dat, "rb") as f:
            return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", dest="out", default=HERE, help="folder to write the report into")
    parser.add_argument("--check", action="store_true", help="compare a fresh run with the committed report")
    args = parser.parse_args()

    ccx = shutil.which("ccx")
    if ccx is None:
        sys.exit("ccx not found: install CalculiX (Debian: apt-get install calculix-ccx)")
    version = ccx_version(ccx)
    if version != MADE_WITH:
        print("note: ccx %s here; the committed %s.dat was made by ccx %s" % (version, NAME, MADE_WITH),
              file=sys.stderr)
    report = run_solver(ccx)

    if args.check:
        with open(os.path.join(HERE, NAME + ".dat"), "rb") as f:
            if f.read() != report:
                print("%s.dat differs from what ccx %s makes of %s.inp" % (NAME, version, NAME), file=sys.stderr)
                return 1
        print("%s.dat is what ccx %s makes of %s.inp" % (NAME, version, NAME))
        return 0
    path = os.path.join(args.out, NAME + ".dat")
    with open(path, "wb") as f:
        f.write(report)
    print("wrote %s (ccx %s)" % (path, version))
    return 0


if __name__ == "__main__":
    sys.exit(main())
