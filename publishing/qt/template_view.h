// Qt widgets for a running dialog model, built from its template: one
// widget per control, the user's actions handed to the model, and the
// model's changes shown. A property sheet shows its pages as tabs.
#pragma once

#include <QDialog>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "publishing/ui/dialog_model.h"
#include "publishing/ui/dialog_template.h"

class QTabWidget;

namespace ui {

class TemplateWidget : public QWidget, public DialogView {
 public:
  TemplateWidget(DialogModel& model, const DialogTemplate& dialog, QWidget* parent);
  ~TemplateWidget() override;

  // The widget of a control; null when the template has none.
  QWidget* control(int32_t id) const;

  void controlChanged(int32_t id) override;
  void captionChanged() override;
  void focusChanged(int32_t id) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void add(const TemplateControl& control);
  void refresh(int32_t id);

  DialogModel& model_;
  std::map<int32_t, QWidget*> widgets_;  // owned by Qt, children of this
  std::map<QObject*, int32_t> ids_;
  std::set<int32_t> pictures_;  // picture controls: their text names a file
  bool updating_ = false;       // changes made here, not by the user
};

// The window of a model: its controls, or a sheet's tabs and buttons.
class TemplateDialog : public QDialog {
 public:
  // False from valid() when the model's template cannot be loaded.
  explicit TemplateDialog(DialogModel& model);
  bool valid() const { return valid_; }
  // The widget of a control of the model or of one of its pages.
  QWidget* control(int32_t id, int32_t page = -1) const;
  void reject() override;  // Escape and the close button are Cancel

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void tabChosen(int index);

  DialogModel& model_;
  bool valid_ = false;
  TemplateWidget* own_ = nullptr;
  std::vector<TemplateWidget*> pages_;
  QTabWidget* tabs_ = nullptr;
  bool switching_ = false;
};

}  // namespace ui
