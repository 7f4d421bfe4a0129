/*
 * Checks the options object against the engine's own record, read directly with lxhsGetOptions.
 * One test changes options through the object and follows them into the engine and across a
 * restart. The other makes the object before the engine runs and shows that Save then touches
 * nothing but the property that was put.
 */
#include "API/automation_options.h"

#include <gtest/gtest.h>

#include <string>

#include "API/lxh_api.h"
#include "API/lxh_options.h"
#include "tests/support/dispatch_client.h"
#include "tests/support/engine_index.h"

namespace {

using lxtest::DispatchClient;

// Reads past the automation object, so the tests compare with what the engine holds and not with
// the object's copy.
lxhOptions engineOptions() {
  lxhOptions o;
  int16_t r = -1;
  lxhsGetOptions(&o, &r);
  EXPECT_EQ(r, 0);
  return o;
}

TEST(AutomationOptions, ShowsTheEngineOptionsAndSavesThemForTheNextStart) {
  lxtest::EngineIndex engine;
  ASSERT_EQ(engine.start(), 0);
  const lxhOptions before = engineOptions();
  {
    DispatchClient options(lx::newAutomationOptions());
    EXPECT_EQ(options.number("BinaryFiles"), before.BinaryFiles);
    EXPECT_EQ(options.number("Hyphens"), before.Hyphens);
    // A switch is read as a VARIANT_BOOL, whose true value is -1.
    EXPECT_EQ(options.number("IndexNumbers"), before.IndexNumbers ? -1 : 0);
    EXPECT_EQ(options.text("AlphabetName"), before.AlphabetName);
    EXPECT_EQ(options.text("BinaryFilterTextChars"), before.BinaryFilterTextChars);
    EXPECT_EQ(options.text("NoiseWordFile"), before.NoiseWordFile);
    EXPECT_EQ(options.number("MaxWordsToRetrieve"), before.MaxWordsToRetrieve);
    EXPECT_EQ(options.number("TitleSize"), before.TitleSize);

    // The new values are derived from the old ones, so they differ from the engine's whatever it
    // started with.
    options.put("TitleSize", lx::variantOfI4(before.TitleSize + 17));
    options.put("MaxStoredFieldSize", lx::variantOfI4(before.MaxStoredFieldSize + 3));
    options.put("IndexNumbers", lx::variantOfBool(before.IndexNumbers == 0));
    options.put("StemmingRulesFile", std::string(600, 's'));
    // Not saved yet: the engine keeps its values.
    EXPECT_EQ(engineOptions().TitleSize, before.TitleSize);
    options.call("Save");
  }
  const lxhOptions saved = engineOptions();
  EXPECT_EQ(saved.TitleSize, before.TitleSize + 17);
  EXPECT_EQ(saved.MaxStoredFieldSize, before.MaxStoredFieldSize + 3);
  EXPECT_EQ(saved.IndexNumbers != 0, before.IndexNumbers == 0);
  EXPECT_EQ(std::string(saved.StemmingRulesFile), std::string(511, 's'));  // cut to the field
  EXPECT_EQ(saved.Hyphens, before.Hyphens);

  // After a stop and a new start, the values can no longer come from the first object or from the
  // running engine's memory.
  engine.stop();
  ASSERT_EQ(engine.start(), 0);
  DispatchClient again(lx::newAutomationOptions());
  EXPECT_EQ(again.number("TitleSize"), before.TitleSize + 17);
  EXPECT_EQ(again.number("MaxStoredFieldSize"), before.MaxStoredFieldSize + 3);
  EXPECT_EQ(again.text("StemmingRulesFile"), std::string(511, 's'));
}

TEST(AutomationOptions, MadeBeforeInitialisationSavesOnlyWhatTheClientSet) {
  lxtest::EngineIndex engine;
  // The engine is declared but not started, so the read in the constructor fails and the
  // properties stay at zero.
  DispatchClient early(lx::newAutomationOptions());
  EXPECT_EQ(early.number("TitleSize"), 0);
  EXPECT_EQ(early.number("MaxWordsToRetrieve"), 0);
  EXPECT_EQ(early.text("AlphabetName"), "");
  // The single put before the start; it sets the one bit that Save will go by.
  early.put("Hyphens", lx::variantOfI4(2));

  ASSERT_EQ(engine.start(), 0);
  // Taken after the start and before Save, so each later difference is the work of Save.
  const lxhOptions before = engineOptions();
  early.call("Save");
  const lxhOptions saved = engineOptions();
  EXPECT_EQ(saved.Hyphens, 2);
  EXPECT_EQ(saved.TitleSize, before.TitleSize);
  EXPECT_EQ(saved.MaxWordsToRetrieve, before.MaxWordsToRetrieve);
  EXPECT_EQ(saved.MaxStoredFieldSize, before.MaxStoredFieldSize);
  EXPECT_EQ(saved.BinaryFiles, before.BinaryFiles);
  EXPECT_STREQ(saved.AlphabetName, before.AlphabetName);
  EXPECT_STREQ(saved.BinaryFilterTextChars, before.BinaryFilterTextChars);
}

}  // namespace
