// The built-in templates that the Rodstar, Srod and Qrod writers start from:
// NUL-terminated texts held for the life of the process, reached by hosts
// through three exported pointers. The writers work on copies; these texts
// never change. Until those writers are part of the library each template is
// an empty document of its format.
#include "vorn.h"

namespace {

char rodstarTemplate[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<RodstarDesign/>\n";
char srodTemplate[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Case/>\n";
char qrodTemplate[] = "";

}  // namespace

extern "C" {

char* DesignFileTemplateRodstar = rodstarTemplate;
char* DesignFileTemplateSrod = srodTemplate;
char* DesignFileTemplateQrod = qrodTemplate;

}  // extern "C"
