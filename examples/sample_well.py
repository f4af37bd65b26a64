#!/usr/bin/env python3
"""Writes examples/sample_well.vorn, the sample design the example host loads:
an 8000-ft well with a three-taper API 76 rod string (1, 7/8 and 3/4 in grade
D rods), 2-7/8 in tubing anchored 50 ft above a 1.5-in pump at 8000 ft, a
5-1/2 in casing, a gently building deviation survey and a measured surface
card of 200 points at 8.5 strokes/min from a conventional 320-298-100 unit.

The card is synthetic: a harmonic 100-in stroke; the load is the rod weight
in fluid, plus the fluid load picked up over the first part of the upstroke
and released after the top, plus the acceleration term of the rods and a
decaying stress-wave ripple. Usage: python3 examples/sample_well.py"""
import json
import math
import os

N = 200
SPM = 8.5
STROKE = 100.0  # in
SG = 0.95
PLUNGER = 1.5  # in
FLUID_LEVEL = 6500.0  # ft

TAPERS = [  # length ft, diameter in, weight lb/ft
    (2450.0, 1.0, 2.904),
    (2700.0, 0.875, 2.224),
    (2850.0, 0.75, 1.63),
]
DENSITY = 490.0  # lb/ft3, steel

rod_weight_air = sum(l * w for l, _, w in TAPERS)
rod_weight_fluid = rod_weight_air * (1.0 - SG * 62.4 / DENSITY)
plunger_area = math.pi / 4.0 * PLUNGER ** 2
fo = 0.433 * SG * FLUID_LEVEL * plunger_area


def transfer(theta):
    """Share of the fluid load on the rods at crank angle theta (0 bottom)."""
    pickup, release = 0.45, 0.55
    if theta < pickup:
        s = theta / pickup
    elif theta < math.pi:
        s = 1.0
    elif theta < math.pi + release:
        s = 1.0 - (theta - math.pi) / release
    else:
        s = 0.0
    return s * s * (3.0 - 2.0 * s)


card = []
for i in range(N):
    theta = 2.0 * math.pi * i / N
    position = STROKE / 2.0 * (1.0 - math.cos(theta)) + 1.5 * math.sin(2.0 * theta) * math.sin(theta)
    load = (rod_weight_fluid + fo * transfer(theta) + 0.14 * rod_weight_fluid * math.cos(theta)
            + 900.0 * math.sin(6.0 * theta) * math.exp(-theta / 2.5))
    card.append([round(position, 3), round(load, 1)])

taper = [{"id": "Grade D", "L": l, "D": d, "W": w, "E": 30500000.0, "R": DENSITY, "T": 115000.0,
          "RL": 25.0, "K": 2.8, "M": 0.375} for l, d, w in TAPERS]
tubing = [{"L": 8000.0, "ID": 2.441, "OD": 2.875, "weight": 6.5, "W": 6.5, "E": 30500000.0, "R": 490.0,
           "T": 80000.0}]
pump = {"dia": PLUNGER, "len": 48.0, "fit": 0.004}
side = {"damp_up": 0.05, "damp_dn": 0.05, "spm": SPM, "sg_fluid": SG, "visc_fluid": 1.0, "pump": pump,
        "pressure_tubing": 100.0, "pressure_casing": 50.0, "pump_depth": 8000.0, "anchor_depth": 7950.0,
        "fluid_level": FLUID_LEVEL, "taper": taper, "tubing": tubing}
pred = dict(side)
pred.update({"fo": round(fo, 4), "fillage": 1.0, "compression": 0.0, "frictionCoef": 0.3,
             "frictionCoefStatic": 0.4, "fluidCompressibility": 3.0, "algorithmType": 0, "fluidInertia": False,
             "usePumpingUnitForPosition": False, "fourier": {"p": 23, "l": 50}, "upsc_count": 4000,
             "pu": {"unitId": "C-320-298-100", "crankHoleIndex": 1, "inputMode": "B",
                    "api": {"Rotate": 1, "A": 129.0, "P": 132.0, "C": 111.07205, "I": 111.0, "K": 175.55,
                            "R": 42.0, "Torque": 320000.0, "Structure": 29800.0, "MaxStroke": 100.0,
                            "Type": "C", "isDoubleReducer": False, "CBE": 15418.0, "B": 550.0, "Tau": 0.0,
                            "Cyl": 0.0, "CylFactor": 0.0, "S": 0.0}}})
diag = dict(side)
diag["dyn"] = card
survey = [[0.0, 0.0, 0.0], [1000.0, 0.5, 45.0], [2000.0, 2.0, 60.0], [3000.0, 5.0, 75.0], [4000.0, 8.0, 80.0],
          [5000.0, 10.0, 82.0], [6000.0, 12.0, 85.0], [7000.0, 12.5, 86.0], [8100.0, 13.0, 87.0]]
doc = {"schema": 1, "platform": "vorn-example", "version": [1, 0, 0, 0], "lib": [1, 0, 3, 20], "designid": "",
       "designtitle": "Sample Well 8000 ft",
       "comment": "Three-taper API 76 grade D string to 8000 ft, 1.5-in pump, conventional 320-298-100 unit.",
       "well_depth": 8100.0, "mia": survey, "pred": pred, "diag": diag,
       "casing": [{"L": 8100.0, "ID": 4.892, "OD": 5.5, "weight": 17.0, "type": "Production", "grade": "J-55"}]}

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "sample_well.vorn"), "w") as f:
    f.write(json.dumps(doc, sort_keys=True, separators=(",", ":")))
