/*
 * Checks path conversion through the exported lxhsConvertPath and the mapping list through
 * readMappings. The fixture points the registry at a temporary folder and fills it with virtual
 * roots and one document map, including values that must be skipped. Each test then converts paths
 * in both directions, or first removes the key to see that nothing maps.
 */
#include "API/web_path_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "API/lxh_api.h"
#include "platform/registry_store.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using lx::RegistryRoot;

constexpr const char* kRoots = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots";

class WebPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setting is not part of the fixture object, so TearDown has to put it back to
    // FromProcess.
    lx::setRegistryElevation(lx::RegistryElevation::Elevated);
    // Names and data of the web service carry further comma parts.
    setText(kRoots, "/,,201", "/srv/root,,1");
    setText(kRoots, "/docs", "/srv/docs,,5");
    // Both sides end in "/" here so that the trimming shows: the mapping read back is "/deep" with
    // "/srv/root/deep".
    setText(kRoots, "/deep/", "/srv/root/deep/");
    setText(kRoots, "/empty", "");
    ASSERT_EQ(lx::registrySetValue(RegistryRoot::LocalMachine, kRoots, "/number", lx::kRegDword,
                                   std::string("\x01\x00\x00\x00", 4)),
              0);
    setText("SOFTWARE\\Test Server\\Document Map", "/web", "/srv/www,x");
  }
  void TearDown() override { lx::setRegistryElevation(lx::RegistryElevation::FromProcess); }
  static void setText(const char* key, const char* name, const char* data) {
    ASSERT_EQ(lx::registrySetValue(RegistryRoot::LocalMachine, key, name, lx::kRegSz, lx::registryStringData(data)), 0);
  }
  static std::string convert(const char* path, int32_t flags, int32_t size = 256) {
    // The marker tells "nothing written" from "empty result": flags with neither 1 nor 2 leave it
    // standing, while a path without a root replaces it with "". A size passed in must not exceed
    // the 256 bytes of out.
    char out[256];
    std::strcpy(out, "untouched");
    lxhsConvertPath(path, out, size, flags);
    return out;
  }
  // Must stay declared before useRegistry, whose initializer takes its path; members are built in
  // order of declaration and destroyed in reverse.
  lxtest::TempDir registry;
  lxtest::ScopedEnv useRegistry{"LEXCORE_REGISTRY", registry.path().c_str()};
};

TEST_F(WebPaths, ConvertsUnderTheLongestWholeRoot) {
  struct Case {
    const char* path;
    int32_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/docs/a/b.htm", 1, "/docs/a/b.htm"},
      {"/srv/root/x.htm", 1, "/x.htm"},
      {"/srv/root/deep/y.htm", 1, "/deep/y.htm"},  // longer of two roots
      {"/srv/docs", 1, "/docs"},
      {"/srv/docs/./a//b.htm", 1, "/docs/a/b.htm"},
      {"/srv/docs/a/../c.htm", 1, "/docs/c.htm"},
      {"/SRV/DOCS/A.HTM", 1, ""},  // bytes, never case-mapped
      {"/srv", 1, ""},             // a root longer than the path
      {"/srv/docsX/a.htm", 1, ""},
      {"/srv/docs/../../etc/passwd", 1, ""},
      {"/srv/docs/../root/x.htm", 1, ""},  // ".." leaves the chosen root
      {"/docs/a/b.htm", 2, "/srv/docs/a/b.htm"},
      {"/x.htm", 2, "/srv/root/x.htm"},
      {"/docsX/a.htm", 2, "/srv/root/docsX/a.htm"},
      {"/deep", 2, "/srv/root/deep"},
      {"/docs/../../etc", 2, ""},
      {"docs/a.htm", 2, ""},
      {"/srv/docs/a.htm", 3, "/docs/a.htm"},  // 1 wins over 2
      {"/srv/www,x/a.htm", 1 | 4, "/web/a.htm"},
      {"/web/a.htm", 2 | 4, "/srv/www,x/a.htm"},
      {"/srv/www,x/a.htm", 1, ""},
      {"/srv/docs/a.htm", 1 | 4, ""},
      {"/srv/docs/a.htm", 0, "untouched"},
      {"/srv/docs/a.htm", 4, "untouched"},
  };
  // Set for the whole table, yet only rows with flag 4 go by the document map. The rows with
  // "/srv/www,x/a.htm" show it: flag 1 alone finds no root, 1 | 4 finds "/web".
  lxtest::ScopedEnv documentMap("LEXCORE_DOCUMENT_MAP_KEY", "Test Server\\Document Map");
  for (const Case& c : cases) EXPECT_EQ(convert(c.path, c.flags), c.expected) << c.path << " flags " << c.flags;
}

TEST_F(WebPaths, SkipsEmptyAndNonTextValuesAndCutsTheOutput) {
  const std::vector<WebPathConverter::Mapping> roots = WebPathConverter::readMappings(false);
  // SetUp stores five values; "/empty" has no text and "/number" is no string, which leaves three.
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[0].web, "/");
  EXPECT_EQ(roots[0].physical, "/srv/root");
  EXPECT_EQ(roots[2].web, "/deep");
  EXPECT_EQ(roots[2].physical, "/srv/root/deep");
  EXPECT_TRUE(WebPathConverter::readMappings(true).empty());  // no document map named

  // The size counts the NUL: 6 leaves room for the five characters of "/docs", and 1 for none.
  EXPECT_EQ(convert("/srv/docs/a/b.htm", 1, 6), "/docs");
  EXPECT_EQ(convert("/srv/docs/a/b.htm", 1, 1), "");
}

TEST_F(WebPaths, AMissingKeyMapsNothing) {
  // With the key gone the registry open fails and the mapping list is empty, so both directions
  // give "" and not an error text.
  ASSERT_EQ(lx::registryDeleteTree(RegistryRoot::LocalMachine, kRoots), 0);
  EXPECT_EQ(convert("/srv/docs/a.htm", 1), "");
  EXPECT_EQ(convert("/docs/a.htm", 2), "");
  lxtest::ScopedEnv documentMap("LEXCORE_DOCUMENT_MAP_KEY", "No Such Server");
  EXPECT_EQ(convert("/web/a.htm", 2 | 4), "");
}

}  // namespace
