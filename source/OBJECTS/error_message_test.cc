/*
 * Checks what a built message delivers to the channel's handlers and to a job's error list. The
 * fixture swaps in handlers that copy each raw text into a sink, and restores the former ones
 * afterwards. A test builds a message, posts, asks or records it, and then compares the raw bytes,
 * the result code and the list's entries. Questions return the answer preset in the sink.
 */
#include "OBJECTS/error_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "API/lxh_error_handler.h"
#include "OBJECTS/message_channel.h"

namespace {

// Notes the raw double-NUL texts the user channel's handlers receive.
struct Sink {
  std::vector<std::string> texts;  // each with its NULs, up to the double NUL
  int32_t answer = 0;

  // Steps over one string after another until an empty one marks the end. For "a", NUL, "b", NUL,
  // NUL the pointer stops at offset 4, and the copy takes 5 bytes, including the final NUL.
  static std::string raw(const char* text) {
    const char* p = text;
    while (*p) p += std::strlen(p) + 1;
    return std::string(text, p - text + 1);
  }
  // The channel passes its context pointer back to each handler, which is how these static
  // functions find the fixture's sink.
  static void note(void* c, const char* t) { static_cast<Sink*>(c)->texts.push_back(raw(t)); }
  static int32_t ask(void* c, const char* t) {
    note(c, t);
    return static_cast<Sink*>(c)->answer;
  }
};

class ErrorMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lx::userChannel().getHandlers(saved_);
    // One function serves both information and errors, so the texts arrive in a single list in the
    // order they were posted.
    MessageHandlers h;
    h.info = Sink::note;
    h.error = Sink::note;
    h.question = Sink::ask;
    h.context = &sink_;
    lx::userChannel().setHandlers(h);
  }
  // The channel is shared by the whole process and its context points into this fixture, so the
  // handlers must be put back before the sink is destroyed.
  void TearDown() override { lx::userChannel().setHandlers(saved_); }

  Sink sink_;
  MessageHandlers saved_;
};

using namespace std::string_literals;

TEST_F(ErrorMessageTest, PostsTextAndArgumentsAsOneDoubleNulText) {
  EXPECT_EQ(ErrorMessage("%d files", 3).post(), -1);
  EXPECT_EQ(ErrorMessage(9, "a.doc").post(), -1);
  EXPECT_EQ(ErrorMessage(7, "/srv", "denied").post(), -1);
  EXPECT_EQ(ErrorMessage(13).post(), -1);
  // The "$I" marker makes the post return 0; the error texts above, and the one without a marker,
  // return -1.
  EXPECT_EQ(ErrorMessage("$I %d of %d", 1, 2).post(), 0);
  EXPECT_EQ(ErrorMessage("$I plain").post(), 0);
  ASSERT_EQ(sink_.texts.size(), 6u);
  // The s suffix keeps the embedded NULs in the expected strings; a plain literal compared as a C
  // string would end at the first one.
  EXPECT_EQ(sink_.texts[0],
            "3 files\0"s
            "3\0"s
            "\0"s);
  EXPECT_EQ(sink_.texts[1],
            "$E 0009 Unable to access input file \"a.doc\".\0"s
            "a.doc\0"s
            "\0"s);
  EXPECT_EQ(sink_.texts[2],
            "$E 0007 Unable to access directory /srv (denied).\0"s
            "/srv\0"s
            "denied\0"s
            "\0"s);
  EXPECT_EQ(sink_.texts[3],
            "$E 0013 Operation timed out.\0"s
            "\0"s);
  EXPECT_EQ(sink_.texts[4],
            "$I 1 of 2\0"s
            "1\0"s
            "2\0"s
            "\0"s);
  EXPECT_EQ(sink_.texts[5],
            "$I plain\0"s
            "\0"s);
}

TEST_F(ErrorMessageTest, BuildsByChainedCalls) {
  ErrorMessage m(7);
  m.addText("/srv").addText("gone");
  EXPECT_EQ(m.code(), 7);
  EXPECT_STREQ(m.text(), "$E 0007 Unable to access directory /srv (gone).");
  ASSERT_EQ(m.arguments().count(), 2);
  EXPECT_STREQ(m.arguments().at(1), "gone");

  ErrorMessage c(119);
  c.addChar('Q');
  EXPECT_STREQ(c.arguments().at(0), "Q");

  ErrorMessage n(161);
  n.addNumber(25);
  // The text held by the message keeps the newline that ends this pattern.
  EXPECT_STREQ(n.text(), "$Q 0161 Search limit reached (25 files).  Halt search now?\n");
  EXPECT_STREQ(n.arguments().at(0), "25");
}

TEST_F(ErrorMessageTest, EmptyMessageTakesItsPatternFirst) {
  ErrorMessage freeText;
  // The first call supplies the pattern and only the second fills it, although both are addText.
  freeText.addText("Cannot read %s").addText("x.txt");
  EXPECT_EQ(freeText.code(), 0);
  EXPECT_STREQ(freeText.text(), "Cannot read x.txt");
  ASSERT_EQ(freeText.arguments().count(), 1);  // the pattern is no argument
  EXPECT_STREQ(freeText.arguments().at(0), "x.txt");

  ErrorMessage numbered;
  numbered.setCode(117).addText("y.txt");
  EXPECT_EQ(numbered.code(), 117);
  EXPECT_STREQ(numbered.text(), "$I 0117 File \"y.txt\" not found.");
}

TEST_F(ErrorMessageTest, ArgumentsAreNeverReadAsPatterns) {
  // The first argument contains "%s" itself. The second must still go to the pattern's own next
  // placeholder and not into the text just inserted.
  ErrorMessage m(7, "/a%n%s", "%d%x");
  EXPECT_STREQ(m.text(), "$E 0007 Unable to access directory /a%n%s (%d%x).");
  // No placeholder is left, so the number is appended after a space.
  m.addNumber(4);
  EXPECT_STREQ(m.text(), "$E 0007 Unable to access directory /a%n%s (%d%x). 4");
}

TEST_F(ErrorMessageTest, AsksOnTheUserChannel) {
  sink_.answer = 1;
  EXPECT_EQ(ErrorMessage(185, "Main").ask(), 1);
  sink_.answer = 0;
  EXPECT_EQ(ErrorMessage(193).ask(), 0);
  ASSERT_EQ(sink_.texts.size(), 2u);
  EXPECT_EQ(sink_.texts[0],
            "$Q 0185 Delete index \"Main\"?\0"s
            "Main\0"s
            "\0"s);
}

TEST_F(ErrorMessageTest, ReportRecordsIntoTheJobsErrorList) {
  lxhErrorHandler errors(20, 4096);
  // Without posting the result is -1 whatever the message says; the same holds for the unmarked
  // text below.
  EXPECT_EQ(ErrorMessage(9, "a.doc").report(&errors, false), -1);
  EXPECT_TRUE(sink_.texts.empty());  // recorded only
  EXPECT_EQ(ErrorMessage(7, "/srv", "denied").report(&errors, true), -1);
  EXPECT_EQ(ErrorMessage("$I %d done", 4).report(&errors, true), 0);
  EXPECT_EQ(ErrorMessage("no marker").report(&errors, false), -1);
  EXPECT_EQ(ErrorMessage(13).report(nullptr, true), -1);  // posted only
  // Three of the five reports asked for a post; the other two went to the list alone.
  EXPECT_EQ(sink_.texts.size(), 3u);

  ASSERT_EQ(errors.count, 4);
  struct Entry {
    int32_t code;
    const char* text;
    const char* arg1;
    const char* arg2;
  };
  // The expected entries follow the order of recording. An unmarked text is stored with "$E 0000 "
  // in front, while one that has its own "$I" marker stays as written.
  const Entry expected[] = {
      {9, "$E 0009 Unable to access input file \"a.doc\".", "a.doc", ""},
      {7, "$E 0007 Unable to access directory /srv (denied).", "/srv", "denied"},
      {0, "$I 4 done", "4", ""},
      {0, "$E 0000 no marker", "", ""},
  };
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(errors.getCode(i), expected[i].code);
    EXPECT_STREQ(errors.getMessage(i), expected[i].text);
    EXPECT_STREQ(errors.getArg1(i), expected[i].arg1);
    EXPECT_STREQ(errors.getArg2(i), expected[i].arg2);
  }
}

// A notify callback: 5 for the first message recorded, -1 after it.
int32_t notifyFive(lxhErrorHandler* handler) { return handler->count == 1 ? 5 : -1; }

TEST_F(ErrorMessageTest, AskAndRecordGivesTheRecordingsResult) {
  lxhErrorHandler errors(20, 4096);
  sink_.answer = 1;
  EXPECT_EQ(ErrorMessage(185, "Main").askAndRecord(nullptr), 1);
  // The answer 1 is given here too, but with a list present the recording's -1 is returned in its
  // place.
  EXPECT_EQ(ErrorMessage(185, "Main").askAndRecord(&errors), -1);  // no notify callback
  ASSERT_EQ(errors.count, 1);
  // The recorded text ends at the question mark, without the line end some patterns carry.
  EXPECT_STREQ(errors.getMessage(0), "$Q 0185 Delete index \"Main\"?");

  lxhErrorHandler notified(20, 4096);
  notified.pNotifyFn = notifyFive;
  // This is the list's first message, so the callback returns 5 and askAndRecord passes that on.
  EXPECT_EQ(ErrorMessage(193).askAndRecord(&notified), 5);
  EXPECT_EQ(ErrorMessage(4).report(&notified, false), -1);  // report keeps the post's result
  EXPECT_EQ(notified.count, 2);
  // One text for each of the three questions; the report did not post.
  EXPECT_EQ(sink_.texts.size(), 3u);
}

TEST_F(ErrorMessageTest, AFullErrorListOnlyOverflows) {
  // There is room for one message only, so the second is dropped and the overflow mark is set
  // while the first stays in place.
  lxhErrorHandler errors(1, 4096);
  ErrorMessage(4).report(&errors, false);
  EXPECT_EQ(ErrorMessage(3).report(&errors, false), -1);
  EXPECT_EQ(errors.count, 1);
  EXPECT_NE(errors.overflow, 0);
  EXPECT_EQ(errors.getCode(0), 4);
}

}  // namespace
