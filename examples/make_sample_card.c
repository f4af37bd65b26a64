/* Writes examples/sample_card.txt: the surface card that the library's own
   predictive analysis gives for the sample well (three tapers, 8000 ft,
   conventional unit at 8 strokes/min, full 1.5-in pump, water), so that the
   example's diagnosis starts from a physically consistent card.
   Run by hand: vorn_make_sample_card examples/sample_card.txt */
#include <stdio.h>
#include <stdlib.h>

#include "vorn.h"

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "sample_card.txt";
  vorn_opaque* h = CreateVornObj();
  TaperBase_t rods[3];
  rods[0] = BuildTaperBase_t("Steel grade D", 2000.0, 1.000, 2.904, 115000.0, 30.5e6, 490.0, 25.0);
  rods[1] = BuildTaperBase_t("Steel grade D", 2800.0, 0.875, 2.224, 115000.0, 30.5e6, 490.0, 25.0);
  rods[2] = BuildTaperBase_t("Steel grade D", 3200.0, 0.750, 1.634, 115000.0, 30.5e6, 490.0, 25.0);
  TubingBase_t tubing = {8000.0, 2.441, 2.875, 6.5, 6.5, 80000.0, 30.5e6, 490.0};
  SetPredTapers(h, rods, 3, 1.0);
  SetPredTubings(h, &tubing, 1);
  WaveParams_t p = GetWaveParams(h);
  p.predSpm = 8.0;
  p.predDampUp = p.predDampDn = 0.05;
  p.predPlungerDia = 1.5;
  p.predPumpDepth = 8000.0;
  p.predAnchorDepth = 7900.0;
  p.usePumpingUnitForPosition = true;
  p.fo = 0.433 * 8000.0 * 1.5 * 1.5 * 0.7853981633974483; /* full column on the plunger */
  p.fillage = 1.0;
  p.strokesSimulated = 6;
  SetWaveParams(h, p);
  RunDesign(h);
  int n = GetPredDynoPointCount(h);
  if (n < 1) return 1;
  double* x = calloc((size_t)n, sizeof *x);
  double* y = calloc((size_t)n, sizeof *y);
  if (!x || !y) return 1;
  GetPredDyno(h, x, y);
  FILE* f = fopen(out, "w");
  if (!f) return 1;
  fprintf(f, "%d\n", n);
  for (int i = 0; i < n; ++i) fprintf(f, "%.3f,%.1f\n", x[i], y[i]);
  fprintf(f, "speed\n8.0\n");
  for (int i = 0; i < 7; ++i) fprintf(f, "-\n");
  fprintf(f, "Sample well 8000 ft, three tapers\n");
  fclose(f);
  free(x);
  free(y);
  DeleteVornObj(h);
  return 0;
}
