/* A small host program: creates an engine object and prints what it holds.
   It uses nothing but the public header. */
#include <stdio.h>

#include "vorn.h"

static void print_line(const char* line) { printf("%s\n", line); }

int main(void) {
  SetLoggingCallback(print_line);
  vorn_opaque* h = CreateVornObj();
  if (!h) return 1;
  SetClientVersion(h, "vorn-example", 1, 0, 0, 0);
  int v[4];
  GetVornVersion(h, v);
  printf("libvorn %d.%d.%d.%d\n", v[0], v[1], v[2], v[3]);
  PrintVornObj(h);
  DeleteVornObj(h);
  return 0;
}
