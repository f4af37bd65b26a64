#!/usr/bin/env python3
"""Runs the example host on the sample well with a card file whose title holds
markup characters, a control character and a byte that is not UTF-8, and
reads the plot back as an engineer's eye would: the file is well-formed, the
title is the design's, each card has a panel of its own whose ticks are evenly
spaced round numbers, whose zero-load line sits where its load ticks put zero,
whose axes follow the card's range, and whose drawn card, read back through
the tick scale, spans what the host printed from the getters.

usage: card_plot_test.py EXAMPLE_BINARY SOURCE_DIR"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from example_runs import fail

SVG = "{http://www.w3.org/2000/svg}"


def scale(ticks):
    """Pixel-to-value map of an axis from its (pixel, value) ticks, checked to
    be linear with equal steps of 1, 2 or 5 x 10^k."""
    if len(ticks) < 3:
        fail("an axis has fewer than three ticks: %r" % ticks)
    (p0, v0), (p1, v1) = ticks[0], ticks[-1]
    per_px = (v1 - v0) / (p1 - p0)
    step = ticks[1][1] - ticks[0][1]
    mantissa = step / 10 ** int(f"{step:e}".split("e")[1])
    if min(abs(mantissa - m) for m in (1, 2, 5)) > 1e-9:
        fail("tick step %g is not 1, 2 or 5 x 10^k" % step)
    for k, (p, v) in enumerate(ticks):
        if abs(v - (v0 + k * step)) > 1e-9 * max(1.0, abs(step)):
            fail("ticks are not evenly spaced: %r" % ticks)
        if abs(v0 + (p - p0) * per_px - v) > 0.15 * abs(per_px) + 1e-9:
            fail("tick %g is drawn off the scale" % v)
    return lambda p: v0 + (p - p0) * per_px, abs(per_px)


def panel(root, pid):
    g = root.find(f".//{SVG}g[@id='{pid}']")
    if g is None:
        fail(f"no panel {pid}")
    texts = ["".join(t.itertext()) for t in g.iter(f"{SVG}text")]
    for label in ("Position (in)", "Load (lb)"):
        if label not in texts:
            fail(f"{pid}: no axis label {label!r}")
    xt = [(float(t.get("x")), float(t.text)) for t in g.iter(f"{SVG}text") if t.get("class") == "xtick"]
    # A y label's baseline sits 4 px below its tick.
    yt = [(float(t.get("y")) - 4, float(t.text)) for t in g.iter(f"{SVG}text") if t.get("class") == "ytick"]
    x_of, x_res = scale(xt)
    y_of, y_res = scale(yt)
    if y_of(yt[0][0]) > 0 or y_of(yt[-1][0]) < 0:
        fail(f"{pid}: the load axis does not reach zero")
    zero = g.find(f"{SVG}line[@class='zero-load']")
    if zero is None:
        fail(f"{pid}: no zero-load line")
    if abs(y_of(float(zero.get("y1")))) > y_res or zero.get("y1") != zero.get("y2"):
        fail(f"{pid}: the zero-load line is not at zero load")
    card = g.find(f"{SVG}polygon[@class='card']")
    if card is None:
        fail(f"{pid}: no card drawn")
    pts = [tuple(map(float, p.split(","))) for p in card.get("points").split()]
    # The axes follow the card: it fills the panel's width, and its height
    # down or up to the zero-load line, but for narrow margins.
    frame = g.find(f"{SVG}rect")
    width, height = float(frame.get("width")), float(frame.get("height"))
    px = [x for x, _ in pts]
    py = [y for _, y in pts] + [float(zero.get("y1"))]
    for axis, used, size in (("position", max(px) - min(px), width), ("load", max(py) - min(py), height)):
        if used < 0.85 * size:
            fail(f"{pid}: the card fills {used / size:.0%} of the {axis} axis")
    xs = [x_of(x) for x, _ in pts]
    ys = [y_of(y) for _, y in pts]
    return len(pts), (min(xs), max(xs), x_res), (min(ys), max(ys), y_res), yt[-1][1]


def main():
    example, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        with open(os.path.join(source, "examples", "sample_card.txt"), "rb") as f:
            lines = f.read().split(b"\n")
        while lines and lines[-1] == b"":
            lines.pop()
        lines[-1] = b'Well "A-7" <east> & co \xff\x01 end'
        card = os.path.join(tmp, "card.txt")
        with open(card, "wb") as f:
            f.write(b"\n".join(lines) + b"\n")
        svg = os.path.join(tmp, "cards.svg")
        run = subprocess.run([example, os.path.join(source, "examples", "sample_well.vorn"), card, svg],
                             capture_output=True, text=True, errors="replace")
        if run.returncode != 0:
            fail("the example failed: " + run.stdout + run.stderr)
        root = ET.parse(svg).getroot()

    title = root.find(f"{SVG}text[@id='title']")
    if title is None or title.text != 'Well "A-7" <east> & co ?  end':
        fail("title is %r" % (title.text if title is not None else None))

    # What the host printed from the getters: the pump card's extremes.
    m = re.search(r"pump card\s+(\d+) points, load (-?[\d.]+) to (-?[\d.]+) lb, position (-?[\d.]+) to (-?[\d.]+) in",
                  run.stdout)
    if not m:
        fail("no pump-card line in the output:\n" + run.stdout)
    n = int(m.group(1))
    load_lo, load_hi, pos_lo, pos_hi = (float(m.group(k)) for k in range(2, 6))

    n_surface, _, (s_lo, _, _), _ = panel(root, "surface-card")
    n_pump, (x_lo, x_hi, x_res), (y_lo, y_hi, y_res), pump_top = panel(root, "pump-card")
    if n_surface != n or n_pump != n:
        fail(f"cards of {n_surface} and {n_pump} points drawn, {n} expected")
    # Printed with 0 and 2 decimals; drawn to 0.01 px.
    for name, got, want, tol in (("pump load min", y_lo, load_lo, 0.5 + y_res * 0.01),
                                 ("pump load max", y_hi, load_hi, 0.5 + y_res * 0.01),
                                 ("pump position min", x_lo, pos_lo, 0.005 + x_res * 0.01),
                                 ("pump position max", x_hi, pos_hi, 0.005 + x_res * 0.01)):
        if abs(got - want) > tol:
            fail(f"{name}: drawn {got:.3f}, the getters give {want}")
    # Each panel is scaled to its own card: the pump panel's load axis ends
    # below the smallest surface load of this well (rod weight in fluid plus
    # the fluid load lies far above the fluid load alone).
    if not pump_top < s_lo:
        fail(f"the pump panel's load axis reaches {pump_top} lb, past the surface card's {s_lo:.0f} lb")
    print("card plot: ok")


main()
