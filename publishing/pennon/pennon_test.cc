// The resource library as the program loads it: every text and template the
// publisher names is there, patterns hold the placeholders their callers
// fill, and templates hold the controls their dialogs refer to.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/resource_strings.h"
#include "platform/text_format.h"
#include "platform/unicode_text.h"
#include "publishing/ui/dialog_template.h"

namespace {

using ui::ControlKind;

// Labels the program never addresses may share this id, so the duplicate check below leaves it
// out.
constexpr int32_t kUnnamedLabel = 65535;

// Points the resource loader at the built library for each test and resets it afterwards, so no
// test depends on what another one loaded.
class Pennon : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, which saves a flood of follow-on
  // failures when the library cannot be loaded.
  void SetUp() override { ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY)); }
  void TearDown() override { lx::setResourceLibrary(""); }

  // A missing text is a non-fatal failure, so a loop over ids goes on and reports each one that is
  // absent.
  static std::u16string text(uint32_t id) {
    std::u16string t;
    EXPECT_TRUE(lx::loadResourceString(id, &t)) << "text " << id;
    return t;
  }
};

// Counts without overlap by moving on the length of part after each hit: "aaa" holds "aa" once.
// part must not be empty, or the search would never advance.
size_t occurrences(const std::u16string& text, const std::u16string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Every text the publisher's dialogs and messages name.
const uint32_t kTextIds[] = {
    5783, 5784, 5785, 5786, 5789, 5790, 5791, 5792, 5793, 5794, 5795, 5796, 5797, 5798, 5799, 5800, 5801,
    5802, 5803, 5804, 5805, 5806, 5807, 5808, 5809, 5810, 5811, 5812, 5813, 5814, 5815, 5816, 5817, 5818,
    5819, 5820, 5821, 5822, 5823, 5825, 5827, 5828, 5829, 5830, 5831, 5832, 5833, 5834, 5836, 5837, 5838,
    5839, 5840, 5841, 5842, 5843, 5844, 5845, 5846, 5847, 5848, 5849, 5850, 5851, 5852, 5853, 5854, 5855,
    5856, 5857, 5858, 5859, 5860, 5861, 5862, 5863, 5864, 5865, 5866, 5867, 5868, 5870, 5871, 5872, 5873,
};

// The arguments a pattern is filled with. Two texts may appear in either order in the wording,
// whereas two numbers must keep theirs.
enum class Args { OneText, TwoTexts, TwoNumbers };
struct Pattern {
  uint32_t id;
  Args args;
};
// An id listed here is tested by filling it; an id of kTextIds that is not listed must hold no
// percent sign. A text that gains or loses a placeholder therefore has to be added or removed here
// too.
const Pattern kPatterns[] = {
    {5793, Args::OneText},  {5811, Args::OneText},  {5812, Args::OneText},    {5820, Args::OneText},
    {5821, Args::OneText},  {5837, Args::OneText},  {5838, Args::OneText},    {5861, Args::OneText},
    {5872, Args::OneText},  {5873, Args::OneText},  {5823, Args::TwoNumbers}, {5843, Args::TwoNumbers},
    {5816, Args::TwoTexts}, {5818, Args::TwoTexts}, {5819, Args::TwoTexts},   {5825, Args::TwoTexts},
    {5839, Args::TwoTexts},
};

TEST_F(Pennon, EveryTextIsThere) {
  for (uint32_t id : kTextIds) EXPECT_FALSE(text(id).empty()) << id;
  std::u16string none;
  EXPECT_FALSE(lx::loadResourceString(5869, &none));  // the start command, not a text
  EXPECT_FALSE(lx::loadResourceString(5782, &none));  // a control id
}

TEST_F(Pennon, PatternsHoldThePlaceholdersTheirCallersFill) {
  // The control characters around each word make the arguments unmistakable: wording that happens
  // to contain "one" or "two" is not counted as a filled placeholder.
  const std::u16string first = u"\x01one\x01", second = u"\x02two\x02";
  for (const Pattern& p : kPatterns) {
    SCOPED_TRACE(p.id);
    const std::u16string pattern = text(p.id);
    std::u16string shown;
    switch (p.args) {
      case Args::OneText:
        shown = lx::formatText(pattern, {first});
        // Exactly one hit is wanted: none means the argument was dropped, two that the wording
        // repeats it.
        EXPECT_EQ(occurrences(shown, first), 1u);
        break;
      case Args::TwoTexts:
        shown = lx::formatText(pattern, {first, second});
        EXPECT_EQ(occurrences(shown, first), 1u);
        EXPECT_EQ(occurrences(shown, second), 1u);
        break;
      case Args::TwoNumbers: {
        // The two values share no run of digits that could confuse the search, so each position
        // found belongs to its own argument.
        shown = lx::formatText(pattern, {int32_t{7654321}, int32_t{1234567}});
        size_t a = shown.find(u"7654321"), b = shown.find(u"1234567");
        // Both must be found before they are compared, since npos is the largest value and would
        // make the order check meaningless.
        ASSERT_NE(a, std::u16string::npos);
        ASSERT_NE(b, std::u16string::npos);
        EXPECT_LT(a, b);  // the first number first: sent before size, page before count
        break;
      }
    }
    // None of the arguments contains a percent sign, so one that is left over comes from the
    // pattern itself, such as a placeholder beyond the arguments given.
    EXPECT_EQ(shown.find(u'%'), std::u16string::npos) << lx::utf16ToUtf8(shown);
  }
  // Texts shown as they stand hold no placeholder.
  for (uint32_t id : kTextIds) {
    bool isPattern =
        std::any_of(std::begin(kPatterns), std::end(kPatterns), [id](const Pattern& p) { return p.id == id; });
    if (!isPattern) {
      EXPECT_EQ(text(id).find(u'%'), std::u16string::npos) << id;
    }
  }
}

TEST_F(Pennon, LabelsOfPathsEndInABlankAndTheDefaultPageTitlesAgree) {
  // Source and target labels are followed by a path in the same line.
  for (uint32_t id : {5840u, 5841u, 5846u, 5847u, 5868u}) EXPECT_EQ(text(id).back(), u' ') << id;
  // An empty page title in the hand-off file reads as the default page title.
  EXPECT_EQ(text(5817), text(5844));
  // File-dialog filters are pairs ended by "||".
  for (uint32_t id : {5857u, 5865u, 5867u}) {
    std::u16string f = text(id);
    EXPECT_EQ(f.substr(f.size() - 2), u"||") << id;
    // Three bars mean a single pair: in "Pages|*.htm||" one bar parts name from wildcard and two
    // end the list.
    EXPECT_EQ(std::count(f.begin(), f.end(), u'|'), 3) << id;
  }
}

// A template and the controls that must be in it. Controls beyond the list are accepted, and the
// order of the list does not matter.
struct Expected {
  int32_t templateId;
  std::vector<std::pair<int32_t, ControlKind>> controls;
};

TEST_F(Pennon, TemplatesHoldTheControlsTheirDialogsUse) {
  using K = ControlKind;
  // Control ids are unique only within a template, so kinds are listed per template: 5735 is an
  // edit in 5705 but a password field in 5710. An empty list, as for 5704, still tests that the
  // template loads and has a caption.
  const Expected expected[] = {
      {5700,
       {{5701, K::Page}, {5703, K::Page}, {5702, K::Page}, {1, K::DefaultButton}, {2, K::Button}, {9, K::Button}}},
      {5701,
       {{5732, K::Radio}, {5733, K::Radio},  {5759, K::Radio}, {5747, K::Radio}, {5749, K::Radio},    {5752, K::Radio},
        {5764, K::Edit},  {5745, K::Button}, {5736, K::Edit},  {5737, K::Edit},  {5741, K::Password}, {5742, K::Edit},
        {5740, K::Check}, {5744, K::Check},  {5725, K::Label}, {5727, K::Label}, {5729, K::Label},    {5731, K::Label},
        {5735, K::Edit},  {5720, K::Frame},  {5722, K::Label}, {5780, K::Check}, {5723, K::Button}}},
      {5702,
       {{5732, K::Radio},
        {5733, K::Radio},
        {5734, K::Radio},
        {5751, K::Picture},
        {5735, K::Edit},
        {5738, K::Check},
        {5719, K::DropList},
        {5730, K::Button},
        {5753, K::Picture},
        {5755, K::Label},
        {5757, K::Button},
        {5782, K::Check}}},
      {5703,
       {{5735, K::Edit},
        {5730, K::Button},
        {5754, K::Radio},
        {5756, K::Radio},
        {5736, K::Edit},
        {5717, K::Button},
        {5737, K::Edit},
        {5738, K::Check},
        {5746, K::Button},
        {5748, K::Label},
        {5781, K::Check}}},
      {5704, {}},
      {5705, {{5735, K::Edit}, {1, K::DefaultButton}, {2, K::Button}}},
      {5707,
       {{5773, K::Label},
        {5771, K::Label},
        {5735, K::Edit},
        {5736, K::Multiline},
        {5767, K::Picture},
        {5765, K::Button},
        {5763, K::Button},
        {5761, K::Button},
        {1, K::DefaultButton},
        {2, K::Button}}},
      {5710, {{5735, K::Password}, {5779, K::Label}, {1, K::DefaultButton}, {2, K::Button}}},
      {5711, {{5718, K::Label}, {2, K::Button}}},
      {5712, {{5721, K::Progress}, {5724, K::Label}, {5726, K::Label}, {5728, K::Label}, {2, K::Button}}},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.templateId);
    ui::DialogTemplate t;
    // Ends the whole test on failure, so templates later in the list go unchecked until this one
    // loads.
    ASSERT_TRUE(ui::DialogTemplate::load(e.templateId, &t));
    EXPECT_EQ(t.id, e.templateId);
    EXPECT_FALSE(t.caption.empty());
    std::set<int32_t> ids;
    for (const ui::TemplateControl& c : t.controls)
      if (c.id != kUnnamedLabel) {
        // insert reports false in second when the id was there before, which would make a lookup
        // by id ambiguous.
        EXPECT_TRUE(ids.insert(c.id).second) << "control " << c.id << " twice";
      }
    for (const auto& [id, kind] : e.controls) {
      const ui::TemplateControl* c = t.find(id);
      // Fatal because the next line dereferences c.
      ASSERT_NE(c, nullptr) << "control " << id;
      EXPECT_EQ(c->kind, kind) << "control " << id;
    }
  }
  // The sheet's pages in the order they are added.
  ui::DialogTemplate sheet;
  ASSERT_TRUE(ui::DialogTemplate::load(5700, &sheet));
  std::vector<int32_t> pages;
  for (const ui::TemplateControl& c : sheet.controls)
    if (c.kind == ControlKind::Page) pages.push_back(c.id);
  // Compares order as well as content: the pages do not run by number, 5703 standing before 5702,
  // and the lookups by id above would not notice a swap.
  EXPECT_EQ(pages, (std::vector<int32_t>{5701, 5703, 5702}));
  ui::DialogTemplate none;
  // 5706 is a gap in the numbering, and loading it has to fail rather than yield some other
  // template.
  EXPECT_FALSE(ui::DialogTemplate::load(5706, &none));
}

}  // namespace
