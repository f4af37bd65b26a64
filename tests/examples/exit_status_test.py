#!/usr/bin/env python3
"""The example host's exit status follows what ran, and README names every
case: 0 when every analysis the design gives something to run on ran (the
prediction, and the diagnosis of the measured card when there is one), 1
when the design or card cannot be read or the plot cannot be written, 2 when
an analysis did not run or failed. Two designs once exited 2 though
everything they could run ran: the sample well for the implicit solver
without a pumping speed (the solver chooses one; ValidateDesign called the
missing speed an error) and the sample well without its measured card,
predicted from the pumping unit's motion (nothing was listed at all).

usage: exit_status_test.py EXAMPLE_BINARY SOURCE_DIR"""
import json
import os
import re
import sys
import tempfile

from example_runs import fail, run


def variant(source, tmp, name, change):
    with open(os.path.join(source, "examples", "sample_well.vorn")) as f:
        design = json.load(f)
    change(design)
    path = os.path.join(tmp, name + ".vorn")
    with open(path, "w") as f:
        json.dump(design, f)
    return path


def implicit_without_speed(d):
    d["pred"]["algorithmType"] = 2
    del d["pred"]["spm"]


def without_card(d):
    d["diag"]["dyn"] = []
    d["pred"]["usePumpingUnitForPosition"] = True


def without_card_implicit(d):
    d["diag"]["dyn"] = []
    implicit_without_speed(d)


def without_card_or_motion(d):
    d["diag"]["dyn"] = []


def expect(out, shown, status, lines=(), absent=()):
    if out.returncode != status:
        fail(f"{shown}: exit {out.returncode}, not {status}:\n" + out.stdout + out.stderr)
    for pattern in lines:
        if not re.search(pattern, out.stdout, re.M):
            fail(f"{shown}: no line matching {pattern!r}:\n" + out.stdout)
    for pattern in absent:
        if re.search(pattern, out.stdout, re.M):
            fail(f"{shown}: a line matches {pattern!r}:\n" + out.stdout)


def main():
    example, source = sys.argv[1], sys.argv[2]
    card = os.path.join(source, "examples", "sample_card.txt")
    with tempfile.TemporaryDirectory() as tmp:
        svg = os.path.join(tmp, "cards.svg")

        # 0: the implicit solver chooses its speed; the card is diagnosed and drawn.
        design = variant(source, tmp, "implicit", implicit_without_speed)
        expect(run(example, design, card, svg), "implicit solver without a speed", 0,
               lines=(r"^predicted pump\s+[\d.]+ in stroke", r"^cards drawn in"),
               absent=(r"^\s+3003 ", r"not made"))
        if not os.path.isfile(svg):
            fail("implicit solver without a speed: no plot")
        os.remove(svg)

        # 0: no measured card, so no diagnosis to make and no card to draw;
        # the prediction from the unit's motion, or the implicit solver's, ran.
        for name, change in (("no card, unit motion", without_card),
                             ("no card, implicit solver", without_card_implicit)):
            design = variant(source, tmp, name.replace(" ", "_").replace(",", ""), change)
            expect(run(example, design), name, 0,
                   lines=(r"^predicted pump\s+[\d.]+ in stroke",
                          r"^diagnosis\s+not made: the design has no measured card",
                          r"^no plot: the design has no measured card"),
                   absent=(r"^ValidateDesign:", r"^cards drawn in"))

        # 2: no card and no motion for the prediction: nothing ran.
        design = variant(source, tmp, "nothing", without_card_or_motion)
        expect(run(example, design), "no card, no motion", 2,
               lines=(r"^prediction\s+not made", r"^\s+3001 "))

        # 2: the prediction failed (a fluid of SG 5 lies outside the
        # prediction's range); the diagnosis ran and is drawn.
        design = variant(source, tmp, "heavy", lambda d: d["pred"].update(sg_fluid=5.0))
        expect(run(example, design, card, svg), "prediction refused", 2,
               lines=(r"^prediction\s+not made", r"^cards drawn in"))
        os.remove(svg)

        # 1: a design that cannot be read, a card that cannot be read, a plot
        # that cannot be written.
        expect(run(example, os.path.join(tmp, "missing.vorn")), "missing design", 1)
        well = os.path.join(source, "examples", "sample_well.vorn")
        expect(run(example, well, os.path.join(tmp, "missing.txt")), "missing card", 1)
        expect(run(example, well, card, os.path.join(tmp, "no", "such", "dir.svg")), "unwritable plot", 1)

    # README names every case the example's own comment does.
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    for phrase in ("exits with 0", "without a measured card", "1 when", "2 when"):
        if phrase not in readme:
            fail(f"README's list of the example's exit codes lacks {phrase!r}")
    print("exit status: ok")


if __name__ == "__main__":
    main()
