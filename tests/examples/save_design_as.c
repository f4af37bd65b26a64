/* Reads a design file and writes it again under another name, in the format
   of that name's extension, as a host converting a design would: the example
   tests make the sample well's Rodstar, Srod and Qrod files with it.
   usage: save_design_as FROM TO; exit 0 when written. */
#include <stdio.h>

#include "vorn.h"

static void quiet(const char* line) { (void)line; }

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: save_design_as FROM TO\n");
    return 2;
  }
  SetLoggingCallback(quiet);
  vorn_opaque* h = CreateVornObj();
  const int ok = h && ParseDesignFile(h, argv[1]) && WriteDesignFile(h, argv[2]);
  DeleteVornObj(h);
  return ok ? 0 : 1;
}
