/* A run-time module whose exports are spelled in the variants that
   DllModule::getProc tries: a plain name, an underscore name and an
   upper-cased underscore name. */
#define EXPORT __attribute__((visibility("default")))

EXPORT int Plain(void) { return 1; }
EXPORT int _Under(void) { return 2; }
EXPORT int _VIEWERINIT(void) { return 3; }
EXPORT int UPPERONLY(void) { return 4; }
