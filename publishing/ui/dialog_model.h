// A dialog as the program sees it: the state of its controls, keyed by the
// control ids of its template, the handlers a dialog class overrides, and
// the user's actions, which a view (or a test's script) performs on it.
// A model lives on the user-interface thread; a worker reaches it only
// through PostMessage.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class UiBackend;

// Buttons every dialog knows.
constexpr int32_t kIdOk = 1;
constexpr int32_t kIdCancel = 2;
// The first message number a dialog may give its own messages.
constexpr uint32_t kWmUser = 0x400;

// A control's place in its dialog's client area.
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ControlState {
  std::u16string text;   // edit, label or button text
  bool checked = false;  // check box or radio button
  bool enabled = true;
  bool visible = true;
  std::vector<std::u16string> items;  // entries of a list
  int32_t selection = -1;             // selected entry, -1 for none
  int32_t low = 0;                    // progress bar range and position
  int32_t high = 100;
  int32_t position = 0;
};

// A picture a control draws itself: width x height pixels, RGB rows from the
// top, 3 bytes a pixel, drawn at its own size with its top-left corner at
// place's (in the control's coordinates).
struct DrawnPicture {
  int32_t width = 0;
  int32_t height = 0;
  const uint8_t* rgb = nullptr;  // the model's; valid until the control changes
  Rect place;
};

// Told of every change the program makes to a model, so that widgets follow.
class DialogView {
 public:
  virtual ~DialogView() = default;
  virtual void controlChanged(int32_t id) = 0;
  virtual void captionChanged() = 0;
  virtual void focusChanged(int32_t id) = 0;
};

class DialogModel {
 public:
  explicit DialogModel(int32_t templateId);
  virtual ~DialogModel();
  DialogModel(const DialogModel&) = delete;
  DialogModel& operator=(const DialogModel&) = delete;

  int32_t templateId() const { return templateId_; }

  // The controls. A control nobody has touched has the default state.
  const ControlState& control(int32_t id) const;
  std::u16string text(int32_t id) const { return control(id).text; }
  void setText(int32_t id, const std::u16string& text);
  bool checked(int32_t id) const { return control(id).checked; }
  void setChecked(int32_t id, bool on);
  // Checks id and clears the other members of its radio group.
  void checkRadio(int32_t id);
  bool enabled(int32_t id) const { return control(id).enabled; }
  void enable(int32_t id, bool on);
  bool visible(int32_t id) const { return control(id).visible; }
  void show(int32_t id, bool on);
  void setItems(int32_t id, std::vector<std::u16string> items);
  int32_t selection(int32_t id) const { return control(id).selection; }
  void setSelection(int32_t id, int32_t index);
  void setRange(int32_t id, int32_t low, int32_t high);
  void setPosition(int32_t id, int32_t position);

  // Radio buttons of which one at a time is checked.
  void addRadioGroup(std::vector<int32_t> ids);

  std::u16string caption() const { return caption_; }
  void setCaption(const std::u16string& caption);
  int32_t focus() const { return focus_; }
  void setFocus(int32_t id);

  // Ends the dialog with result once the handler that calls it returns.
  void EndDialog(int32_t result);
  bool ended() const { return ended_; }
  int32_t result() const { return result_; }

  // Handlers.
  virtual void OnInitDialog() {}
  // A button, check box or radio button was used: IDOK goes to OnOK,
  // IDCANCEL to OnCancel.
  virtual void OnCommand(int32_t id);
  // The user changed an edit's text or a list's selection.
  virtual void OnChange(int32_t) {}
  virtual void OnSetFocus(int32_t) {}
  virtual void OnKillFocus(int32_t) {}
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // A message posted with PostMessage.
  virtual void OnMessage(uint32_t, uint64_t, int64_t) {}
  // The user asked for help (the help key); true when the dialog showed it.
  virtual bool OnHelpInfo() { return false; }
  // A picture control that draws a picture of its own answers it here;
  // false: the control shows the picture file its text names.
  virtual bool DrawnPictureOf(int32_t, DrawnPicture*) const { return false; }

  // What the user does. Each moves the focus to the control first, as a
  // click or a keystroke does.
  void userTypes(int32_t id, const std::u16string& text);
  void userClicks(int32_t id);
  // A check box or radio button set to on; a radio clears its group.
  void userChecks(int32_t id, bool on);
  void userSelects(int32_t id, int32_t index);
  // The focus moves to id: OnKillFocus of the control that had it, then
  // OnSetFocus of id.
  void userFocuses(int32_t id);
  // The help key; true when the dialog showed help.
  bool userAsksHelp() { return !ended_ && OnHelpInfo(); }

  // Any thread: OnMessage runs later on the user-interface thread, unless
  // the model has gone by then. Only while the model runs.
  void PostMessage(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0);

  // The backend running the model (null when it does not run).
  UiBackend* backend() const { return backend_; }
  void setView(DialogView* view) { view_ = view; }

 private:
  friend class UiBackend;
  void attach(UiBackend* backend) { backend_ = backend; }
  ControlState& state(int32_t id) { return controls_[id]; }
  void changed(int32_t id);

  const int32_t templateId_;
  std::map<int32_t, ControlState> controls_;  // by control id
  std::vector<std::vector<int32_t>> radioGroups_;
  std::u16string caption_;
  int32_t focus_ = 0;  // control with the focus, 0 for none
  bool ended_ = false;
  int32_t result_ = 0;
  UiBackend* backend_ = nullptr;  // set while the model runs
  DialogView* view_ = nullptr;    // borrowed, may be null
  std::shared_ptr<char> alive_;   // posted messages hold it weakly
};

}  // namespace ui
