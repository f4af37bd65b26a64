#!/usr/bin/env python3
"""The example host's exit status follows what ran, and README names every
case: 0 when every analysis the design gives something to run on ran (the
prediction, and the diagnosis of the measured card when there is one), 1
when the design or card cannot be read or the plot cannot be written, 2 when
an analysis did not run or failed. Two designs whose every analysis that
can run runs exit 0: the sample well for the implicit solver without a
pumping speed (the solver chooses one, and ValidateDesign lists no error
for the missing speed) and the sample well without its measured card,
predicted from the pumping unit's motion (whose surface stroke the
summary gives, also when the implicit solver takes that motion without
being asked).

usage: exit_status_test.py EXAMPLE_BINARY SOURCE_DIR"""
import json
import math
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


def unit_stroke(source):
    """The polished-rod stroke of the sample well's beam unit, from its
    four-bar geometry: A x (psi at the bottom - psi at the top), the angle
    at the beam pivot between pivot-crank line and beam arm, with pitman and
    crank in line (P + R) and folded (P - R)."""
    with open(os.path.join(source, "examples", "sample_well.vorn")) as f:
        api = json.load(f)["pred"]["pu"]["api"]
    a, c, k, p, r = (api[key] for key in ("A", "C", "K", "P", "R"))
    psi = lambda link: math.acos((c * c + k * k - link * link) / (2.0 * c * k))
    return a * (psi(p + r) - psi(p - r))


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
        # Either way the unit moved the rods (the implicit solver takes its
        # motion when there is no card to follow), and the surface stroke
        # printed is the unit's.
        stroke = unit_stroke(source)
        for name, change in (("no card, unit motion", without_card),
                             ("no card, implicit solver", without_card_implicit)):
            design = variant(source, tmp, name.replace(" ", "_").replace(",", ""), change)
            out = run(example, design)
            expect(out, name, 0,
                   lines=(r"^predicted pump\s+[\d.]+ in stroke",
                          r"^diagnosis\s+not made: the design has no measured card",
                          r"^no plot: the design has no measured card"),
                   absent=(r"^ValidateDesign:", r"^cards drawn in"))
            printed = re.search(r"^predicted pump\s+[\d.]+ in stroke \(surface stroke ([\d.]+) in\)",
                                out.stdout, re.M)
            if not printed or abs(float(printed.group(1)) - stroke) > 0.006:
                fail(f"{name}: the surface stroke printed is not the unit's {stroke:.3f} in:\n" + out.stdout)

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
