// Collects every text posted or asked on both engine message channels for
// the life of the object, answering questions "no" (or the answer given),
// and restores the handlers afterwards.
#pragma once

#include <string>
#include <vector>

#include "OBJECTS/message_channel.h"

namespace lxtest {

class CapturedMessages {
 public:
  explicit CapturedMessages(int32_t answer = 0) : answer_(answer) {
    lx::userChannel().getHandlers(savedUser_);
    lx::internalChannel().getHandlers(savedInternal_);
    MessageHandlers h;
    h.info = &CapturedMessages::onText;
    h.error = &CapturedMessages::onText;
    h.debug = &CapturedMessages::onText;
    h.question = &CapturedMessages::onQuestion;
    h.yesToAll = &CapturedMessages::onQuestion;
    h.context = this;
    lx::userChannel().setHandlers(h);
    lx::internalChannel().setHandlers(h);
  }
  ~CapturedMessages() {
    lx::userChannel().setHandlers(savedUser_);
    lx::internalChannel().setHandlers(savedInternal_);
  }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const std::vector<std::string>& texts() const { return texts_; }
  // True when some text holds the fragment.
  bool contains(const std::string& fragment) const {
    for (const auto& t : texts_)
      if (t.find(fragment) != std::string::npos) return true;
    return false;
  }
  void clear() { texts_.clear(); }

 private:
  static void onText(void* context, const char* text) {
    static_cast<CapturedMessages*>(context)->texts_.emplace_back(text ? text : "");
  }
  static int32_t onQuestion(void* context, const char* text) {
    onText(context, text);
    return static_cast<CapturedMessages*>(context)->answer_;
  }

  MessageHandlers savedUser_;
  MessageHandlers savedInternal_;
  std::vector<std::string> texts_;  // every message text, in order
  int32_t answer_;                  // to every question
};

}  // namespace lxtest
