/*
 * Checks the resource kit against the test module's own resources, the button dialog procedure
 * against recorded dialog results, and the host-name lookup against the fake link manager. The
 * ResourceKit tests need the module's instance set first and clear it afterwards, since the kit
 * keeps it in static state. Icon tests compare the count of live GDI objects before and after,
 * which shows a leaked or wrongly kept icon. The host-name tests bind the module to the fake, then
 * read back the calls it recorded.
 */
#include "link_resource_kit.h"

#include <gtest/gtest.h>

#include <string>

#include "link_services.h"
#include "link_test_fixture.h"
#include "platform/message_box.h"

namespace {

// Resources of testdata/kit_test_resources.txt.
constexpr uint32_t kLongName = 7;
constexpr uint32_t kEscapedText = 8;
constexpr uint32_t kOnly48 = 300;  // left half red, right half green
constexpr uint32_t kSmallAndLarge = 301;

// Sets the instance before each test and resets both instance and override to null after it, so no
// test inherits another's override.
class ResourceKit : public ::testing::Test {
 protected:
  void SetUp() override { SetResourceInstance(LinkModuleInstance()); }
  void TearDown() override { SetResourceInstance(nullptr); }
};

TEST_F(ResourceKit, TheDisplayNameIsCutToItsBufferAndAMissingOneLeavesOutAlone) {
  // A value no query would give, so an untouched out can be told from one set to null.
  constexpr intptr_t kUntouched = -3;
  intptr_t out = kUntouched;
  EXPECT_EQ(AnswerStandardQuery(&out, kQueryDisplayName, kLongName, 0, 0), 1);
  ASSERT_NE(out, kUntouched);
  std::u16string name(reinterpret_cast<const char16_t*>(out));
  // The buffer has 70 units and the terminating zero takes one, which leaves 69 for the text.
  EXPECT_EQ(name.size(), static_cast<size_t>(kDisplayNameUnits - 1));
  EXPECT_EQ(name.substr(0, 18), u"Link display name ");

  out = kUntouched;
  // A missing text still answers 1, since the query itself is known; the unchanged out is the sign
  // that no text was found.
  EXPECT_EQ(AnswerStandardQuery(&out, kQueryDisplayName, 999, 0, 0), 1);
  EXPECT_EQ(out, kUntouched);

  char16_t text[40];
  ASSERT_GT(lx::LoadStringW(ResourceInstance(), kEscapedText, text, 40), 0);
  EXPECT_EQ(std::u16string(text), u"Caf\u00e9 \"Bl\u00fc\" \\ end") << "escapes of the resource source";
}

TEST_F(ResourceKit, TheOtherStandardQueries) {
  intptr_t out = 0;
  EXPECT_EQ(AnswerStandardQuery(&out, kQueryDialogId, 1, 2, 345), 1);
  EXPECT_EQ(out, 345);
  // 4095 has the bits of 4, 256 and 2048 set, so its answer of 0 shows that codes are compared
  // whole and not as bit masks.
  for (int32_t query : {1, 8, 4095, 0x10000}) {
    out = -1;
    EXPECT_EQ(AnswerStandardQuery(&out, query, 1, kSmallAndLarge, 345), 0) << query;
    EXPECT_EQ(out, -1);
  }
  // Taken before the first icon is loaded; the same count at the end proves that both icons were
  // released by the caller's DestroyIcon.
  size_t live = lx::liveGdiObjects();
  EXPECT_EQ(AnswerStandardQuery(&out, kQuerySmallIcon, 1, kSmallAndLarge, 345), 1);
  auto icon = reinterpret_cast<lx::HICON>(out);
  ASSERT_NE(lx::iconImage(icon), nullptr);
  EXPECT_EQ(lx::iconImage(icon)->width, 16);
  EXPECT_EQ(lx::iconImage(icon)->pixels[2], 255) << "the blue 16-pixel picture";
  EXPECT_TRUE(lx::DestroyIcon(icon));
  EXPECT_EQ(AnswerStandardQuery(&out, kQueryLargeIcon, 1, kSmallAndLarge, 345), 1);
  icon = reinterpret_cast<lx::HICON>(out);
  ASSERT_NE(lx::iconImage(icon), nullptr);
  EXPECT_EQ(lx::iconImage(icon)->width, 32);
  EXPECT_EQ(lx::iconImage(icon)->pixels[3], 0x80) << "the half-transparent 32-pixel picture";
  EXPECT_TRUE(lx::DestroyIcon(icon));
  EXPECT_EQ(lx::liveGdiObjects(), live);
}

TEST_F(ResourceKit, ALargerPictureIsCopiedDownAndTheLargerOneDestroyed) {
  size_t live = lx::liveGdiObjects();
  for (int32_t query : {kQuerySmallIcon, kQueryLargeIcon}) {
    int32_t size = IconSizeOfQuery(query);
    // The resource has just a 48-pixel picture, so both queries have to go through the scaling
    // branch of FitIconToSize.
    lx::HICON icon = LoadSizedIcon(query, kOnly48);
    const lx::RgbaImage* image = lx::iconImage(icon);
    ASSERT_NE(image, nullptr) << query;
    EXPECT_EQ(image->width, size);
    EXPECT_EQ(image->height, size);
    // Opposite corners are sampled because they lie farthest from the red and green border in the
    // middle, where scaling may mix the colours.
    const uint8_t* left = image->at(0, 0);
    const uint8_t* right = image->at(size - 1, size - 1);
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 255);
    EXPECT_EQ(lx::liveGdiObjects(), live + 1) << "only the copy is left";
    EXPECT_TRUE(lx::DestroyIcon(icon));
  }
  // 256 is the dialog query, whose icon size is 0, so nothing is loaded; the next line asks a
  // valid size for an icon that does not exist.
  EXPECT_EQ(LoadSizedIcon(256, kOnly48), nullptr);
  EXPECT_EQ(LoadSizedIcon(kQuerySmallIcon, 999), nullptr);
  EXPECT_EQ(lx::liveGdiObjects(), live);
}

TEST_F(ResourceKit, AnOverrideInstanceIsUsedUntilTheInstanceIsSetAgain) {
  // The address of a local stands in for a module instance without resources.
  int elsewhere = 0;
  SetResourceInstances(LinkModuleInstance(), &elsewhere);
  EXPECT_EQ(ResourceInstance(), static_cast<lx::HINSTANCE>(&elsewhere));
  intptr_t out = 0;
  AnswerStandardQuery(&out, kQueryDisplayName, kLongName, 0, 0);
  EXPECT_EQ(out, 0) << "the override has no such text";
  SetResourceInstance(LinkModuleInstance());
  EXPECT_EQ(ResourceInstance(), LinkModuleInstance());
  AnswerStandardQuery(&out, kQueryDisplayName, kLongName, 0, 0);
  EXPECT_NE(out, 0);
  LinkKitTerm();
}

TEST(EndOnButtonDlgProc, EndsOnCancelYesAndNo) {
  int window = 0;
  auto dialog = reinterpret_cast<lx::HWND>(&window);
  EXPECT_EQ(EndOnButtonDlgProc(dialog, lx::WM_INITDIALOG, 0, 0), 1);
  intptr_t result = 0;
  for (int32_t button : {lx::IDCANCEL, lx::IDYES, lx::IDNO}) {
    // The high word is set to 1 to show that the id is taken from the low word alone.
    EXPECT_EQ(EndOnButtonDlgProc(dialog, lx::WM_COMMAND, (1u << 16) | button, 0), 1);
    ASSERT_TRUE(lx::takeDialogResult(dialog, &result)) << button;
    EXPECT_EQ(result, button);
  }
  // IDOK is not among the ending buttons, and the next message carries IDNO but is no WM_COMMAND;
  // neither may leave a dialog result.
  EXPECT_EQ(EndOnButtonDlgProc(dialog, lx::WM_COMMAND, lx::IDOK, 0), 0);
  EXPECT_EQ(EndOnButtonDlgProc(dialog, 0x0200, lx::IDNO, 0), 0);
  EXPECT_FALSE(lx::takeDialogResult(dialog, &result));
}

class HostNames : public LinkTest {};

TEST_F(HostNames, TheIndexWhoseNameMatches) {
  bind();
  manager.setName(7, u"Mail");
  manager.setName(53, u"Last");
  // Index 54 lies one past the searched range, so its name must not be found.
  manager.setName(54, u"Beyond");
  struct Case {
    const char16_t* text;
    int32_t index;
  } cases[] = {{u"Mail", 7},       {u"Last", 53},         {u"mail", kNoHostName}, {u"Beyond", kNoHostName},
               {u"", kNoHostName}, {nullptr, kNoHostName}};
  for (const Case& c : cases) EXPECT_EQ(FindHostNameIndex(c.text), c.index);
  std::vector<FakeLinkCall> asked = manager.calls(kHostGetNameByIndex);
  // "Mail" stops at its index 7 and "Last" at 53, while "mail" and "Beyond" each run through all
  // 53 indices without a match, 166 calls in all.
  ASSERT_EQ(asked.size(), 7u + 53u + 53u + 53u) << "empty and null texts ask nothing";
  EXPECT_EQ(asked[0].args[0], 1);
  EXPECT_EQ(asked[6].args[0], 7);
}

}  // namespace
