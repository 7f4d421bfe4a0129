/*
 * Checks routing, results, formatting, holds and logging by installing a Recorder as a channel's
 * handlers and comparing the calls it noted. Most tests build a channel of their own; those that
 * change the two process-wide channels rely on the fixture to put the handlers back. A Recorder is
 * passed to its handlers through the context pointer, so it must live as long as a channel may
 * call it.
 */
#include "OBJECTS/message_channel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "API/lxh_api.h"
#include "OBJECTS/debug_log.h"
#include "OBJECTS/default_handlers.h"
#include "OBJECTS/dstring.h"
#include "OBJECTS/path_name.h"
#include "OBJECTS/resource_string_table.h"
#include "support/temp_dir.h"

namespace {

// What one handler call received.
struct Call {
  std::string handler;            // "beep", "info", "error", "question", "debug"
  std::string text;               // the message up to its first NUL
  std::vector<std::string> args;  // the texts after it, up to the double NUL
  void* context;
};

// Handlers that note every call into the Recorder passed as context.
struct Recorder {
  std::vector<Call> calls;
  // Differs from the default handler's 1 and from the fixed results 0 and -1, so a 7 coming back
  // can only be the recorder's answer.
  int32_t answer = 7;

  // Text is null for a beep, which is then noted with an empty text and no arguments.
  static void note(void* context, const char* handler, const char* text) {
    Call call{handler, text ? text : "", {}, context};
    if (text) {
      // Starts just after the message's NUL and takes one text per step until it meets an empty
      // one: "$E x\0a\0\0" gives the single argument "a". It relies on the double NUL; without it
      // the walk would run past the end of the text.
      for (const char* p = text + std::strlen(text) + 1; *p; p += std::strlen(p) + 1) call.args.push_back(p);
    }
    static_cast<Recorder*>(context)->calls.push_back(call);
  }
  static void beep(void* c) { note(c, "beep", nullptr); }
  static void info(void* c, const char* t) { note(c, "info", t); }
  static void error(void* c, const char* t) { note(c, "error", t); }
  static void debug(void* c, const char* t) { note(c, "debug", t); }
  static int32_t question(void* c, const char* t) {
    note(c, "question", t);
    return static_cast<Recorder*>(c)->answer;
  }

  // Leaves readLine null, which GetHandlersGivesBackWhatWasSet depends on. The context is this
  // object's address, so the Recorder must not be moved or copied after the handlers are
  // installed.
  MessageHandlers handlers() {
    MessageHandlers h;
    h.beep = beep;
    h.info = info;
    h.error = error;
    h.question = question;
    h.yesToAll = question;
    h.debug = debug;
    h.context = this;
    return h;
  }
};

// Saves the handlers of both process-wide channels and restores them.
class ChannelTest : public ::testing::Test {
 protected:
  // The two channels outlive each test, and handlers left behind would point at a Recorder that is
  // gone.
  void SetUp() override {
    lx::userChannel().getHandlers(savedUser_);
    lx::internalChannel().getHandlers(savedInternal_);
  }
  void TearDown() override {
    lx::userChannel().setHandlers(savedUser_);
    // The beep flag is not part of MessageHandlers, so it is put back separately, to the 0 a
    // channel starts with.
    lx::userChannel().setBeepEnabled(0);
    lx::internalChannel().setHandlers(savedInternal_);
    lx::internalChannel().setBeepEnabled(0);
  }

  MessageHandlers savedUser_;
  MessageHandlers savedInternal_;
};

// The results come from the kind of text alone, except for "$Q", where the default handler's yes
// gives 1. "$Z" and the empty text take the error path.
TEST_F(ChannelTest, DefaultHandlersAnswerByKind) {
  MessageChannel channel(&lx::engineStringTable());
  struct Case {
    const char* text;
    int32_t result;
  };
  const Case cases[] = {
      {"$Q Continue?", 1}, {"$I done", 0},   {"$E x", -1},   {"plain", -1},
      {"$D trace", -1},    {"$F fatal", -1}, {"$Z odd", -1}, {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(channel.post(c.text), c.result) << c.text;
  EXPECT_EQ(channel.ask("$Q Really?"), 1);
}

TEST_F(ChannelTest, StartsWithTheSharedDefaultHandlers) {
  for (MessageChannel* channel : {&lx::userChannel(), &lx::internalChannel()}) {
    MessageHandlers h;
    channel->getHandlers(h);
    // The name doNothing serves two handler types, so the cast says which function's address is
    // meant.
    EXPECT_EQ(h.beep, static_cast<MessageBeepHandler>(&doNothing));
    EXPECT_EQ(h.info, static_cast<MessageTextHandler>(&doNothing));
    EXPECT_EQ(h.error, static_cast<MessageTextHandler>(&doNothing));
    EXPECT_EQ(h.debug, static_cast<MessageTextHandler>(&doNothing));
    EXPECT_EQ(h.question, &returnTrue);
    EXPECT_EQ(h.yesToAll, &returnTrue);
    // The default reader is local to the channel's source file and cannot be named here, so only
    // its presence is checked.
    EXPECT_NE(h.readLine, nullptr);
    EXPECT_EQ(h.context, nullptr);
  }
  EXPECT_NE(&lx::userChannel(), &lx::internalChannel());
}

// The lone "$" is the edge case: its second char is the NUL, which matches no kind, so it goes to
// the error handler.
TEST_F(ChannelTest, RoutesByMarkerWithContextAndDoubleNul) {
  MessageChannel channel(nullptr);
  Recorder rec;
  channel.setHandlers(rec.handlers());
  struct Case {
    const char* text;
    const char* handler;
    int32_t result;
  };
  const Case cases[] = {
      {"$E broken", "error", -1}, {"$F fatal", "error", -1},  {"$I fine", "info", 0}, {"$Q sure?", "question", 7},
      {"$D trace", "debug", -1},  {"no marker", "error", -1}, {"$", "error", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // One recorder serves all cases, so it is emptied to make calls[0] the call of the current
    // case.
    rec.calls.clear();
    EXPECT_EQ(channel.post(c.text), c.result);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].handler, c.handler);
    EXPECT_EQ(rec.calls[0].text, c.text);
    // An empty list shows that the second NUL directly follows the message.
    EXPECT_TRUE(rec.calls[0].args.empty());
    EXPECT_EQ(rec.calls[0].context, &rec);
  }
}

TEST_F(ChannelTest, GetHandlersGivesBackWhatWasSet) {
  MessageChannel channel(nullptr);
  Recorder rec;
  MessageHandlers set = rec.handlers();
  channel.setHandlers(set);
  MessageHandlers got;
  channel.getHandlers(got);
  EXPECT_EQ(got.beep, set.beep);
  EXPECT_EQ(got.info, set.info);
  EXPECT_EQ(got.error, set.error);
  EXPECT_EQ(got.question, set.question);
  EXPECT_EQ(got.yesToAll, set.yesToAll);
  EXPECT_EQ(got.debug, set.debug);
  // The channel began with the console reader, so null here proves that setHandlers overwrites
  // with null too.
  EXPECT_EQ(got.readLine, nullptr);
  EXPECT_EQ(got.context, &rec);
}

TEST_F(ChannelTest, MissingHandlersAreSkipped) {
  MessageChannel channel(nullptr);
  channel.setHandlers(MessageHandlers{});
  EXPECT_EQ(channel.post("$E x"), -1);
  EXPECT_EQ(channel.post("$I x"), 0);
  EXPECT_EQ(channel.post("$Q x"), -1);  // a question nobody answers
  // The same text as above gives 0 when asked and -1 when posted.
  EXPECT_EQ(channel.ask("$Q x"), 0);
  channel.beep();
  // A null text is treated as an empty one, which has no marker and so counts as an error.
  EXPECT_EQ(channel.dispatch(nullptr), -1);
}

// A hold keeps what its own thread posts and asks, on either channel, from
// the handlers; other threads are not held. The texts kept, passed on by
// dispatch and askRaw, reach the handlers as they would have.
TEST_F(ChannelTest, AThreadsHoldKeepsItsMessagesFromTheHandlers) {
  struct Kept : lx::MessageHold {
    struct Item {
      MessageChannel* channel;
      std::string text;  // with its NULs
      bool question;
    };
    std::vector<Item> items;
    void keep(MessageChannel& channel, const char* text, bool question) override {
      const char* p = text + std::strlen(text) + 1;
      while (*p) p += std::strlen(p) + 1;
      items.push_back({&channel, std::string(text, static_cast<size_t>(p - text) + 1), question});
    }
  } kept;
  Recorder rec;
  lx::userChannel().setHandlers(rec.handlers());
  lx::internalChannel().setHandlers(rec.handlers());
  std::vector<int32_t> answers;
  // The hold is set inside the new thread because it applies to the calling thread only.
  std::thread other([&] {
    EXPECT_EQ(lx::setThreadMessageHold(&kept), nullptr);
    // Beeps are switched on to show that a held message makes none; they go off again at the end
    // of the thread, or the later replay would record them as well.
    lx::userChannel().setBeepEnabled(1);
    answers.push_back(lx::userChannel().post("$I one"));
    answers.push_back(lx::internalChannel().postWithText("$E two %s", "arg"));
    answers.push_back(lx::userChannel().post("$Q three?"));
    answers.push_back(lx::internalChannel().ask("four?"));
    EXPECT_EQ(lx::setThreadMessageHold(nullptr), &kept);
    lx::userChannel().setBeepEnabled(0);
  });
  // The join must come before answers and kept.items are read, since nothing else orders the two
  // threads' access to them.
  other.join();
  EXPECT_EQ(lx::internalChannel().post("$I not held"), 0);  // this thread has no hold
  // In order: info 0, error -1, a posted question -1 and an asked question 0, the same as with
  // null handlers.
  const std::vector<int32_t> handlerless = {0, -1, -1, 0};
  EXPECT_EQ(answers, handlerless);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "$I not held");

  ASSERT_EQ(kept.items.size(), 4u);
  EXPECT_EQ(kept.items[0].channel, &lx::userChannel());
  EXPECT_EQ(kept.items[1].channel, &lx::internalChannel());
  // The length is given because a plain literal would end at its first NUL: 10 chars of message
  // and two NULs make 12.
  EXPECT_EQ(kept.items[1].text, std::string("$E two arg\0\0", 12));
  // A "$Q" text that was posted came through dispatch, so it is not flagged; only the one sent
  // with ask is.
  EXPECT_FALSE(kept.items[2].question);
  EXPECT_TRUE(kept.items[3].question);
  rec.calls.clear();
  for (const auto& item : kept.items) {
    // The flag decides the way back. "four?" has no marker, so dispatch would send it to the error
    // handler and its answer would be lost.
    if (item.question)
      EXPECT_EQ(item.channel->askRaw(item.text.data()), 7);
    else
      item.channel->dispatch(item.text.data());
  }
  std::vector<std::string> handlers, texts;
  for (const Call& c : rec.calls) {
    handlers.push_back(c.handler);
    texts.push_back(c.text);
  }
  EXPECT_EQ(handlers, (std::vector<std::string>{"info", "error", "question", "question"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"$I one", "$E two arg", "$Q three?", "four?"}));
}

TEST_F(ChannelTest, BeepsBeforeEveryPostAndQuestionWhenEnabled) {
  MessageChannel channel(nullptr);
  Recorder rec;
  channel.setHandlers(rec.handlers());
  channel.post("$I one");
  // Beeping is off at first, so the first post makes one call; the next post and the question make
  // two each, giving the 5 below.
  EXPECT_EQ(rec.calls.size(), 1u);
  channel.setBeepEnabled(1);
  channel.post("$I two");
  channel.ask("three?");
  ASSERT_EQ(rec.calls.size(), 5u);
  EXPECT_EQ(rec.calls[1].handler, "beep");
  EXPECT_EQ(rec.calls[2].text, "$I two");
  EXPECT_EQ(rec.calls[3].handler, "beep");
  EXPECT_EQ(rec.calls[4].handler, "question");
}

TEST_F(ChannelTest, PostKeepsALongTextButItsLastChar) {
  MessageChannel channel(nullptr);
  Recorder rec;
  channel.setHandlers(rec.handlers());
  // The sizes stand on both sides of the limit: 510 is kept whole, 511 becomes 510 and 600 becomes
  // 599. Only one char goes, however long the text is.
  for (size_t size : {510u, 511u, 600u}) {
    // The marker and its blank take 3 of the size chars.
    std::string text = "$I " + std::string(size - 3, 'x');
    rec.calls.clear();
    channel.post(text.c_str());
    ASSERT_EQ(rec.calls.size(), 1u);
    size_t kept = size >= 511 ? size - 1 : size;
    EXPECT_EQ(rec.calls[0].text, text.substr(0, kept)) << size;
  }
}

TEST_F(ChannelTest, MessageTextAndFormatNumbered) {
  MessageChannel channel(&lx::engineStringTable());
  EXPECT_STREQ(channel.messageText(251), "Index");
  EXPECT_STREQ(channel.messageText(12), "Missing string");
  EXPECT_STREQ(channel.messageText(-3), "Message text not found");
  // With no table the fallback is a string literal, so the pointer stays good although the channel
  // is a temporary.
  EXPECT_STREQ(MessageChannel(nullptr).messageText(1), "Message text not found");

  struct Case {
    int32_t number;
    const char* expected;
  };
  // Covers texts with a marker, where the number follows it, and texts without, where the number
  // comes first. 12 is padded to four digits, while 12345 is wider than that and is printed in
  // full.
  const Case cases[] = {
      {1, "$E 0001 Unable to access index in directory %s."},
      {251, "0251 Index"},
      {193, "$Q 0193 Continue?"},
      {4097, "4097 View File"},
      {12, "0012 Missing string"},
      {12345, "12345 Message text not found"},
  };
  for (const Case& c : cases) {
    XString out;
    // Old contents show that formatNumbered replaces what is in out and does not add to it.
    out.appendText("old");
    channel.formatNumbered(out, c.number);
    EXPECT_STREQ(out.text(), c.expected) << c.number;
  }
}

// The results follow the marker stored with each message: 4 is an error (-1), 161 a question (7)
// and 117 an information (0). Nothing in the call itself says which kind it is.
TEST_F(ChannelTest, NumberedMessagesWithArguments) {
  MessageChannel channel(&lx::engineStringTable());
  Recorder rec;
  channel.setHandlers(rec.handlers());

  EXPECT_EQ(channel.postNumbered(4), -1);
  EXPECT_EQ(channel.postNumbered(1, "/data/ix"), -1);
  EXPECT_EQ(channel.postNumbered(7, "/srv", "access denied"), -1);
  EXPECT_EQ(channel.postNumbered(161, 500), 7);
  XString drive("/mnt");
  // Mixes argument types: the XString is filled in through its text(), the two integers as
  // numbers, in the order of the placeholders.
  EXPECT_EQ(channel.postNumbered(2, drive, 1200, 80), 7);
  EXPECT_EQ(channel.postNumberedWithText(117, "a.txt"), 0);
  // The percent signs inside the argument must come out unchanged, which shows that filled-in text
  // is not read again as a pattern.
  EXPECT_EQ(channel.postNumberedWithText(9, "a%n%s.txt"), -1);
  EXPECT_EQ(channel.askNumbered(193), 7);

  // Must hold before the loop below, which indexes expected by the number of calls recorded.
  ASSERT_EQ(rec.calls.size(), 8u);
  const char* expected[] = {
      "$E 0004 No files to index.",
      "$E 0001 Unable to access index in directory /data/ix.",
      "$E 0007 Unable to access directory /srv (access denied).",
      "$Q 0161 Search limit reached (500 files).  Halt search now?\n",
      "$Q 0002 There may not be enough space on drive /mnt.\n\n Space needed: 1200k "
      "(estimated)\nSpace available: 80k\n\nContinue anyway?",
      "$I 0117 File \"a.txt\" not found.",
      "$E 0009 Unable to access input file \"a%n%s.txt\".",
      "$Q 0193 Continue?",
  };
  for (size_t i = 0; i < rec.calls.size(); ++i) EXPECT_EQ(rec.calls[i].text, expected[i]) << i;
  EXPECT_EQ(rec.calls[1].handler, "error");
  EXPECT_EQ(rec.calls[5].handler, "info");
  EXPECT_EQ(rec.calls[7].handler, "question");
}

TEST_F(ChannelTest, NumberedArgumentsFromEngineStrings) {
  MessageChannel channel(&lx::engineStringTable());
  Recorder rec;
  channel.setHandlers(rec.handlers());
  DString dir("/var/ix");
  PathName file("/var/ix/a.doc");
  // Neither type is a plain char pointer; the template takes them because each has a text()
  // member.
  channel.postNumbered(7, dir, file);
  channel.postNumbered(119, 'D');  // a char fills a number placeholder, or follows
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].text, "$E 0007 Unable to access directory /var/ix (/var/ix/a.doc).");
  // The 'D' appears as a letter because the template tests for char before integers; as an integer
  // it would be filled in as a number. The "%c" is left alone and the letter is added after a
  // blank.
  EXPECT_EQ(rec.calls[1].text, "$E 0119 Invalid disk drive %c D");
}

TEST_F(ChannelTest, PatternsWithValues) {
  // These calls bring their own pattern, so no string table is needed.
  MessageChannel channel(nullptr);
  Recorder rec;
  channel.setHandlers(rec.handlers());
  EXPECT_EQ(channel.postWithText("$I Reading %s", "x.doc"), 0);
  EXPECT_EQ(channel.postWithNumber("$E %d errors", 3), -1);
  EXPECT_EQ(channel.postWithNumbers("$Q %d of %d done?", 3, 4), 7);
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[0].text, "$I Reading x.doc");
  EXPECT_EQ(rec.calls[1].text, "$E 3 errors");
  EXPECT_EQ(rec.calls[2].text, "$Q 3 of 4 done?");
}

TEST_F(ChannelTest, AssertTrueAsksAndReturnsMinusOne) {
  MessageChannel channel(nullptr);
  Recorder rec;
  channel.setHandlers(rec.handlers());
  EXPECT_EQ(channel.assertTrue(true, "vlr_file.cc", 12, "n > 0"), 0);
  EXPECT_TRUE(rec.calls.empty());
  // Both answers must give -1: a yes neither changes the result nor ends the process, or the test
  // would stop here.
  for (int32_t answer : {0, 1}) {
    rec.answer = answer;
    rec.calls.clear();
    EXPECT_EQ(channel.assertTrue(false, "vlr_file.cc", 12, "n > 0"), -1);
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].handler, "question");
    EXPECT_EQ(rec.calls[0].text, "ERROR -- ASSERTION FAILED in vlr_file.cc line 12: \"n > 0\".  Terminate?");
  }
  rec.calls.clear();
  rec.answer = 0;
  // Here the result is the question's answer, so 0 means no, not success as it does for
  // assertTrue.
  EXPECT_EQ(channel.askTerminate("disk gone"), 0);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].text, "Error: disk gone.  Terminate program?");
}

TEST_F(ChannelTest, CheckAssertionAndReportErrorUseTheInternalChannel) {
  Recorder user;
  Recorder internal;
  lx::userChannel().setHandlers(user.handlers());
  lx::internalChannel().setHandlers(internal.handlers());
  internal.answer = 0;

  EXPECT_EQ(checkAssertion(true, "key_file.cc", 99, "page != 0"), 0);
  EXPECT_EQ(checkAssertion(false, "key_file.cc", 99, "page != 0"), -1);
  EXPECT_EQ(reportErrorAndLog("ERROR heap overflow"), -1);

  EXPECT_TRUE(user.calls.empty());
  // The assertion that held made no call, which leaves the failed one and the reported error.
  ASSERT_EQ(internal.calls.size(), 2u);
  EXPECT_EQ(internal.calls[0].handler, "question");
  EXPECT_EQ(internal.calls[0].text, "ERROR -- ASSERTION FAILED in key_file.cc line 99: \"page != 0\".  Terminate?");
  // The text has no marker, so it is routed as an error and the report returns -1.
  EXPECT_EQ(internal.calls[1].handler, "error");
  EXPECT_EQ(internal.calls[1].text, "ERROR heap overflow");
}

TEST_F(ChannelTest, PostsAndQuestionsGoToTheDebugLog) {
  lxtest::TempDir dir;
  std::string path = dir.file("messages.log");
  lxhsDebugLogEx(path.c_str(), 0);
  // A local channel is enough for the first two entries, since the debug log is shared by all
  // channels.
  MessageChannel channel(nullptr);
  Recorder rec;
  channel.setHandlers(rec.handlers());
  channel.post("$E disk full");
  rec.answer = 0;
  channel.ask("$Q Go on?");
  rec.answer = 1;
  checkAssertion(false, "a.cc", 3, "ok");
  lxhsDebugLogEx("", 0);

  std::string log = lxtest::readFile(path);
  EXPECT_NE(log.find("Message: $E disk full\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Question: $Q Go on?\nAnswer:  No\n"), std::string::npos) << log;
  const char* assertion = "ERROR -- ASSERTION FAILED in a.cc line 3: \"ok\".  Terminate?";
  EXPECT_NE(log.find(std::string(assertion) + "\n"), std::string::npos) << log;
  // The assertion is asked on the internal channel, where rec is not installed, so the "Yes" comes
  // from that channel's default question handler.
  EXPECT_NE(log.find("Question: " + std::string(assertion) + "\nAnswer:  Yes"), std::string::npos);
}

// The reader uses the C stream stdin, so the test puts a file under descriptor 0 for the time of
// the call and then restores the saved one.
TEST_F(ChannelTest, DefaultReadLineUsesStandardInput) {
  lxtest::TempDir dir;
  std::string path = dir.write("input.txt", "answer line\nsecond\n");

  int saved = dup(0);
  int in = open(path.c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  dup2(in, 0);
  close(in);
  // An end-of-file mark left from an earlier read could make fgets fail without looking at the new
  // input.
  std::clearerr(stdin);

  MessageHandlers h = MessageChannel::defaultHandlers();
  // Room for the 6 letters of "answer" and the NUL, which is shorter than the first line and so
  // makes the reader cut it.
  char buffer[7];
  // Filled with a nonzero char so that the terminator found below must have been written by the
  // reader.
  std::memset(buffer, 'z', sizeof buffer);
  testing::internal::CaptureStdout();
  h.readLine(nullptr, "Name?", "(blank to stop)", buffer, sizeof buffer);
  std::string shown = testing::internal::GetCapturedStdout();

  dup2(saved, 0);
  close(saved);
  std::clearerr(stdin);

  EXPECT_EQ(shown, "Name?\n(blank to stop)\n");
  EXPECT_STREQ(buffer, "answer");  // at most size - 1 chars
}

}  // namespace
