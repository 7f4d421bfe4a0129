// Records every message box shown for the life of the object, answering each
// with a chosen button, and puts the previous sink back afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"

namespace lxtest {

class CapturedBoxes {
 public:
  struct Box {
    std::string text;
    std::string caption;
    uint32_t style;
  };

  explicit CapturedBoxes(int32_t answer = lx::IDOK) {
    previous_ =
        lx::setMessageBoxSink([this, answer](const std::string& text, const std::string& caption, uint32_t style) {
          boxes_.push_back(Box{text, caption, style});
          return answer;
        });
  }
  ~CapturedBoxes() { lx::setMessageBoxSink(previous_); }
  CapturedBoxes(const CapturedBoxes&) = delete;
  CapturedBoxes& operator=(const CapturedBoxes&) = delete;

  const std::vector<Box>& boxes() const { return boxes_; }

 private:
  lx::MessageBoxSink previous_;
  std::vector<Box> boxes_;  // in the order shown
};

}  // namespace lxtest
