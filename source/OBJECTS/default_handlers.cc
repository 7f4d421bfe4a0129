/*
 * Default callbacks that ignore their arguments; the question handler returns 1.
 */
#include "OBJECTS/default_handlers.h"

void doNothing() {}

void doNothing(void*) {}

void doNothing(void*, const char*) {}

int32_t returnTrue(void*, const char*) { return 1; }
