/*
 * Checks that each dialog's result is kept apart and can be taken once, and that the 16-bit halves
 * split correctly.
 */
#include "platform/dialog_window.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogWindow, TheRunnerTakesAnEndedDialogsResultOnce) {
  // The handles serve only as map keys and are never dereferenced, so any two distinct addresses
  // will do.
  int a = 0, b = 0;
  auto first = reinterpret_cast<lx::HWND>(&a);
  auto second = reinterpret_cast<lx::HWND>(&b);
  intptr_t result = 0;
  EXPECT_FALSE(lx::takeDialogResult(first, &result));
  EXPECT_TRUE(lx::EndDialog(first, 6));
  EXPECT_TRUE(lx::EndDialog(second, 2));
  EXPECT_TRUE(lx::takeDialogResult(first, &result));
  EXPECT_EQ(result, 6);
  EXPECT_FALSE(lx::takeDialogResult(first, &result));
  EXPECT_TRUE(lx::takeDialogResult(second, &result));
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(lx::EndDialog(nullptr, 1));
  EXPECT_EQ(lx::LOWORD(0x12345678u), 0x5678);
  EXPECT_EQ(lx::HIWORD(0x12345678u), 0x1234);
}

}  // namespace
