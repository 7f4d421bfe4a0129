/*
 * Checks that each WaitCursor reports its beginning and end on the thread it lives on, and that
 * setWaitCursorSink hands back the sink it replaces.
 */
#include "publishing/ui/wait_cursor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records what the sink is told, with the thread it is told on.
struct Recorder {
  // Calls come from the worker thread as well as from the test's own.
  std::mutex lock;
  std::vector<std::pair<bool, std::thread::id>> calls;
  ui::WaitCursorSink sink() {
    return [this](bool busy) {
      std::lock_guard<std::mutex> guard(lock);
      calls.emplace_back(busy, std::this_thread::get_id());
    };
  }
};

TEST(WaitCursor, EachStepTellsTheSinkOnItsOwnThreadAtItsBeginningAndEnd) {
  Recorder recorder;
  ui::WaitCursorSink before = ui::setWaitCursorSink(recorder.sink());
  const std::thread::id here = std::this_thread::get_id();
  std::thread::id worker;
  {
    const ui::WaitCursor outer;
    {
      const ui::WaitCursor inner;
    }
    std::thread step([&worker] {
      worker = std::this_thread::get_id();
      const ui::WaitCursor wait;
    });
    // Joining before outer ends fixes the order: the worker's two calls fall between the end of
    // inner and the end of outer.
    step.join();
  }
  const std::vector<std::pair<bool, std::thread::id>> expected = {
      {true, here}, {true, here}, {false, here}, {true, worker}, {false, worker}, {false, here}};
  EXPECT_EQ(recorder.calls, expected);

  // The sink put back answers the one it replaces; without one nothing is told.
  ui::WaitCursorSink mine = ui::setWaitCursorSink(std::move(before));
  // This is the recorder's own sink, so calling it by hand adds a seventh call to the six
  // expected.
  ASSERT_TRUE(mine);
  mine(true);
  EXPECT_EQ(recorder.calls.size(), expected.size() + 1);
  ui::WaitCursorSink none = ui::setWaitCursorSink(nullptr);
  { const ui::WaitCursor unseen; }
  EXPECT_EQ(recorder.calls.size(), expected.size() + 1);
  // The sink found at the start goes back, as the recorder dies with this test.
  ui::setWaitCursorSink(std::move(none));
}

}  // namespace
