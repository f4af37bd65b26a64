#!/usr/bin/env python3
"""Writes examples/sample_well.vorn, the sample design the example host loads:
the well of examples/sample_card.txt (8000 ft, a three-taper string of 2000 ft
of 1 in, 2800 ft of 7/8 in and 3200 ft of 3/4 in grade D rods, a 1.5-in pump,
water at the pump, 8 strokes/min) with 2-7/8 in tubing anchored 100 ft above
the pump, a 5-1/2 in casing, a gently building deviation survey, a
conventional 320-298-100 unit and the measured card of that file; the values
are those examples/host.c gives the well.
Run by hand; the design it writes is committed.
Usage: python3 examples/sample_well.py"""
import json
import math
import os

here = os.path.dirname(os.path.abspath(__file__))

# The card file: point count, "position,load" lines, one line not read, the
# speed, seven lines not read, the title.
with open(os.path.join(here, "sample_card.txt")) as f:
    lines = f.read().splitlines()
count = int(lines[0])
card = [[float(v) for v in line.split(",")] for line in lines[1:1 + count]]
SPM = float(lines[count + 2])
TITLE = lines[count + 10]

SG = 1.0
PLUNGER = 1.5  # in
PUMP_DEPTH = 8000.0  # ft
FLUID_LEVEL = PUMP_DEPTH  # ft: pumped off, the whole column is lifted
TAPERS = [  # length ft, diameter in, weight lb/ft
    (2000.0, 1.0, 2.904),
    (2800.0, 0.875, 2.224),
    (3200.0, 0.75, 1.634),
]
DENSITY = 490.0  # lb/ft3, steel

# Fluid load on the plunger: 0.433 psi/ft x SG x net lift x plunger area.
fo = 0.433 * SG * FLUID_LEVEL * math.pi / 4.0 * PLUNGER ** 2

taper = [{"id": "Steel grade D", "L": l, "D": d, "W": w, "E": 30500000.0, "R": DENSITY, "T": 115000.0,
          "RL": 25.0, "K": 2.8, "M": 0.375} for l, d, w in TAPERS]
tubing = [{"L": PUMP_DEPTH, "ID": 2.441, "OD": 2.875, "weight": 6.5, "W": 6.5, "E": 30500000.0, "R": 490.0,
           "T": 80000.0}]
pump = {"dia": PLUNGER, "len": 48.0, "fit": 0.004}
side = {"damp_up": 0.05, "damp_dn": 0.05, "spm": SPM, "sg_fluid": SG, "visc_fluid": 1.0, "pump": pump,
        "pressure_tubing": 100.0, "pressure_casing": 50.0, "pump_depth": PUMP_DEPTH,
        "anchor_depth": PUMP_DEPTH - 100.0, "fluid_level": FLUID_LEVEL, "taper": taper, "tubing": tubing}
pred = dict(side)
pred.update({"fo": round(fo, 4), "fillage": 1.0, "compression": 0.0, "frictionCoef": 0.3,
             "frictionCoefStatic": 0.4, "fluidCompressibility": 3.0, "algorithmType": 0, "fluidInertia": False,
             "usePumpingUnitForPosition": False, "fourier": {"p": 30, "l": 30}, "upsc_count": 400,
             "pu": {"unitId": "C-320-298-100", "crankHoleIndex": 1, "inputMode": "B",
                    "api": {"Rotate": 1, "A": 129.0, "P": 132.0, "C": 111.07205, "I": 111.0, "K": 175.55,
                            "R": 42.0, "Torque": 320000.0, "Structure": 29800.0, "MaxStroke": 100.0,
                            "Type": "C", "isDoubleReducer": False, "CBE": 15418.0, "B": 550.0, "Tau": 0.0,
                            "Cyl": 0.0, "CylFactor": 0.0, "S": 0.0}}})
diag = dict(side)
diag["dyn"] = card
survey = [[0.0, 0.0, 0.0], [1000.0, 0.5, 45.0], [2000.0, 2.0, 60.0], [3000.0, 5.0, 75.0], [4000.0, 8.0, 80.0],
          [5000.0, 10.0, 82.0], [6000.0, 12.0, 85.0], [7000.0, 12.5, 86.0], [8000.0, 13.0, 87.0]]
doc = {"schema": 1, "platform": "vorn-example", "version": [1, 0, 0, 0], "lib": [1, 0, 3, 20], "designid": "",
       "designtitle": TITLE,
       "comment": "Three-taper grade D string to 8000 ft, 1.5-in pump, conventional 320-298-100 unit.",
       "well_depth": 8000.0, "mia": survey, "pred": pred, "diag": diag,
       "casing": [{"L": 8100.0, "ID": 4.892, "OD": 5.5, "weight": 17.0, "type": "Production", "grade": "J-55"}]}

with open(os.path.join(here, "sample_well.vorn"), "w") as f:
    f.write(json.dumps(doc, sort_keys=True, separators=(",", ":")))
