/* Compiled with the C compiler: the public header must stand alone as C. */
#include "vorn.h"

int vorn_header_c_check(void);
int vorn_header_c_check(void) {
  vorn_opaque* h = CreateVornObj();
  int version[4];
  GetVornVersion(h, version);
  DeleteVornObj(h);
  return version[0];
}
