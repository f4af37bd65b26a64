#!/usr/bin/env python3
"""Runs the example host on designs it cannot analyse in full, as a user does
who saves the sample well in another program's format: Rodstar, Srod and
Qrod files carry the predictive side only, so the measured card has no rod
string to be diagnosed on and the prediction no surface motion. The example
must not print a summary of zeros for what did not run, nor draw an empty
pump card, nor exit 0; it names what did not run with ValidateDesign's codes
and exits 2. The sample well itself runs in full and exits 0, and what it
calls the pump's displacement is not called production.

usage: partial_design_test.py EXAMPLE_BINARY SAVE_DESIGN_AS_BINARY SOURCE_DIR"""
import os
import re
import subprocess
import sys
import tempfile

from example_runs import fail, run


def main():
    example, save_as, source = sys.argv[1], sys.argv[2], sys.argv[3]
    well = os.path.join(source, "examples", "sample_well.vorn")
    card = os.path.join(source, "examples", "sample_card.txt")
    with tempfile.TemporaryDirectory() as tmp:
        svg = os.path.join(tmp, "cards.svg")
        whole = run(example, well, card, svg)
        if whole.returncode != 0:
            fail("the sample well did not run in full:\n" + whole.stdout + whole.stderr)
        if re.search(r"(?im)^production\b", whole.stdout):
            fail("the pump's displacement is printed as production:\n" + whole.stdout)
        if not re.search(r"(?m)^pump displacement\s+[\d.]+ bbl/day$", whole.stdout):
            fail("no pump displacement line:\n" + whole.stdout)
        os.remove(svg)

        for extension in ("rsdx", "inp", "qrd"):
            design = os.path.join(tmp, "sample." + extension)
            if subprocess.run([save_as, well, design]).returncode != 0:
                fail("could not save the sample well as " + design)
            for args, codes in (((design, card, svg), ("8001", "8003")), ((design, "-", svg), ("3001",))):
                if args[1] == "-":
                    args = (design,)  # the design alone: no measured card at all
                shown = " ".join(os.path.basename(a) for a in args)
                out = run(example, *args)
                if out.returncode != 2:
                    fail(f"{shown}: exit {out.returncode}, not 2:\n" + out.stdout + out.stderr)
                if "ValidateDesign:" not in out.stdout:
                    fail(f"{shown}: ValidateDesign's findings are not printed:\n" + out.stdout)
                for code in codes:
                    if not re.search(rf"(?m)^\s+{code} ", out.stdout):
                        fail(f"{shown}: code {code} is not named:\n" + out.stdout)
                # Nothing that did not run is printed as a value.
                for label in ("rod weight in air", "pump stroke", "pump displacement", "pump card", "cards drawn"):
                    if re.search(rf"(?m)^{label}\b", out.stdout):
                        fail(f"{shown}: prints {label!r} though the diagnosis did not run:\n" + out.stdout)
                if not re.search(r"(?m)^diagnosis\s+not made", out.stdout) or \
                        not re.search(r"(?m)^prediction\s+not made", out.stdout):
                    fail(f"{shown}: does not say which analyses it could not make:\n" + out.stdout)
                if os.path.exists(svg):
                    fail(f"{shown}: drew a plot of a pump card that was not diagnosed")
    print("partial designs: ok")


if __name__ == "__main__":
    main()
