#!/usr/bin/env python3
"""Writes rod_catalogue_table.cpp, the built-in sucker-rod catalogue `specs`.

Row 0 is the steel fallback used when a lookup finds no row; rows 1..66 carry
the rod-type IDs 0..65, each once, in the order below (the order the design
readers' lookups search). Names are generic grade names.

    python3 engine/catalogues/rod_catalogue_gen.py > engine/catalogues/rod_catalogue_table.cpp
"""

STEEL = [(0.5, 0.72), (0.625, 1.13), (0.75, 1.634), (0.875, 2.224), (1.0, 2.904), (1.125, 3.676),
         (1.25, 4.172), (1.375, 5.0), (1.5, 6.0), (1.625, 7.0), (1.75, 8.2), (2.0, 10.7)]
STEEL_API = STEEL[1:6]
REDUCED = [(0.75, 1.599), (0.875, 2.13), (1.0, 2.782)]
CONTINUOUS = [(0.75, 1.5), (0.8125, 1.76), (0.875, 2.04), (0.9375, 2.35), (1.0, 2.67), (1.0625, 3.01),
              (1.125, 3.38), (1.15625, 3.57)]
SINKER = [(1.25, 4.172), (1.375, 5.0), (1.5, 6.0), (1.625, 7.0), (1.75, 8.2), (2.0, 10.7)]
POLISHED = [(1.125, 3.38), (1.25, 4.17), (1.5, 6.0), (1.75, 8.18)]
HOLLOW = [(1.0, 2.1), (1.25, 3.05), (1.5, 4.2)]
FIBRE_63 = [(0.75, 0.512), (0.875, 0.667), (1.0, 0.843), (1.25, 1.363)]
FIBRE_72 = [(0.74, 0.4831), (0.75, 0.4975), (0.8, 0.57), (0.875, 0.685), (0.9, 0.728), (1.0, 0.905),
            (1.0625, 1.025), (1.125, 1.155), (1.2, 1.325), (1.25, 1.445), (1.3, 1.57), (1.375, 1.78),
            (1.5, 2.36)]
FIBRE = [(0.75, 0.54), (0.875, 0.72), (1.0, 0.93), (1.125, 1.18), (1.25, 1.45)]
FIBRE_HEAVY_END = [(0.75, 0.61), (0.875, 0.8), (1.0, 1.02), (1.25, 1.56)]
CARBON_STRIP = [(0.625, 0.212)]
CARBON_ROUND = [(0.75, 0.31), (0.875, 0.42), (1.0, 0.55)]

# (id, name, altName, modulus Mpsi, tensile psi, density lb/ft3, colour, K, M, sizes)
FALLBACK = (-1, "Steel", None, 30.5, 115000, 492, 0x000000, 2.8, 0.375, STEEL)
ROWS = [
    (32, "High Strength 140", "HS 140", 30.5, 140000, 492, 0x008000, 2.8, 0.375, STEEL),
    (33, "High Strength 150", "HS 150", 30.5, 150000, 492, 0x006400, 2.8, 0.375, STEEL),
    (1, "Grade C", "API C", 30.5, 90000, 492, 0xffd700, 2.8, 0.375, STEEL),
    (2, "Grade K", "API K", 30.5, 90000, 492, 0x1e90ff, 2.8, 0.375, STEEL),
    (0, "Grade D Carbon", "API D", 30.5, 115000, 492, 0xff0000, 2.8, 0.375, STEEL),
    (26, "Carbon Fibre Strip", None, 16.8, -1, 100, 0x2f4f4f, 2.8, 0.375, CARBON_STRIP),
    (3, "Continuous Grade C", "CR C", 29.0, 90000, 492, 0xffffff, 2.8, 0.375, CONTINUOUS),
    (4, "Continuous Grade D", "CR D", 29.0, 115000, 492, 0xdcdcdc, 2.8, 0.375, CONTINUOUS),
    (36, "Continuous High Strength", "CR HS", 29.0, 140000, 492, 0xa9a9a9, 2.8, 0.375, CONTINUOUS),
    (51, "Grade D Alloy", "API D Alloy", 30.5, 115000, 492, 0xb22222, 2.8, 0.375, STEEL),
    (50, "Grade KD", None, 30.5, 115000, 492, 0x8b0000, 2.8, 0.375, STEEL),
    (37, "Continuous Grade KD", "CR KD", 29.0, 115000, 492, 0xc0c0c0, 2.8, 0.375, CONTINUOUS),
    (44, "Corrosion Resistant D", None, 30.5, 115000, 492, 0x4682b4, 2.8, 0.375, STEEL_API),
    (5, "Grade D Special", None, 30.5, 125000, 492, 0xff4500, 2.8, 0.375, STEEL),
    (47, "Stainless Steel", None, 28.0, 100000, 501, 0x708090, 2.8, 0.375, STEEL_API),
    (6, "Sinker Bar Grade C", None, 30.5, 90000, 492, 0x8b4513, 2.8, 0.375, SINKER),
    (38, "Sinker Bar Grade K", None, 30.5, 90000, 492, 0xa0522d, 2.8, 0.375, SINKER),
    (48, "Sinker Bar Grade D", None, 30.5, 115000, 492, 0xd2691e, 2.8, 0.375, SINKER),
    (22, "Fibreglass 6.3", "FRP 6.3", 6.3, -1, 153, 0xffa500, 2.8, 0.375, FIBRE_63),
    (25, "Fibreglass 6.5", "FRP 6.5", 6.5, -1, 153, 0xff8c00, 2.8, 0.375, FIBRE),
    (19, "Fibreglass 7.2", "FRP 7.2", 7.2, -1, 153, 0xffdab9, 2.8, 0.375, FIBRE_72),
    (24, "Fibreglass 7.0", "FRP 7.0", 7.0, -1, 153, 0xffe4b5, 2.8, 0.375, FIBRE),
    (65, "Fibreglass 7.5", "FRP 7.5", 7.5, -1, 153, 0xf4a460, 2.8, 0.375, FIBRE),
    (9, "Steel 100", None, 30.5, 100000, 492, 0x9acd32, 2.8, 0.375, STEEL),
    (20, "Fibreglass 6.8", "FRP 6.8", 6.8, -1, 153, 0xffc04c, 2.8, 0.375, FIBRE),
    (61, "Steel 105", None, 30.5, 105000, 492, 0x6b8e23, 2.8, 0.375, STEEL),
    (62, "Steel 110", None, 30.5, 110000, 492, 0x556b2f, 2.8, 0.375, STEEL),
    (59, "Steel 120", None, 30.5, 120000, 492, 0x2e8b57, 2.8, 0.375, STEEL),
    (60, "Steel 125", None, 30.5, 125000, 492, 0x3cb371, 2.8, 0.375, STEEL),
    (63, "Steel 130", None, 30.5, 130000, 492, 0x20b2aa, 2.8, 0.375, STEEL),
    (64, "Steel 135", None, 30.5, 135000, 492, 0x008b8b, 2.8, 0.375, STEEL),
    (23, "Fibreglass 7.2 High Temperature", "FRP 7.2 HT", 7.2, -1, 153, 0xffb6c1, 2.8, 0.375, FIBRE_72),
    (31, "High Strength 145", "HS 145", 30.5, 145000, 492, 0x228b22, 2.8, 0.375, STEEL),
    (30, "High Strength 135", "HS 135", 30.5, 135000, 492, 0x32cd32, 2.8, 0.375, STEEL),
    (35, "Continuous Grade K", "CR K", 29.0, 90000, 492, 0xe0e0e0, 2.8, 0.375, CONTINUOUS),
    (28, "Boron Steel", None, 30.5, 130000, 492, 0x483d8b, 2.8, 0.375, STEEL),
    (7, "Grade D Chrome Moly", None, 30.5, 115000, 492, 0xdc143c, 2.8, 0.375, STEEL),
    (21, "Fibreglass 6.0", "FRP 6.0", 6.0, -1, 153, 0xffe4c4, 2.8, 0.375, FIBRE),
    (27, "Carbon Fibre Round", None, 20.0, -1, 100, 0x696969, 2.8, 0.375, CARBON_ROUND),
    (56, "Corrosion Resistant K", None, 30.5, 90000, 492, 0x5f9ea0, 2.8, 0.375, STEEL_API),
    (55, "Corrosion Resistant C", None, 30.5, 90000, 492, 0x87ceeb, 2.8, 0.375, STEEL_API),
    (34, "Continuous 150", "CR 150", 29.0, 150000, 492, 0x808080, 2.8, 0.375, CONTINUOUS),
    (29, "Hollow Steel", None, 30.5, 115000, 492, 0x4b0082, 2.8, 0.375, HOLLOW),
    (57, "Reduced Weight Steel", None, 30.5, 135176, 492, 0x9370db, 2.8, 0.375, REDUCED),
    (58, "Reduced Weight High Strength", None, 30.5, 145000, 492, 0x8a2be2, 2.8, 0.375, REDUCED),
    (41, "Polished Rod Carbon", "PR Carbon", 30.5, 100000, 492, 0xb0c4de, 2.8, 0.375, POLISHED),
    (40, "Polished Rod Alloy", "PR Alloy", 30.5, 125000, 492, 0x778899, 2.8, 0.375, POLISHED),
    (17, "Grade C Normalised", None, 30.5, 90000, 492, 0xeee8aa, 2.8, 0.375, STEEL),
    (39, "Polished Rod Stainless", "PR Stainless", 28.0, 100000, 501, 0xd3d3d3, 2.8, 0.375, POLISHED),
    (18, "Grade K Normalised", None, 30.5, 90000, 492, 0x87cefa, 2.8, 0.375, STEEL),
    (10, "Steel 90", None, 30.5, 90000, 492, 0xadff2f, 2.8, 0.375, STEEL),
    (52, "Steel 115", None, 30.5, 115000, 492, 0x7cfc00, 2.8, 0.375, STEEL),
    (53, "Steel 140", None, 30.5, 140000, 492, 0x00ff7f, 2.8, 0.375, STEEL),
    (54, "Steel 150", None, 30.5, 150000, 492, 0x00fa9a, 2.8, 0.375, STEEL),
    (43, "Corrosion Resistant High Strength", None, 30.5, 140000, 492, 0x4169e1, 2.8, 0.375, STEEL_API),
    (8, "Sinker Bar", None, 30.5, -1, 492, 0xe6e6fa, 2.8, 0.2143, SINKER),
    (42, "Sinker Bar Weighted", None, 30.5, -1, 492, 0xd8bfd8, 2.8, 0.375, SINKER),
    (45, "Sinker Bar Alloy", None, 30.5, 115000, 492, 0xdda0dd, 2.8, 0.375, SINKER),
    (46, "Sinker Bar Flexible", None, 30.5, 90000, 492, 0xee82ee, 2.8, 0.375, SINKER),
    (49, "Sinker Bar High Strength", None, 30.5, 140000, 492, 0xda70d6, 2.8, 0.375, SINKER),
    (15, "Grade D Induction Hardened", None, 30.5, 115000, 492, 0xff6347, 2.8, 0.375, STEEL),
    (14, "Grade K Induction Hardened", None, 30.5, 90000, 492, 0x6495ed, 2.8, 0.375, STEEL),
    (13, "Grade C Induction Hardened", None, 30.5, 90000, 492, 0xf0e68c, 2.8, 0.375, STEEL),
    (12, "Fibreglass 6.3 Heavy End", "FRP 6.3 HE", 6.3, -1, 153, 0xffa07a, 2.8, 0.375, FIBRE_HEAVY_END),
    (11, "Fibreglass 7.2 Heavy End", "FRP 7.2 HE", 7.2, -1, 153, 0xfa8072, 2.8, 0.375, FIBRE_HEAVY_END),
    (16, "Grade D Surface Hardened", None, 30.5, 115000, 492, 0xcd5c5c, 2.8, 0.375, STEEL),
]

SLOTS = 16


def check():
    ids = [r[0] for r in ROWS]
    assert len(ROWS) == 66 and sorted(ids) == list(range(66)), "rows 1..66 carry IDs 0..65 once each"
    names = [r[1] for r in [FALLBACK] + ROWS] + [r[2] for r in ROWS if r[2]]
    assert len(names) == len(set(names)), "names and alternate names are unique"
    for r in [FALLBACK] + ROWS:
        assert 1 <= len(r[9]) <= 13, r[1]
        assert all(r[9][i][0] < r[9][i + 1][0] for i in range(len(r[9]) - 1)), r[1]


def text(s):
    return "nullptr" if s is None else '"' + s + '"'


def num(x):
    return repr(float(x))


def row(r):
    rod_type, name, alt, e, tensile, density, colour, k, m, sizes = r
    flag = 1 if density == 492 else 0  # only the steel rows mark their sizes
    size_text = ", ".join(f"{{{num(d)}, {num(w)}, {flag}}}" for d, w in sizes)
    return (f"    {{{text(name)}, {text(alt)}, {rod_type}, {num(e)}, {num(tensile)}, {num(density)}, "
            f"0x{colour:06x}u, {num(k)}, {num(m)},\n     {{{size_text}}}}},")


def main():
    check()
    print("// Generated by rod_catalogue_gen.py; edit the generator, not this file.")
    print("//")
    print("// The built-in sucker-rod catalogue: row 0 is the steel fallback, rows 1..66")
    print("// the rod types 0..65. Unused size slots are zero.")
    print('#include "engine/catalogues/rod_catalogue.h"')
    print()
    print('extern "C" {')
    print()
    print(f"const RodSpec_t specs[{len(ROWS) + 1}] = {{")
    for r in [FALLBACK] + ROWS:
        print(row(r))
    print("};")
    print()
    print('}  // extern "C"')


if __name__ == "__main__":
    main()
