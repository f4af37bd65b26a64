#!/usr/bin/env python3
"""Writes sample_card.txt: a synthetic surface card of the sample well.

Three-taper 8000-ft string (2000 ft of 1 in, 2800 ft of 7/8 in, 3200 ft of
3/4 in steel), 1.5-in plunger, water at the pump, 8 strokes/min, 100-in
stroke. The load is the rod weight in fluid (about 15,080 lb) with the fluid
load (0.433 psi/ft x 8000 ft x 1.767 in2 = 6,122 lb) picked up and dropped
smoothly over the first and third tenth of the stroke, plus a rod-stretch
lag and a small dynamic ripple, which is enough for a realistic diagnosis.
Run by hand; the card file it writes is committed.
"""
import math

N = 200
SPM = 8.0
STROKE = 100.0
RWF = 15080.0
FO = 6122.0

def smoothstep(x):
    x = min(max(x, 0.0), 1.0)
    return x * x * (3 - 2 * x)

lines = [str(N)]
for i in range(N):
    t = i / N
    pos = 0.5 * STROKE * (1 - math.cos(2 * math.pi * t))
    up = t < 0.5
    # fluid load taken on in the first 12 % of the upstroke, released in the
    # first 12 % of the downstroke
    frac = smoothstep(t / 0.12) if up else 1 - smoothstep((t - 0.5) / 0.12)
    ripple = 900 * math.sin(2 * math.pi * 3 * t) * math.exp(-2 * t)
    inertia = 1400 * math.cos(2 * math.pi * t)
    load = RWF + FO * frac + inertia * 0.6 + ripple
    lines.append(f"{pos:.3f},{load:.1f}")
lines.append("speed follows")
lines.append(f"{SPM}")
for k in range(7):
    lines.append("-")
lines.append("Sample well 8000 ft, three tapers")
with open("sample_card.txt", "w") as f:
    f.write("\n".join(lines) + "\n")
