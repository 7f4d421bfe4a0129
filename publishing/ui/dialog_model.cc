/*
 * Holds the state of a dialog's controls and passes changes between program, user and view. A
 * setter stores the new state and then tells the view, if one is set. The user's actions on a
 * control are dropped when the dialog has ended or the control is disabled; otherwise they move
 * the focus, update the state and call a handler. EndDialog only records the result.
 */
#include "publishing/ui/dialog_model.h"

#include <algorithm>
#include <utility>

#include "publishing/ui/ui_backend.h"

namespace ui {

DialogModel::DialogModel(int32_t templateId) : templateId_(templateId), alive_(std::make_shared<char>(0)) {}

DialogModel::~DialogModel() = default;

const ControlState& DialogModel::control(int32_t id) const {
  // One shared default for unknown ids, so reading a control does not add an entry to the map.
  static const ControlState kUntouched;
  auto it = controls_.find(id);
  return it == controls_.end() ? kUntouched : it->second;
}

void DialogModel::changed(int32_t id) {
  if (view_) view_->controlChanged(id);
}

void DialogModel::setText(int32_t id, const std::u16string& text) {
  state(id).text = text;
  changed(id);
}

void DialogModel::setChecked(int32_t id, bool on) {
  state(id).checked = on;
  changed(id);
}

void DialogModel::checkRadio(int32_t id) {
  // An id that is in no group, such as a plain check box, passes through here and is just checked.
  for (const std::vector<int32_t>& group : radioGroups_) {
    if (std::find(group.begin(), group.end(), id) == group.end()) continue;
    for (int32_t other : group)
      if (other != id && checked(other)) setChecked(other, false);
  }
  // Checked after the others are cleared, so the view is not told of two checked members at once.
  setChecked(id, true);
}

void DialogModel::enable(int32_t id, bool on) {
  state(id).enabled = on;
  changed(id);
}

void DialogModel::show(int32_t id, bool on) {
  state(id).visible = on;
  changed(id);
}

void DialogModel::setItems(int32_t id, std::vector<std::u16string> items) {
  ControlState& s = state(id);
  s.items = std::move(items);
  // With entry 2 selected, a new list of two entries leaves no selection; an index that still fits
  // is kept, even if its text differs.
  if (s.selection >= static_cast<int32_t>(s.items.size())) s.selection = -1;
  changed(id);
}

void DialogModel::setSelection(int32_t id, int32_t index) {
  ControlState& s = state(id);
  s.selection = index >= 0 && index < static_cast<int32_t>(s.items.size()) ? index : -1;
  changed(id);
}

void DialogModel::setRange(int32_t id, int32_t low, int32_t high) {
  ControlState& s = state(id);
  s.low = low;
  s.high = high;
  changed(id);
}

void DialogModel::setPosition(int32_t id, int32_t position) {
  state(id).position = position;
  changed(id);
}

void DialogModel::addRadioGroup(std::vector<int32_t> ids) { radioGroups_.push_back(std::move(ids)); }

void DialogModel::setCaption(const std::u16string& caption) {
  caption_ = caption;
  if (view_) view_->captionChanged();
}

void DialogModel::setFocus(int32_t id) {
  focus_ = id;
  if (view_) view_->focusChanged(id);
}

void DialogModel::EndDialog(int32_t result) {
  // The first result stands; later calls change nothing.
  if (ended_) return;
  ended_ = true;
  result_ = result;
}

void DialogModel::OnCommand(int32_t id) {
  if (id == kIdOk)
    OnOK();
  else if (id == kIdCancel)
    OnCancel();
}

void DialogModel::userFocuses(int32_t id) {
  if (focus_ == id) return;
  int32_t old = focus_;
  // Set before the handlers run, so both already see the new focus.
  focus_ = id;
  if (old != 0) OnKillFocus(old);
  OnSetFocus(id);
}

void DialogModel::userTypes(int32_t id, const std::u16string& text) {
  if (ended_ || !enabled(id)) return;
  userFocuses(id);
  // Stored directly, without telling the view, unlike the program's own setText.
  state(id).text = text;
  OnChange(id);
}

void DialogModel::userClicks(int32_t id) {
  if (ended_ || !enabled(id)) return;
  userFocuses(id);
  OnCommand(id);
}

void DialogModel::userChecks(int32_t id, bool on) {
  if (ended_ || !enabled(id)) return;
  userFocuses(id);
  if (on)
    checkRadio(id);
  else
    setChecked(id, false);
  OnCommand(id);
}

void DialogModel::userSelects(int32_t id, int32_t index) {
  if (ended_ || !enabled(id)) return;
  userFocuses(id);
  setSelection(id, index);
  OnChange(id);
}

void DialogModel::PostMessage(uint32_t message, uint64_t wParam, int64_t lParam) {
  UiBackend* backend = backend_;
  if (!backend) return;
  // The queued call may outlive the model. The token expires with it, and it is tested before
  // ended_ because that member must not be read once the model is gone.
  std::weak_ptr<char> alive = alive_;
  backend->post([this, alive, message, wParam, lParam] {
    if (alive.lock() && !ended_) OnMessage(message, wParam, lParam);
  });
}

}  // namespace ui
