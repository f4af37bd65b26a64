#!/usr/bin/env python3
"""Writes engine/catalogues/pumping_unit_table.cpp, the library's pumping-unit catalogue.

Run by hand after changing the description below (the build does not run it):

    python3 engine/catalogues/pumping_unit_table_gen.py [output path]

The catalogue is invented: manufacturer names are made-up words with generic
trade suffixes, unit identifiers and names follow a house style per maker,
and the geometry of each unit is designed here from a handful of proportions
per unit family. Every beam unit is a working four-bar linkage: for each crank
hole the generator solves the crank radius that gives the listed stroke,
checks the linkage through the same formulas as the library's PuObj over the
whole crank revolution, and refuses to write a unit whose stroke is off by
0.4% or more.

Layout (fixed; the library's accessors depend on it): 3278 unit records of
124 bytes with ids equal to their positions; 64 manufacturers, each with a
list of its unit ids; text tables of 3273 unit identifiers (32-byte slots),
64 manufacturer names (64), 785 API designations (32), 2274 unit names (48)
and 138 other-information notes (128). Texts are stored scrambled in their
slots (see scramble()). Record 0 is a two-hole air-balanced unit of 192 and
170 in stroke on crank radii 40.375 and 35.75 in, structure 400, gearbox
1500.

Everything is deterministic: the same script writes the same file.
"""

import math
import os
import struct
import sys

# ---------------------------------------------------------------------------
# The catalogue's shape.

UNIT_COUNT = 3278
MANUFACTURER_COUNT = 64
REBADGED = 5                    # units sold under a second maker's name
TEXT_TABLES = [                 # (name, count, slot width, scramble table id)
    ("UnitId", 3273, 32, 0),
    ("Manufacturer", 64, 64, 1),
    ("ApiDesignation", 785, 32, 2),
    ("UnitName", 2274, 48, 3),
    ("OtherInfo", 138, 128, 4),
]
STROKE_TOLERANCE = 0.004        # the library test allows 0.005

# API size steps: gearbox torque rating (thousands of in-lb), structure
# rating (hundreds of lb), polished-rod stroke (in).
GEARBOX = [6.4, 10, 16, 25, 40, 57, 80, 114, 160, 228, 320, 456, 640, 912,
           1280, 1824, 2560, 3648]
STRUCTURE = [32, 40, 53, 56, 76, 89, 109, 143, 173, 200, 213, 246, 256, 305,
             320, 365, 427, 470, 500]
STROKES = [16, 20, 24, 30, 36, 42, 48, 54, 64, 74, 86, 100, 120, 144, 168,
           192, 216, 240, 260, 288, 300, 306, 336, 366]

# Unit families. Beam-unit proportions are relative to C, the distance from
# the beam pivot to the pitman bearing:
#   i   horizontal offset of the crank shaft from the pivot, I / C
#   h   height of the pivot above the crank shaft, sqrt(K^2 - I^2) / C
#   p   pitman length relative to that height, P / (h C)
#   r   largest crank radius, R / C
#   a   beam ratio A / C (sets C once the stroke is chosen)
# `gear` and `strokes` bound the sizes, `load` the ratio of gearbox rating
# to the torque of a structure-rated load at half the stroke, `holes` the
# crank holes, `quota` the number of API designations of the family.
FAMILIES = [
    dict(letter="C", label="conventional", phrase="conventional beam unit",
         lever="the beam pivot sits between horsehead and pitman bearing",
         gear=(6.4, 1824), strokes=(16, 216), load=(0.14, 0.50), holes=(3, 5),
         i=(0.94, 1.06), h=(1.12, 1.42), p=(0.93, 1.00), r=(0.28, 0.40), a=(1.00, 1.55),
         tau=(0, 0), unbalance=(150, 1800), quota=300),
    dict(letter="R", label="reverse-geometry", phrase="reverse-geometry beam unit",
         lever="conventional lever with the gearbox set back and phased cranks",
         gear=(57, 1280), strokes=(48, 192), load=(0.14, 0.45), holes=(3, 4),
         i=(0.80, 0.92), h=(1.15, 1.40), p=(0.95, 1.02), r=(0.28, 0.38), a=(1.05, 1.50),
         tau=(10, 16), unbalance=(-400, 900), quota=110),
    dict(letter="M", label="Mark-style", phrase="rear-pivot Mark-style unit",
         lever="the beam pivot sits at the rear, pitman bearing between it and the horsehead",
         gear=(114, 2560), strokes=(64, 300), load=(0.12, 0.40), holes=(3, 4),
         i=(0.95, 1.05), h=(1.05, 1.35), p=(0.95, 1.02), r=(0.28, 0.40), a=(1.55, 2.30),
         tau=(22, 28), unbalance=(-1800, -100), quota=150),
    dict(letter="A", label="air-balanced", phrase="air-balanced beam unit",
         lever="rear pivot, counterbalance by an air cylinder under the beam",
         gear=(57, 3648), strokes=(48, 300), load=(0.12, 0.40), holes=(2, 4),
         i=(0.90, 1.05), h=(0.95, 1.30), p=(0.95, 1.06), r=(0.28, 0.40), a=(1.60, 2.50),
         tau=(0, 0), unbalance=(-600, 600), quota=150),
    dict(letter="X", label="long-stroke belt", phrase="long-stroke belt unit",
         lever="a carriage on a chain between two sprockets pulls a load belt over a drum",
         gear=(320, 1280), strokes=(288, 366), load=(0.06, 0.30), holes=(1, 1),
         sprocket=(11.0, 19.0), quota=35),
    dict(letter="H", label="hydraulic", phrase="hydraulic long-stroke unit",
         lever="a hydraulic cylinder lifts the rods through a sheave",
         gear=(0, 0), strokes=(48, 300), load=(0, 0), holes=(1, 1),
         structure=(76, 500), quota=40),
]

# The one record the catalogue starts with.
RECORD0 = dict(letter="A", gear=1500, structure=400, strokes=[192, 170],
               radii=[40.375, 35.75])

# ---------------------------------------------------------------------------
# Deterministic random numbers (splitmix64), independent of Python's version.


class Rng:
    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.s = (self.s + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self, lo, hi):
        return lo + (hi - lo) * (self.next() >> 11) / float(1 << 53)

    def below(self, n):
        return self.next() % n

    def pick(self, seq):
        return seq[self.below(len(seq))]

    def shuffle(self, seq):
        for k in range(len(seq) - 1, 0, -1):
            j = self.below(k + 1)
            seq[k], seq[j] = seq[j], seq[k]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---------------------------------------------------------------------------
# Four-bar kinematics, the formulas of the library's PuObj.


class Linkage:
    def __init__(self, letter, A, C, I, K, P, R):
        self.t, self.A, self.C, self.I, self.K, self.P, self.R = letter, A, C, I, K, P, R
        phi = math.asin(I / K)
        if letter == "M":
            phi += math.pi
        if letter == "A":
            phi = math.pi - phi
        self.phi = phi
        stretched = (C * C + K * K - (P + R) ** 2) / (2 * C * K)
        folded = (C * C + K * K - (P - R) ** 2) / (2 * C * K)
        if letter in "CR":
            self.psi_bottom, self.psi_top = math.acos(stretched), math.acos(folded)
        else:
            self.psi_bottom, self.psi_top = math.acos(folded), math.acos(stretched)

    def stroke(self):
        x = (self.psi_bottom - self.psi_top) * self.A
        return -x if self.t in "MA" else x

    def travel_if_sound(self, samples, beta_lo, beta_hi):
        """(travel, lowest position) over `samples` crank angles of a full turn,
        or None when the transmission angle beta leaves (beta_lo, beta_hi) at
        any of them. The terms of one linkage are worked out once; each sample
        keeps the order of operations of the closed-form angles."""
        A, C, K, P, R = self.A, self.C, self.K, self.P, self.R
        acos, asin, cos, sin, sqrt = math.acos, math.asin, math.cos, math.sin, math.sqrt
        phi, bottom, kind = self.phi, self.psi_bottom, self.t
        c0 = C * C + P * P - K * K - R * R
        kr2 = 2 * K * R
        pc2 = 2 * P * C
        kk_rr = K * K + R * R
        cc, pp = C * C, P * P
        c2 = 2 * C
        flip = kind in "MA"
        crank = kind in "CR"
        lo = hi = None
        for k in range(samples):
            d = 2 * math.pi * k / samples - phi
            cd = cos(d)
            beta = acos((c0 + kr2 * cd) / pc2)
            if not (beta_lo < beta < beta_hi):
                return None
            J = sqrt(kk_rr - kr2 * cd)
            side = asin(R * sin(d) / J)
            if crank:
                psi = acos((J * J + cc - pp) / (c2 * J)) - side
            elif kind == "M":
                psi = asin(P * sin(beta) / J) - side
            else:
                psi = asin(P * sin(beta) / J) + side
            x = (bottom - psi) * A
            if flip:
                x = -x
            if lo is None or x < lo:
                lo = x
            if hi is None or x > hi:
                hi = x
        return hi - lo, lo


def stroke_of(letter, g, R):
    """Stroke of geometry g = (A, C, I, K, P) on crank radius R; None when the
    linkage cannot be assembled at both ends of the stroke."""
    try:
        return Linkage(letter, *g, R).stroke()
    except (ValueError, ZeroDivisionError):
        return None


def linkage_ok(letter, g, R, listed):
    """The linkage turns through a full revolution, keeps its transmission
    angle between 20 and 160 degrees, and its sampled travel is the stroke."""
    try:
        found = Linkage(letter, *g, R).travel_if_sound(720, math.radians(20), math.radians(160))
    except (ValueError, ZeroDivisionError):
        return False
    if found is None:
        return False
    travel, lowest = found
    return abs(travel - listed) / listed < STROKE_TOLERANCE and lowest > -1e-3 * listed


def radius_for(letter, g, target, r_hi):
    """Crank radius that gives the target stroke (the stroke grows with R)."""
    lo, hi = 0.0, r_hi
    for _ in range(80):
        mid = 0.5 * (lo + hi)
        s = stroke_of(letter, g, mid)
        if s is not None and s < target:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


# ---------------------------------------------------------------------------
# Names. Makers are invented words from syllables; every one is checked by
# eye once when the list changes.

ONSETS = ["b", "br", "c", "d", "dr", "f", "g", "gr", "h", "k", "kr", "l", "m",
          "n", "p", "qu", "r", "s", "st", "t", "tr", "v", "w", "z"]
VOWELS = ["a", "e", "i", "o", "u", "ae", "ei", "ou"]
CODAS = ["", "n", "r", "l", "s", "th", "v", "x", "nd", "rk", "st", "m"]
# Words turned down on review because they read like a person's name, an
# existing word or a brand.
REJECTED = {"Waekeith", "Listerur", "Genpex", "Mamix", "Vinov", "Ginov", "Pishi", "Gilar",
            "Vuxmom", "Wibend", "Kreteil", "Turov", "Doukes", "Leigel", "Gitem", "Distein",
            "Lucer", "Feivan", "Petou", "Lamestfel", "Bamis", "Pirti"}
SUFFIXES = ["Lift Works", "Pumping Units", "Oilfield Machinery", "Beam Pump Company",
            "Artificial Lift", "Surface Equipment", "Well Machines", "Engineering Works",
            "Manufacturing", "Industrial", "Fabrication", "Lift Systems"]


def invented_word(rng):
    w = ""
    for k in range(2 + rng.below(2)):
        w += rng.pick(ONSETS) + rng.pick(VOWELS) + (rng.pick(CODAS) if k > 0 or rng.below(2) else "")
    return w.capitalize()


def make_makers(rng):
    """64 makers: name, three-letter identifier prefix, unit families made,
    and a weight for how many designations each takes up."""
    makers, roots = [], set()
    while len(makers) < MANUFACTURER_COUNT:
        root = invented_word(rng)
        prefix = root[:3].upper()
        if (not 5 <= len(root) <= 9 or root in roots or root in REJECTED
                or any(m["prefix"] == prefix for m in makers)):
            continue
        roots.add(root)
        n = len(makers)
        if n < 10:
            fams, weight = "CRMA", 6.0       # full-line makers
        elif n < 36:
            fams, weight = "C", 1.0 + rng.below(3)
        elif n < 46:
            fams, weight = "CR", 1.5
        elif n < 52:
            fams, weight = "MA", 2.0
        elif n < 57:
            fams, weight = "X", 1.0
        else:
            fams, weight = "H", 1.0
        makers.append(dict(root=root, prefix=prefix, fams=fams, weight=weight,
                           name=root + " " + SUFFIXES[n % len(SUFFIXES)],
                           # a maker's house proportions within the family ranges
                           style=[rng.uniform(0.2, 0.8) for _ in range(5)]))
    # One name fills its whole slot.
    makers[13]["name"] = exact_text(64, [[makers[13]["root"]], [" Surface Pumping Equipment"],
                                         [" and Artificial Lift", " and Well Service", " and Lift"],
                                         [" Company", " Corporation", " Co."],
                                         ["", " Ltd", " Ltd.", " Limited", " Limited.", " Worldwide",
                                          " Incorporated", " International"]])
    return makers


def exact_text(width, pieces, required=True):
    """The first concatenation of one alternative per piece that is exactly
    width characters long."""
    def walk(k, head):
        if k == len(pieces):
            return head if len(head) == width else None
        for alt in pieces[k]:
            if len(head + alt) <= width:
                got = walk(k + 1, head + alt)
                if got:
                    return got
        return None
    got = walk(0, "")
    if not got and required:
        sys.exit("no text of exactly %d characters from %r" % (width, pieces))
    return got


# ---------------------------------------------------------------------------
# API designations.


def gear_text(g):
    return ("%g" % g) + ("D" if g >= 25 else "")


def designation_text(letter, gear, structure, stroke):
    if letter == "H":
        return "H-%d-%d" % (structure, stroke)
    return "%s-%s-%d-%d" % (letter, gear_text(gear), structure, stroke)


def make_designations(rng):
    out = []
    for fam in FAMILIES:
        letter, cands = fam["letter"], []
        strokes = [s for s in STROKES if fam["strokes"][0] <= s <= fam["strokes"][1]]
        if letter == "H":
            cands = [(0, st, s) for st in STRUCTURE if fam["structure"][0] <= st <= fam["structure"][1]
                     for s in strokes]
        else:
            for g in GEARBOX:
                if not fam["gear"][0] <= g <= fam["gear"][1]:
                    continue
                for st in STRUCTURE:
                    for s in strokes:
                        ratio = g * 1000.0 / (st * 100.0 * s / 2.0)
                        if fam["load"][0] <= ratio <= fam["load"][1]:
                            cands.append((g, st, s))
        if len(cands) < fam["quota"]:
            sys.exit("family %s has only %d sizes" % (letter, len(cands)))
        rng.shuffle(cands)
        out += [(letter, g, st, s) for (g, st, s) in sorted(cands[:fam["quota"]])]
    out.remove(out[-1])  # record 0's designation takes the last place
    return out


# ---------------------------------------------------------------------------
# Units.


def lerp(rng_val, lo_hi):
    return lo_hi[0] + (lo_hi[1] - lo_hi[0]) * rng_val


def round_to(x, step):
    return round(x / step) * step


def nominal_strokes(rng, top, holes):
    out, s = [top], float(top)
    step = rng.uniform(0.11, 0.17)
    for _ in range(holes - 1):
        s *= 1.0 - step
        v = round(s) if s >= 40 else round_to(s, 0.5)
        if v >= out[-1]:
            v = out[-1] - 1
        out.append(v)
    return out


def design_beam(rng, fam, maker, stroke_max, holes, fixed=None):
    """Geometry (A, C, I, K, P) and per-hole (stroke, radius) of one beam unit."""
    letter = fam["letter"]
    for attempt in range(200):
        jitter = lambda k: min(1.0, max(0.0, maker["style"][k] + rng.uniform(-0.2, 0.2)))
        i, h, p = lerp(jitter(0), fam["i"]), lerp(jitter(1), fam["h"]), lerp(jitter(2), fam["p"])
        r, a = lerp(jitter(3), fam["r"]), lerp(jitter(4), fam["a"])
        if fixed:
            r_max = fixed["radii"][0]
            C = r_max / r
        else:
            # The stroke is roughly A times the beam's swing; C follows from the
            # wanted beam ratio, the crank radius from C.
            unit = (1.0, i, math.hypot(i, h), p * h)
            swing = stroke_of(letter, (1.0,) + unit, r)
            if not swing:
                continue
            C = stroke_max / (a * swing)
            r_max = round_to(r * C, 1.0 / 16.0)
        C = round(C, 2)
        I, K, P = round(i * C, 2), round(math.hypot(i * C, h * C), 2), round(p * h * C, 2)
        swing = stroke_of(letter, (1.0, C, I, K, P), r_max)
        if not swing:
            continue
        A = round(stroke_max / swing, 2)
        g = tuple(f32(v) for v in (A, C, I, K, P))
        if fixed:
            pairs = list(zip(fixed["strokes"], fixed["radii"]))
        else:
            pairs = [(stroke_max, r_max)]
            for s in nominal_strokes(rng, stroke_max, holes)[1:]:
                rad = radius_for(letter, g, s, r_max)
                for step in (1.0 / 16.0, None):
                    rr = round_to(rad, step) if step else round(rad, 3)
                    got = stroke_of(letter, g, f32(rr))
                    if got and abs(got - s) / s < STROKE_TOLERANCE * 0.8:
                        break
                pairs.append((s, rr))
        if all(linkage_ok(letter, g, f32(rad), s) for s, rad in pairs):
            return (A, C, I, K, P), pairs
    sys.exit("no linkage found for %s %s stroke %s" % (maker["root"], letter, stroke_max))


def make_unit(rng, maker_index, maker, des, fixed=None):
    letter, gear, structure, stroke = des
    fam = next(f for f in FAMILIES if f["letter"] == letter)
    u = dict(maker=maker_index, des=des, letter=letter, A=0, C=0, I=0, K=0, P=0, M=0, S=0, V0=0,
             DrumDiamRatio=0, SprocketRadius=0, SprocketDistance=0, Unbalance=0, Tau=0,
             StructRating=structure, GearboxRating=gear, MaxStroke=stroke, ArtInertia=0)
    if letter == "H":
        u["pairs"] = [(stroke, 0.0)]
        u["Unbalance"] = round(rng.uniform(-200, 200))
        return u
    if letter == "X":
        rad = round_to(lerp(rng.uniform(0, 1), fam["sprocket"]), 0.25)
        u["SprocketRadius"], u["SprocketDistance"] = rad, stroke - 2 * rad
        u["DrumDiamRatio"] = round(rng.uniform(1.0, 1.4), 3)
        u["Unbalance"] = round(rng.uniform(-300, 300))
        u["pairs"] = [(stroke, rad)]
        return u
    holes = len(fixed["strokes"]) if fixed else fam["holes"][0] + rng.below(fam["holes"][1] - fam["holes"][0] + 1)
    geo, pairs = design_beam(rng, fam, maker, stroke, holes, fixed)
    u.update(zip("ACIKP", geo))
    u["pairs"] = pairs
    u["Tau"] = round(rng.uniform(*fam["tau"]), 1) if fam["tau"][1] else 0
    lo, hi = fam["unbalance"]
    u["Unbalance"] = round(rng.uniform(lo, hi) * (0.4 + structure / 400.0))
    if letter == "A":
        u["S"] = round(rng.uniform(15, 60), 1)
        u["V0"] = round(structure * stroke * rng.uniform(2.5, 4.0), -1)
    else:
        u["M"] = round(gear * rng.uniform(0.9, 1.5))
    # Beam and horsehead about the pivot, as a bar of the structure's weight class.
    beam_weight = 12.0 * structure
    u["ArtInertia"] = round(beam_weight * ((geo[0] + geo[1]) / 12.0) ** 2 / 3.0, -1)
    return u


def make_units(rng, makers, designations):
    units = [make_unit(rng, 0, makers[0], ("A", RECORD0["gear"], RECORD0["structure"],
                                           RECORD0["strokes"][0]), fixed=RECORD0)]
    originals = UNIT_COUNT - 1 - REBADGED
    counts = [1] * len(designations)
    # Spread the remaining units over the designations, more where the family
    # has more makers.
    extra = originals - len(designations)
    while extra:
        k = rng.below(len(designations))
        makers_for = sum(1 for m in makers if designations[k][0] in m["fams"])
        if counts[k] < min(9, makers_for):
            counts[k] += 1
            extra -= 1
    for des, n in zip(designations, counts):
        pool = [k for k, m in enumerate(makers) if des[0] in m["fams"]]
        chosen = []
        while len(chosen) < n:
            total = sum(makers[k]["weight"] for k in pool if k not in chosen)
            x = rng.uniform(0, total)
            for k in pool:
                if k in chosen:
                    continue
                x -= makers[k]["weight"]
                if x <= 0:
                    chosen.append(k)
                    break
        for k in sorted(chosen):
            units.append(make_unit(rng, k, makers[k], des))
    # Every maker makes something: hand a unit to a maker that has none.
    for k in range(len(makers)):
        if not any(u["maker"] == k for u in units):
            donor = next(u for u in units[1:] if u["letter"] in makers[k]["fams"]
                         and sum(1 for v in units if v["maker"] == u["maker"]) > 3
                         and not any(v["maker"] == k and v["des"] == u["des"] for v in units))
            donor["maker"] = k
    # A few units are sold under a second maker's name as well.
    def second_makers(src):
        return [k for k, m in enumerate(makers) if src["letter"] in m["fams"] and k != src["maker"]
                and not any(v["maker"] == k and v["des"] == src["des"] for v in units)]
    for n in range(REBADGED):
        src, others = None, []
        while not others:
            src = units[1 + rng.below(len(units) - 1)]
            others = [] if "rebadge_of" in src else second_makers(src)
        copy = dict(src)
        copy["maker"] = rng.pick(others)
        copy["rebadge_of"] = src
        units.append(copy)
    return units


# ---------------------------------------------------------------------------
# Texts.


def unit_id_text(u, makers):
    letter, gear, structure, stroke = u["des"]
    code = "%s%s-%d-%d" % (letter, ("%g" % gear) if gear else "", structure, stroke)
    return "%s-%s" % (makers[u["maker"]]["prefix"], code)


def exact_groups(units, coarse, fine, target):
    """Groups the units by coarse(u), then splits groups along fine(u) one
    sub-group at a time until there are exactly target groups. Returns a
    group key per unit."""
    groups = {}
    for n, u in enumerate(units):
        groups.setdefault(coarse(u), []).append(n)
    if len(groups) > target:
        sys.exit("%d groups before splitting, more than %d" % (len(groups), target))
    keys = {n: (ck, None) for ck, members in groups.items() for n in members}
    order = sorted(groups, key=lambda ck: (-len(groups[ck]), str(ck)))
    count = len(groups)
    for ck in order * 64:
        if count == target:
            break
        members = [n for n in groups[ck] if keys[n][1] is None]
        fines = sorted({fine(units[n]) for n in members}, key=str)
        if len(fines) < 2:
            continue
        for n in members:
            if fine(units[n]) == fines[-1]:
                keys[n] = (ck, fines[-1])
        count += 1
    if count != target:
        sys.exit("could split into %d groups only, not %d" % (count, target))
    return keys


def size_class(u):
    g = u["GearboxRating"] or u["StructRating"]
    return "light" if g < 114 else ("medium" if g <= 456 else "heavy")


def unit_name_text(u, key, makers):
    (maker, letter, gear), variant = key
    fam = next(f for f in FAMILIES if f["letter"] == letter)
    model = makers[maker]["root"] + " " + (("%g" % gear) if gear else "HL")
    if variant is not None:
        model += "/%d" % variant
    return model + " " + fam["phrase"]


BASES = {"light": "portable skid base", "medium": "sub-base on concrete pad",
         "heavy": "heavy base for pile or pad"}
BALANCE = {  # two arrangements per family, chosen by the unit's own values
    "C": ("two counterweights", "four counterweights"),
    "R": ("two counterweights", "four counterweights"),
    "M": ("two counterweights", "four counterweights"),
    "A": ("compressor on the unit", "compressor on own skid"),
    "X": ("counterweight box, steel weights", "counterweight box, cast-iron weights"),
    "H": ("nitrogen-balanced cylinder", "counterweight-balanced cylinder"),
}
BRAKES = ("band brake", "drum brake")
REBADGE_NOTE = ("Made by another maker and sold under this name: geometry, ratings and unit"
                " identifier are the original unit's; spares from both.")  # fills its slot


def info_features(u, makers):
    """The features a unit's note may describe beyond its family and holes."""
    reducer = "double-reduction" if u["GearboxRating"] >= 25 else "single-reduction"
    heavy_balance = (u["M"] > 1.2 * u["GearboxRating"]) if u["letter"] in "CRM" else (
        u["Unbalance"] > 0)
    brake = BRAKES[makers[u["maker"]]["style"][0] > 0.5]
    return (reducer, size_class(u), BALANCE[u["letter"]][heavy_balance], brake)


def other_info_text(u, key):
    if key[0] == "rebadge":
        return REBADGE_NOTE
    (letter, holes), variant = key
    fam = next(f for f in FAMILIES if f["letter"] == letter)
    head = fam["label"][0].upper() + fam["label"][1:] + " unit"
    if letter in "CRMA":
        head += ", %d crank hole%s" % (holes, "" if holes == 1 else "s")
    parts = [head]
    if variant is None:
        parts.append(fam["lever"])
    else:
        reducer, size, balance, brake = variant
        if letter != "H":
            parts.append(reducer + " gearbox")
        parts += [BASES[size], balance, brake]
    return "; ".join(parts) + "."


# ---------------------------------------------------------------------------
# Output.


def scramble(table, slot, text, width):
    """Printable characters stay printable: each is shifted within 32..126 by
    a key of table, slot and position. Unused bytes of a slot stay 0."""
    out = []
    for pos, ch in enumerate(text):
        c = ord(ch)
        assert 32 <= c <= 126, text
        key = (table * 53 + slot * 131 + pos * 29 + 7) % 95
        out.append(chr(32 + (c - 32 + key) % 95))
    assert len(out) <= width, text
    return "".join(out)


def c_string(s):
    return s.replace("\\", "\\\\").replace('"', '\\"').replace("?", "\\?")


def num(x):
    if x == int(x):
        return str(int(x))
    return repr(float(x))


def write_table(path, units, makers, texts, index):
    lines = []
    w = lines.append
    w("// Generated by pumping_unit_table_gen.py; edit the generator, not this file.")
    w("// The pumping-unit catalogue: %d unit records, the unit ids of each of the" % UNIT_COUNT)
    w("// %d manufacturers, and the text tables in fixed-width slots, scrambled." % MANUFACTURER_COUNT)
    w("#include \"engine/catalogues/pumping_unit_catalogue.h\"")
    w("")
    w("namespace pu_catalogue {")
    w("")
    w("// id, unit id, maker, pad, API designation, name, other info, holes, pad,")
    w("// hole strokes, hole crank radii, A C I K P M S V0 DrumDiamRatio")
    w("// SprocketRadius SprocketDistance Unbalance Tau StructRating GearboxRating")
    w("// MaxStroke ArtInertia")
    w("const PumpingUnit_t kUnits[kUnitCount] = {")
    for n, u in enumerate(units):
        strokes = [s for s, _ in u["pairs"]] + [0] * (5 - len(u["pairs"]))
        radii = [r for _, r in u["pairs"]] + [0] * (5 - len(u["pairs"]))
        floats = [u[k] for k in ("A", "C", "I", "K", "P", "M", "S", "V0", "DrumDiamRatio",
                                 "SprocketRadius", "SprocketDistance", "Unbalance", "Tau",
                                 "StructRating", "GearboxRating", "MaxStroke", "ArtInertia")]
        w("    {%d, %d, %d, 0, %d, %d, %d, %d, {0, 0, 0}, {%s}, {%s}, %s}," % (
            n, index["UnitId"][n], u["maker"], index["ApiDesignation"][n], index["UnitName"][n],
            index["OtherInfo"][n], len(u["pairs"]), ", ".join(num(s) for s in strokes),
            ", ".join(num(r) for r in radii), ", ".join(num(x) for x in floats)))
    w("};")
    w("")
    lists, first = [], 0
    order = []
    for k in range(MANUFACTURER_COUNT):
        ids = [n for n, u in enumerate(units) if u["maker"] == k]
        lists.append((first, len(ids)))
        order += ids
        first += len(ids)
    assert sorted(order) == list(range(UNIT_COUNT))
    w("const uint16_t kManufacturerUnits[kManufacturerCount][2] = {")
    for k in range(0, MANUFACTURER_COUNT, 8):
        w("    " + " ".join("{%d, %d}," % fc for fc in lists[k:k + 8]))
    w("};")
    w("")
    w("const uint16_t kUnitsByManufacturer[kUnitCount] = {")
    for k in range(0, UNIT_COUNT, 16):
        w("    " + " ".join("%d," % i for i in order[k:k + 16]))
    w("};")
    for name, count, width, table in TEXT_TABLES:
        w("")
        w("const char k%sText[k%sCount * k%sWidth + 1] =" % (name, name, name))
        for slot, text in enumerate(texts[name]):
            body = c_string(scramble(table, slot, text, width))
            w('    "%s%s"' % (body, "\\0" * (width - len(text))))
        lines[-1] += ";"
    w("")
    w("}  // namespace pu_catalogue")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    rng = Rng(0x70756D70756E6974)
    makers = make_makers(rng)
    designations = make_designations(rng)
    units = make_units(rng, makers, designations)

    # Records: record 0 first, then by family and size, makers in order.
    fam_order = {f["letter"]: k for k, f in enumerate(FAMILIES)}
    rest = sorted(units[1:], key=lambda u: (fam_order[u["letter"]], u["des"][1:], u["maker"]))
    units = units[:1] + rest
    assert len(units) == UNIT_COUNT

    texts, index = {}, {}

    def table(name, key_of, text_of):
        seen, out, idx = {}, [], []
        for n, u in enumerate(units):
            k = key_of(n, u)
            if k not in seen:
                seen[k] = len(out)
                out.append(text_of(n, u, k))
            idx.append(seen[k])
        assert len(set(out)) == len(out), name + " texts repeat"
        texts[name], index[name] = out, idx

    def original(u):
        return u.get("rebadge_of", u)

    # Unit identifiers: one per unit, shared by a re-badged unit and its
    # original. One long-form identifier fills its whole slot.
    long_form = original(units[len(units) // 2])
    def unit_id(n, u, k):
        text = unit_id_text(original(u), makers)
        if original(u) is long_form:
            text += "-B"
            while len(text) < 32:
                text += str(len(text) % 10)
        return text
    table("UnitId", lambda n, u: id(original(u)), unit_id)
    texts["Manufacturer"] = [m["name"] for m in makers]
    index["Manufacturer"] = [u["maker"] for u in units]
    table("ApiDesignation", lambda n, u: u["des"], lambda n, u, k: designation_text(*k))

    name_keys = exact_groups(units, lambda u: (u["maker"], u["letter"], u["des"][1]),
                             lambda u: u["des"][2], 2274)
    table("UnitName", lambda n, u: name_keys[n], lambda n, u, k: unit_name_text(u, k, makers))
    # One unit name fills its slot.
    names = texts["UnitName"]
    for k in sorted(range(len(names)), key=lambda k: (-len(names[k]), k)):
        got = exact_text(48, [[names[k]], [", "], ["export", "heavy", "tall", "cold", "desert"],
                              [" model", " build", " trim", " version"],
                              ["", " A", " B", " II", " III"]], required=False)
        if got:
            names[k] = got
            break

    plain = [u for u in units if "rebadge_of" not in u]
    info_keys = exact_groups(plain, lambda u: (u["letter"], len(u["pairs"])),
                             lambda u: info_features(u, makers), 137)
    plain_key = {id(u): info_keys[n] for n, u in enumerate(plain)}
    table("OtherInfo", lambda n, u: plain_key.get(id(u), ("rebadge", None)),
          lambda n, u, k: other_info_text(u, k))

    for name, count, width, _ in TEXT_TABLES:
        got = texts[name]
        if len(got) != count:
            sys.exit("%s: %d texts, want %d" % (name, len(got), count))
        if max(len(t) for t in got) > width:
            sys.exit("%s: a text is longer than %d: %s" % (name, width, max(got, key=len)))
        if name != "ApiDesignation" and not any(len(t) == width for t in got):
            sys.exit("%s: no text fills its slot" % name)

    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "pumping_unit_table.cpp")
    write_table(path, units, makers, texts, index)
    print("wrote %s" % os.path.normpath(path))


if __name__ == "__main__":
    main()
