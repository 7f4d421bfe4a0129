#include "publishing/ui/dialog_template.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogTemplate, ReadsCaptionAndControlsInOrder) {
  ui::DialogTemplate t;
  ASSERT_TRUE(ui::DialogTemplate::parse(
      u"dialog\t5705\tPublication Title\nlabel\t65535\tTitle:\nedit\t5735\t\ndefbutton\t1\tOK\n", &t));
  EXPECT_EQ(t.id, 5705);
  EXPECT_EQ(t.caption, u"Publication Title");
  ASSERT_EQ(t.controls.size(), 3u);
  EXPECT_EQ(t.controls[0].kind, ui::ControlKind::Label);
  EXPECT_EQ(t.controls[0].id, 65535);
  EXPECT_EQ(t.controls[0].label, u"Title:");
  EXPECT_EQ(t.controls[1].kind, ui::ControlKind::Edit);
  EXPECT_EQ(t.controls[1].label, u"");
  ASSERT_NE(t.find(1), nullptr);
  EXPECT_EQ(t.find(1)->label, u"OK");
  EXPECT_EQ(t.find(1)->kind, ui::ControlKind::DefaultButton);
  EXPECT_EQ(t.find(5736), nullptr);
  // A label may hold blanks and punctuation; the last line may lack its end.
  ASSERT_TRUE(ui::DialogTemplate::parse(u"dialog\t7\tX\ncheckbox\t70\tShort (8.3) names, on", &t));
  EXPECT_EQ(t.controls.at(0).label, u"Short (8.3) names, on");
}

TEST(DialogTemplate, RefusesWhatIsNoTemplate) {
  const std::u16string bad[] = {
      u"",
      u"edit\t5735\t\n",                        // no dialog line first
      u"dialog\tx\tCaption\n",                  // id not a number
      u"dialog\t-1\tCaption\n",                 // ids are numbers from 0 to 65535
      u"dialog\t5\tCaption\nslider\t6\t\n",     // unknown kind
      u"dialog\t5\tCaption\nedit 6\n",          // fields not separated by tabs
      u"dialog\t5\tCaption\nedit\t123456\t\n",  // id out of range
      u"dialog\t5\tCaption\nedit\t65536\t\n",
  };
  for (const std::u16string& text : bad) {
    ui::DialogTemplate t;
    t.id = 99;
    EXPECT_FALSE(ui::DialogTemplate::parse(text, &t)) << std::string(text.begin(), text.end());
    EXPECT_EQ(t.id, 99);  // left as it was
  }
}

}  // namespace
