// The handlers both message channels start with, until a caller installs its
// own: beep, information, error and debug messages go nowhere, and every
// question is answered yes.
#pragma once

#include <cstdint>

void doNothing();
void doNothing(void* context);                    // beep handler
void doNothing(void* context, const char* text);  // info, error, debug handler
// Answers 1 (yes): the question and yes-to-all handler.
int32_t returnTrue(void* context, const char* text);
