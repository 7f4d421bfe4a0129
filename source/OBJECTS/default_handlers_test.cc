/*
 * Checks the default handlers by assigning them to typed function pointers, where the pointer's
 * type picks the overload of doNothing, and calling them.
 */
#include "OBJECTS/default_handlers.h"

#include <gtest/gtest.h>

TEST(DefaultHandlers, FitTheChannelHandlerShapesAndAnswerYes) {
  void (*beep)(void*) = doNothing;
  void (*text)(void*, const char*) = doNothing;
  int32_t (*question)(void*, const char*) = returnTrue;
  int context = 0;
  beep(&context);
  text(&context, "$Ianything");
  doNothing();
  EXPECT_EQ(context, 0);
  EXPECT_EQ(question(nullptr, "$QContinue?"), 1);
  EXPECT_EQ(question(&context, nullptr), 1);
}
