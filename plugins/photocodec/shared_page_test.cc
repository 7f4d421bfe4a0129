#include "plugins/photocodec/shared_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "plugins/photocodec/if_types.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kAmpleMs = 60000;

TEST(SharedPage, PixelsTheChildDecodesReachTheHost) {
  std::unique_ptr<lx::SharedPage> page = lx::SharedPage::create(1000);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->size(), 1000u);
  pid_t host = getpid();
  int32_t rc = page->decodeInChild(
      [host](uint8_t* out) {
        if (getpid() == host) return false;  // must run elsewhere
        for (int i = 0; i < 1000; ++i) out[i] = static_cast<uint8_t>(i * 7);
        return true;
      },
      kAmpleMs, -1);
  ASSERT_EQ(rc, IF_OK);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(page->pixels()[i], static_cast<uint8_t>(i * 7)) << i;
  // The page is there to decode again, and a failure leaves no success.
  EXPECT_EQ(page->decodeInChild([](uint8_t*) { return false; }, kAmpleMs, -1), IF_ERROR);
  EXPECT_EQ(page->decodeInChild(
                [](uint8_t* out) {
                  out[0] = 1;
                  return true;
                },
                kAmpleMs, -1),
            IF_OK);
}

// However the child ends short of a decode, the host answers an error and
// goes on.
TEST(SharedPage, AChildThatDiesOrHangsIsAnError) {
  struct Case {
    const char* what;
    std::function<bool(uint8_t*)> decode;
  } cases[] = {
      {"segmentation fault",
       [](uint8_t*) {
         raise(SIGSEGV);
         return true;
       }},
      {"abort",
       [](uint8_t*) {
         abort();
         return true;
       }},
      {"exception", [](uint8_t*) -> bool { throw std::runtime_error("bad stream"); }},
      {"exit without a decode",
       [](uint8_t*) {
         _exit(0);
         return true;
       }},
      {"never ends",
       [](uint8_t*) {
         for (;;) pause();
         return true;
       }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<lx::SharedPage> page = lx::SharedPage::create(64);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->decodeInChild(c.decode, 500, -1), IF_ERROR) << c.what;
  }
}

// A host that ignores SIGCHLD has its children reaped for it: no exit
// status comes back, and the child's own word decides.
TEST(SharedPage, AnswersRightWhenTheHostIgnoresChildren) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGCHLD, &ignore, &old);
  std::unique_ptr<lx::SharedPage> page = lx::SharedPage::create(16);
  ASSERT_NE(page, nullptr);
  int32_t good = page->decodeInChild(
      [](uint8_t* out) {
        out[3] = 9;
        return true;
      },
      kAmpleMs, -1);
  int32_t bad = page->decodeInChild(
      [](uint8_t*) {
        raise(SIGSEGV);
        return true;
      },
      kAmpleMs, -1);
  sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(good, IF_OK);
  EXPECT_EQ(page->pixels()[3], 9);
  EXPECT_EQ(bad, IF_ERROR);
}

// The child shares the host's open file description: what it reads moves
// the position, which the host gets back as it was.
TEST(SharedPage, TheSharedFilePositionIsPutBack) {
  lxtest::TempDir dir;
  std::string path = dir.write("data", std::string(4096, 'd'));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 100, SEEK_SET), 100);
  std::unique_ptr<lx::SharedPage> page = lx::SharedPage::create(8);
  ASSERT_NE(page, nullptr);
  for (bool succeed : {true, false}) {
    int32_t rc = page->decodeInChild(
        [fd, succeed](uint8_t* out) {
          char buf[1000];
          if (read(fd, buf, sizeof buf) != 1000) return false;
          out[0] = static_cast<uint8_t>(buf[0]);
          if (!succeed) raise(SIGSEGV);
          return true;
        },
        kAmpleMs, fd);
    EXPECT_EQ(rc, succeed ? IF_OK : IF_ERROR);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 100) << succeed;
  }
  EXPECT_EQ(page->pixels()[0], 'd');
  close(fd);
}

TEST(SharedPage, TimeLimitGrowsWithThePageAndStaysBounded) {
  int32_t small = lx::pageTimeLimitMs(1000);
  int32_t large = lx::pageTimeLimitMs(size_t{1} << 30);
  EXPECT_GE(small, 1000);
  EXPECT_GT(large, small);
  EXPECT_EQ(lx::pageTimeLimitMs(SIZE_MAX), INT32_MAX);
  EXPECT_EQ(lx::SharedPage::create(SIZE_MAX), nullptr);
}

}  // namespace
