/*
 * Checks the button chosen for a style, and that boxes go to an installed sink until the previous
 * one, here the standard error fallback, is put back.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

using namespace lx;

TEST(MessageBox, TheDefaultButtonFollowsTheStyle) {
  struct Case {
    uint32_t style;
    int32_t button;
  };
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // no third button: the first
  };
  for (const Case& c : cases) EXPECT_EQ(defaultMessageBoxButton(c.style), c.button) << c.style;
}

TEST(MessageBox, AnInstalledSinkTakesEveryBoxUntilItIsRemoved) {
  struct Seen {
    std::string text, caption;
    uint32_t style;
  };
  std::vector<Seen> seen;
  MessageBoxSink before = setMessageBoxSink([&](const std::string& t, const std::string& c, uint32_t s) {
    seen.push_back({t, c, s});
    return IDNO;
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"Gr\u00FC\u00DFe", u"Title", MB_YESNO), IDNO);
  EXPECT_EQ(showMessageBox("plain", "Cap", MB_OK | MB_ICONWARNING), IDNO);
  ASSERT_EQ(seen.size(), 2u);
  // The literal is split because an e right after \x9F would be read as part of the hex escape.
  EXPECT_EQ(seen[0].text,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(seen[0].caption, "Title");
  EXPECT_EQ(seen[1].style, MB_OK | MB_ICONWARNING);

  // Must happen before seen goes out of scope, since the test's sink holds it by reference.
  setMessageBoxSink(before);
  testing::internal::CaptureStderr();
  EXPECT_EQ(showMessageBox("to the log", "Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: to the log\n");
  // The fallback answered IDNO just as the test's sink does, so it is the unchanged count that
  // shows the sink was not called.
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
