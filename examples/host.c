/* A small host program: loads the sample well from its design file,
   optionally replaces its measured surface card by a card text file, runs
   the analyses and prints the run summary and the pump card's key values,
   then draws the surface and pump cards into an SVG file, each card in a
   panel of its own. It prints only what an analysis computed: an analysis
   that did not run (a design without the diagnostic side, a card without a
   series, a failed run) is named with what ValidateDesign says about it. It
   uses nothing but vorn.h and the C library.

   usage: vorn_example [design.vorn] [card.txt] [cards.svg]
     design.vorn  design file of any format the library reads (by extension);
                  default examples/sample_well.vorn
     card.txt     card text file that replaces the design's measured card;
                  default: none, the design's own card
     cards.svg    the plot to write; default cards.svg
   Exit status, from what ran:
     0  every analysis the design gives something to run on ran: the
        prediction, and the diagnosis of the measured card when there is
        one, whose surface and pump cards are then drawn. A design without
        a measured card whose prediction ran (the pumping unit's motion or
        the implicit solver drives it) exits 0 with no plot: there is no
        card to draw.
     1  the design or the card cannot be read, or the plot cannot be
        written.
     2  an analysis did not run or failed: the prediction was not made, or
        the design has a measured card and its diagnosis, the upscaled
        card's or the pump-friction pass failed. What ran is printed, and
        plotted when the pump card was diagnosed, and ValidateDesign's
        findings name what did not.
   ValidateDesign's findings are printed whenever they hold an error or a
   failed run, or an analysis did not run; they do not decide the status.
   The library's log lines go to standard error when VORN_EXAMPLE_VERBOSE is
   set (to anything); without it they are dropped. */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "vorn.h"

static int verbose = 0;
static void on_log(const char* line) {
  if (verbose) fprintf(stderr, "vorn: %s\n", line);
}

/* ---- The card plot ----------------------------------------------------
   Two panels side by side, the surface card and the pump card, each scaled to
   its own card: each axis spans the card with a narrow margin, ticks at the
   multiples of 1, 2 or 5 times a power of ten inside it, the load axis always
   reaching zero so that the zero-load line shows where the rods go into
   compression. Plain SVG, nothing but stdio. */

typedef struct {
  double lo, hi, step; /* axis range; ticks at the multiples of step in it */
} axis_t;

/* The data's range with a margin of 4 % each side, so the card neither
   touches the frame nor leaves part of the panel empty, as widening the
   range to whole tick steps would (a pump card from -3 in would start its
   axis at -20 in); and a tick step of 1, 2 or 5 x 10^k that cuts the range
   into about five parts, which leaves at least three ticks inside it. */
static axis_t make_axis(double lo, double hi) {
  axis_t a;
  if (!(hi > lo)) {
    double pad = fabs(lo) > 1.0 ? 0.1 * fabs(lo) : 1.0;
    lo -= pad;
    hi += pad;
  }
  const double margin = 0.04 * (hi - lo);
  a.lo = lo - margin;
  a.hi = hi + margin;
  double raw = (a.hi - a.lo) / 5.0;
  double mag = pow(10.0, floor(log10(raw)));
  double norm = raw / mag;
  a.step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * mag;
  return a;
}

/* Decimals that show a tick step exactly (0 for steps of 1 and more). */
static int tick_decimals(double step) {
  int d = 0;
  while (d < 6 && fabs(step * pow(10.0, d) - floor(step * pow(10.0, d) + 0.5)) > 1e-6) ++d;
  return d;
}

/* Writes text as XML character data: markup characters escaped, control
   characters and bytes that are not UTF-8 replaced, so that any design
   title leaves the file well-formed. */
static void put_xml_text(FILE* f, const char* s) {
  const unsigned char* p = (const unsigned char*)s;
  while (*p) {
    unsigned c = *p;
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    int ok = len > 0 && !(len == 2 && c < 0xC2) && !(len == 4 && c > 0xF4);
    for (int k = 1; ok && k < len; ++k) ok = (p[k] & 0xC0) == 0x80;
    if (ok && len == 3) {
      unsigned cp = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      ok = cp >= 0x800 && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0xFFFE && cp != 0xFFFF;
    }
    if (ok && len == 4) {
      unsigned cp = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      ok = cp >= 0x10000 && cp <= 0x10FFFF;
    }
    if (!ok) {
      fputc('?', f);
      ++p;
      continue;
    }
    if (len > 1) {
      fwrite(p, 1, (size_t)len, f);
    } else if (c == '&') {
      fputs("&amp;", f);
    } else if (c == '<') {
      fputs("&lt;", f);
    } else if (c == '>') {
      fputs("&gt;", f);
    } else if (c == '"') {
      fputs("&quot;", f);
    } else if (c < 0x20 || c == 0x7F) {
      fputc(' ', f);
    } else {
      fputc((int)c, f);
    }
    p += len;
  }
}

typedef struct {
  const char* id;      /* element id of the panel */
  const char* heading; /* shown above the panel */
  const char* colour;
  const double* position; /* in */
  const double* load;     /* lb */
  int n;
  double left, top, width, height; /* plot area, px */
} panel_t;

static void draw_panel(FILE* f, const panel_t* p) {
  double xmin = INFINITY, xmax = -INFINITY, ymin = 0.0, ymax = 0.0; /* load axis reaches zero */
  int finite = 0;
  for (int i = 0; i < p->n; ++i) {
    if (!isfinite(p->position[i]) || !isfinite(p->load[i])) continue;
    ++finite;
    if (p->position[i] < xmin) xmin = p->position[i];
    if (p->position[i] > xmax) xmax = p->position[i];
    if (p->load[i] < ymin) ymin = p->load[i];
    if (p->load[i] > ymax) ymax = p->load[i];
  }
  if (!finite) xmin = xmax = 0.0;
  const axis_t ax = make_axis(xmin, xmax), ay = make_axis(ymin, ymax);
  const double x0 = p->left, y0 = p->top, w = p->width, h = p->height;
#define PX(v) (x0 + ((v)-ax.lo) / (ax.hi - ax.lo) * w)
#define PY(v) (y0 + h - ((v)-ay.lo) / (ay.hi - ay.lo) * h)

  fprintf(f, "<g id=\"%s\" data-position-min=\"%g\" data-position-max=\"%g\" data-load-min=\"%g\" data-load-max=\"%g\">\n",
          p->id, ax.lo, ax.hi, ay.lo, ay.hi);
  fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"15\" font-weight=\"bold\" fill=\"%s\">%s</text>\n", x0,
          y0 - 10, p->colour, p->heading);
  fprintf(f, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#fcfcfc\" stroke=\"#666\"/>\n", x0, y0,
          w, h);

  /* Grid lines and tick labels; ticks are counted, not summed, so no
     rounding drift adds or drops one. A label sits at its tick to 0.01 px,
     as the card's points do, so the plot reads back to the printed values. */
  const int dx = tick_decimals(ax.step), dy = tick_decimals(ay.step);
  const long kx0 = (long)ceil(ax.lo / ax.step), kx1 = (long)floor(ax.hi / ax.step);
  const long ky0 = (long)ceil(ay.lo / ay.step), ky1 = (long)floor(ay.hi / ay.step);
  for (long k = kx0; k <= kx1; ++k) {
    double v = (double)k * ax.step, x = PX(v);
    fprintf(f, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e2e2e2\"/>\n", x, y0, x,
            y0 + h);
    fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#666\"/>\n", x, y0 + h, x, y0 + h + 5);
    fprintf(f, "<text class=\"xtick\" x=\"%.2f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\">%.*f</text>\n", x,
            y0 + h + 18, dx, v == 0.0 ? 0.0 : v);
  }
  for (long k = ky0; k <= ky1; ++k) {
    double v = (double)k * ay.step, y = PY(v);
    fprintf(f, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e2e2e2\"/>\n", x0, y,
            x0 + w, y);
    fprintf(f, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#666\"/>\n", x0 - 5, y, x0, y);
    fprintf(f, "<text class=\"ytick\" x=\"%.1f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"end\">%.*f</text>\n",
            x0 - 8, y + 4, dy, v == 0.0 ? 0.0 : v);
  }
  fprintf(f, "<line class=\"zero-load\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333\" "
             "stroke-width=\"1.2\" stroke-dasharray=\"6 4\"/>\n",
          x0, PY(0.0), x0 + w, PY(0.0));
  fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\">Position (in)</text>\n", x0 + w / 2,
          y0 + h + 38);
  fprintf(f,
          "<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 %.1f %.1f)\">"
          "Load (lb)</text>\n",
          x0 - 58, y0 + h / 2, x0 - 58, y0 + h / 2);

  if (finite) {
    /* The card is one closed loop: the last point joins the first. */
    fprintf(f, "<polygon class=\"card\" fill=\"%s\" fill-opacity=\"0.08\" stroke=\"%s\" stroke-width=\"1.8\" "
               "stroke-linejoin=\"round\" points=\"",
            p->colour, p->colour);
    for (int i = 0; i < p->n; ++i)
      if (isfinite(p->position[i]) && isfinite(p->load[i]))
        fprintf(f, "%.2f,%.2f ", PX(p->position[i]), PY(p->load[i]));
    fprintf(f, "\"/>\n");
  } else {
    fprintf(f, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" text-anchor=\"middle\">no card</text>\n", x0 + w / 2,
            y0 + h / 2);
  }
  fprintf(f, "</g>\n");
#undef PX
#undef PY
}

static int write_svg(const char* path, const char* title, double spm, const double* sx, const double* sy,
                     const double* px, const double* py, int n) {
  FILE* f = fopen(path, "w");
  if (!f) return 0;
  const double width = 1000, height = 540;
  fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
             "font-family=\"DejaVu Sans, Arial, sans-serif\">\n",
          width, height, width, height);
  fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  fprintf(f, "<text id=\"title\" x=\"%.1f\" y=\"30\" font-size=\"19\" font-weight=\"bold\" text-anchor=\"middle\">",
          width / 2);
  put_xml_text(f, title);
  fprintf(f, "</text>\n");
  fprintf(f, "<text x=\"%.1f\" y=\"52\" font-size=\"12\" fill=\"#555\" text-anchor=\"middle\">measured surface card "
             "and the pump card diagnosed from it, %d points, %.2f strokes/min</text>\n",
          width / 2, n, spm);
  const panel_t surface = {"surface-card", "Surface card", "#1f5fbf", sx, sy, n, 90, 95, 370, 360};
  const panel_t pump = {"pump-card", "Pump card", "#c0392b", px, py, n, 590, 95, 370, 360};
  draw_panel(f, &surface);
  draw_panel(f, &pump);
  fprintf(f, "</svg>\n");
  int ok = !ferror(f);
  return fclose(f) == 0 && ok;
}

/* ---- What did not run ------------------------------------------------
   The library holds no texts for its validation codes: a host names them.
   These are the codes a design that does not run in full most often shows;
   docs/validation.md lists them all. */

static const char* issue_text(int code) {
  switch (code) {
    case 1001: return "no rod string on the diagnostic side";
    case 1002: return "no predictive rod string";
    case 1005: return "the diagnostic rod string has no length";
    case 1006: return "the predictive rod string has no length";
    case 2001: return "no diagnostic pump depth";
    case 2002: return "no predictive pump depth";
    case 2005: return "no diagnostic plunger diameter";
    case 2006: return "no predictive plunger diameter";
    case 2007: return "no diagnostic plunger length";
    case 2008: return "no predictive plunger length";
    case 2009: return "no diagnostic plunger fit";
    case 2010: return "no predictive plunger fit";
    case 3001: return "the prediction has no surface motion (no card, no pumping-unit motion)";
    case 3002: return "the measured card has no speed";
    case 3003: return "the prediction has no speed";
    case 4002: return "the pumping unit's rotation sign is neither +1 nor -1";
    case 6003: return "rod-tubing friction in a deviated well, which the diagnosis leaves out";
    case 7001: return "no diagnostic tubing";
    case 7002: return "no predictive tubing";
    case 8001: return "the diagnosis of the measured card failed";
    case 8002: return "the diagnosis of the upscaled card failed";
    case 8003: return "the prediction failed";
    case 8005: return "the pump-friction pass failed";
    default: return "see docs/validation.md";
  }
}

static const char* severity_text(int severity) {
  switch (severity) {
    case Error: return "error";
    case Warning: return "warning";
    case Advisory: return "advisory";
    case RunFailed: return "run failed";
    default: return "?";
  }
}

static int listed(const ValidationIssue_t* issues, int n, int code) {
  for (int i = 0; i < n; ++i)
    if (issues[i].code == code) return 1;
  return 0;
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
    fprintf(stderr, "could not read the design %s (VORN_EXAMPLE_VERBOSE=1 shows why)\n", design);
    DeleteVornObj(h);
    return 1;
  }
  if (card && !LoadDynFromFile(h, card)) {
    fprintf(stderr, "could not load the card %s (VORN_EXAMPLE_VERBOSE=1 shows why)\n", card);
    DeleteVornObj(h);
    return 1;
  }
  printf("design: %s\n", GetDesignTitle(h));
  /* The run summary counts whole milliseconds, and a diagnosis of this well
     takes about one: the host times the call itself to show its fractions. */
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  RunDesign(h);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double run_ms = (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) * 1e-6;

  /* RunDesign returns 1 whatever ran; ValidateDesign says what did not. */
  ValidationIssue_t issues[128];
  const int found = ValidateDesign(h, issues, 128);
  int serious = 0;
  for (int i = 0; i < found; ++i)
    if (issues[i].severity == Error || issues[i].severity == RunFailed) serious = 1;
  /* What ran, as the getters tell it: a card getter hands out nothing that
     no run worked out. */
  const int n = GetMeasuredDynoPointCount(h);
  double* sx = n > 0 ? calloc((size_t)n, sizeof *sx) : NULL;
  double* sy = n > 0 ? calloc((size_t)n, sizeof *sy) : NULL;
  double* px = n > 0 ? calloc((size_t)n, sizeof *px) : NULL;
  double* py = n > 0 ? calloc((size_t)n, sizeof *py) : NULL;
  if (n > 0 && (!sx || !sy || !px || !py)) {
    fprintf(stderr, "out of memory\n");
    free(sx);
    free(sy);
    free(px);
    free(py);
    DeleteVornObj(h);
    return 1;
  }
  const int diagnosed = n > 0 && GetMeasuredDyno(h, sx, sy) && GetMeasuredPump(h, px, py);
  const int predicted = GetPredDynoPointCount(h) > 0;
  const int failed_run =
      listed(issues, found, 8001) || listed(issues, found, 8002) || listed(issues, found, 8003) ||
      listed(issues, found, 8005);
  /* Every analysis the design gives something to run on ran. */
  const int complete = predicted && (n < 1 || diagnosed) && !failed_run;

  WaveResults_t r = GetWaveResults(h);
  printf("run time            %.2f ms\n", run_ms);
  if (diagnosed) {
    printf("rod weight in air   %.0f lb\n", r.diag.weightInAir);
    printf("rod weight in fluid %.0f lb\n", r.diag.rwf);
    printf("rod spring constant %.2f lb/in\n", r.diag.kr);
    printf("surface stroke      %.2f in\n", r.diag.stroke);
    printf("pump stroke         %.2f in\n", r.diag.pumpStroke);
    printf("fluid load Fo       %.0f lb\n", r.diag.foCalculated);
    /* The plunger's swept volume at this speed, not what the well produces:
       a pump that fills partly, or not at all, displaces as much. */
    printf("pump displacement   %.1f bbl/day\n", r.diag.dailyProduction);
  } else {
    printf("diagnosis           not made: %s\n",
           n < 1 ? "the design has no measured card" : "its run failed (see below)");
  }
  /* The polished rod's stroke in the motion the prediction was made with:
     the pumping unit's, or the measured card's. */
  if (predicted)
    printf("predicted pump     %.2f in stroke (surface stroke %.2f in)\n", r.pred.pumpStroke, r.pred.stroke);
  else
    printf("prediction          not made (see below)\n");
  if (serious || !complete) {
    printf("ValidateDesign:\n");
    for (int i = 0; i < found; ++i) {
      const ValidationIssue_t* k = &issues[i];
      printf("  %d %-10s %s", (int)k->code, severity_text(k->severity), issue_text(k->code));
      if (k->valueA != 0.0 || k->valueB != 0.0) printf(" (values %g, %g)", k->valueA, k->valueB);
      printf("\n");
    }
    if (!verbose) printf("  (VORN_EXAMPLE_VERBOSE=1 shows the library's lines on why)\n");
  }

  int status = complete ? 0 : 2;
  if (!diagnosed) {
    printf("no plot: %s\n", n < 1 ? "the design has no measured card" : "the pump card was not diagnosed");
    goto done;
  }
  double lo = INFINITY, hi = -INFINITY, pmin = INFINITY, pmax = -INFINITY;
  for (int i = 0; i < n; ++i) {
    if (py[i] < lo) lo = py[i];
    if (py[i] > hi) hi = py[i];
    if (px[i] < pmin) pmin = px[i];
    if (px[i] > pmax) pmax = px[i];
  }
  printf("pump card           %d points, load %.0f to %.0f lb, position %.2f to %.2f in\n", n, lo, hi, pmin, pmax);
  if (write_svg(svg, GetDesignTitle(h), GetWaveParams(h).diagSpm, sx, sy, px, py, n)) {
    printf("cards drawn in      %s\n", svg);
  } else {
    fprintf(stderr, "could not write %s\n", svg);
    status = 1;
  }
done:
  free(sx);
  free(sy);
  free(px);
  free(py);
  DeleteVornObj(h);
  return status;
}
