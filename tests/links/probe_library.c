/* Stands in for the host's probe library ("xvexutil.dll"), whose presence in
   the utilities folder marks the current layout of the host's settings. It
   has no gate, so it also serves as a manager that lacks one. */
#include <stdint.h>

__attribute__((visibility("default"))) int32_t XVexUtilPresent(void) { return 1; }
