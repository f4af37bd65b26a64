/* A small host program: loads the sample well from its design file,
   optionally replaces its measured surface card by a card text file, runs
   the analyses and prints the run summary and the pump card's key values,
   then draws the surface and pump cards into an SVG file. It uses nothing
   but vorn.h.

   usage: vorn_example [design.vorn] [card.txt] [cards.svg]
   (VORN_EXAMPLE_VERBOSE=1 shows the library's log lines) */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorn.h"

static int verbose = 0;
static void on_log(const char* line) {
  if (verbose) fprintf(stderr, "vorn: %s\n", line);
}

typedef struct {
  double xmin, xmax, ymin, ymax;
} box_t;

static void extend(box_t* b, const double* x, const double* y, int n) {
  for (int i = 0; i < n; ++i) {
    if (x[i] < b->xmin) b->xmin = x[i];
    if (x[i] > b->xmax) b->xmax = x[i];
    if (y[i] < b->ymin) b->ymin = y[i];
    if (y[i] > b->ymax) b->ymax = y[i];
  }
}

static void polyline(FILE* f, const box_t* b, const double* x, const double* y, int n, const char* colour) {
  const double w = 760, hgt = 460, left = 60, top = 20;
  fprintf(f, "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"2\" points=\"", colour);
  for (int i = 0; i <= n; ++i) {
    int k = i % n; /* close the card */
    double px = left + (x[k] - b->xmin) / (b->xmax - b->xmin) * w;
    double py = top + hgt - (y[k] - b->ymin) / (b->ymax - b->ymin) * hgt;
    fprintf(f, "%.1f,%.1f ", px, py);
  }
  fprintf(f, "\"/>\n");
}

static int write_svg(const char* path, const double* sx, const double* sy, const double* px, const double* py, int n) {
  FILE* f = fopen(path, "w");
  if (!f) return 0;
  box_t b = {1e300, -1e300, 1e300, -1e300};
  extend(&b, sx, sy, n);
  extend(&b, px, py, n);
  if (b.xmax <= b.xmin) b.xmax = b.xmin + 1;
  if (b.ymax <= b.ymin) b.ymax = b.ymin + 1;
  fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"880\" height=\"540\">\n");
  fprintf(f, "<rect width=\"880\" height=\"540\" fill=\"white\"/>\n");
  fprintf(f, "<rect x=\"60\" y=\"20\" width=\"760\" height=\"460\" fill=\"none\" stroke=\"#888\"/>\n");
  polyline(f, &b, sx, sy, n, "#1f5fbf");
  polyline(f, &b, px, py, n, "#c0392b");
  fprintf(f, "<text x=\"60\" y=\"505\" font-family=\"sans-serif\" font-size=\"13\">position %.1f to %.1f in</text>\n", b.xmin, b.xmax);
  fprintf(f, "<text x=\"5\" y=\"15\" font-family=\"sans-serif\" font-size=\"13\">load %.0f to %.0f lb</text>\n", b.ymin, b.ymax);
  fprintf(f, "<text x=\"600\" y=\"505\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#1f5fbf\">surface card</text>\n");
  fprintf(f, "<text x=\"720\" y=\"505\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#c0392b\">pump card</text>\n");
  fprintf(f, "</svg>\n");
  return fclose(f) == 0;
}

int main(int argc, char** argv) {
  const char* design = argc > 1 ? argv[1] : "examples/sample_well.vorn";
  const char* card = argc > 2 ? argv[2] : NULL;
  const char* svg = argc > 3 ? argv[3] : "cards.svg";
  verbose = getenv("VORN_EXAMPLE_VERBOSE") != NULL;
  SetLoggingCallback(on_log);

  vorn_opaque* h = CreateVornObj();
  if (!h) return 1;
  SetClientVersion(h, "vorn-example", 1, 0, 0, 0);
  int v[4];
  GetVornVersion(h, v);
  printf("libvorn %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);

  if (!ParseDesignFile(h, design)) {
    fprintf(stderr, "could not read the design %s\n", design);
    return 1;
  }
  if (card && !LoadDynFromFile(h, card)) {
    fprintf(stderr, "could not load the card %s\n", card);
    return 1;
  }
  printf("design: %s\n", GetDesignTitle(h));
  RunDesign(h);

  WaveResults_t r = GetWaveResults(h);
  printf("run time            %d ms\n", r.runTimeMs);
  printf("rod weight in air   %.0f lb\n", r.diag.weightInAir);
  printf("rod weight in fluid %.0f lb\n", r.diag.rwf);
  printf("rod spring constant %.2f lb/in\n", r.diag.kr);
  printf("surface stroke      %.2f in\n", r.diag.stroke);
  printf("pump stroke         %.2f in\n", r.diag.pumpStroke);
  printf("fluid load Fo       %.0f lb\n", r.diag.foCalculated);
  printf("production          %.1f bbl/day\n", r.diag.dailyProduction);
  printf("predicted pump     %.2f in stroke (unit stroke %.2f in)\n", r.pred.pumpStroke, r.pred.stroke);

  int n = GetMeasuredDynoPointCount(h);
  if (n < 1) {
    fprintf(stderr, "no card points\n");
    return 1;
  }
  double* sx = calloc((size_t)n, sizeof *sx);
  double* sy = calloc((size_t)n, sizeof *sy);
  double* px = calloc((size_t)n, sizeof *px);
  double* py = calloc((size_t)n, sizeof *py);
  if (!sx || !sy || !px || !py) return 1;
  GetMeasuredDyno(h, sx, sy);
  GetMeasuredPump(h, px, py);
  double lo = INFINITY, hi = -INFINITY, pmin = INFINITY, pmax = -INFINITY;
  for (int i = 0; i < n; ++i) {
    if (py[i] < lo) lo = py[i];
    if (py[i] > hi) hi = py[i];
    if (px[i] < pmin) pmin = px[i];
    if (px[i] > pmax) pmax = px[i];
  }
  printf("pump card           %d points, load %.0f to %.0f lb, position %.2f to %.2f in\n", n, lo, hi, pmin, pmax);
  if (write_svg(svg, sx, sy, px, py, n))
    printf("cards drawn in      %s\n", svg);
  else
    fprintf(stderr, "could not write %s\n", svg);
  free(sx);
  free(sy);
  free(px);
  free(py);
  DeleteVornObj(h);
  return 0;
}
