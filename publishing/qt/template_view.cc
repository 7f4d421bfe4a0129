/*
 * Builds Qt widgets from a dialog template and keeps them and a DialogModel in step. A user's
 * action runs from a Qt signal through a lambda to one of the model's user calls; a change in the
 * model comes back through the DialogView overrides, mostly into refresh, which copies the
 * control's state into its widget. While updating_ is set, signals and focus events are not handed
 * back, which breaks the loop. TemplateDialog puts one such widget in a window, and for a property
 * sheet one more per page in tabs. Models are held by reference and must outlive the widgets.
 */
#include "publishing/qt/template_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "publishing/ui/property_sheet.h"

namespace ui {
namespace {

// Controls with this id are laid out but not entered in the maps, so refresh and the focus filter
// do not find them.
constexpr int32_t kUnnamed = 65535;
constexpr int kPictureSide = 240;

QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

// A picture control: the picture its model draws for it, else the file its
// text names.
class PictureControl : public QLabel {
 public:
  PictureControl(const DialogModel& model, int32_t id, QWidget* parent) : QLabel(parent), model_(model), id_(id) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    DrawnPicture picture;
    if (!model_.DrawnPictureOf(id_, &picture)) {
      QLabel::paintEvent(event);
      return;
    }
    // The image only wraps the model's pixels, which must stay valid until drawImage returns. The
    // row length is given because rows are packed: at a width of 5 a row takes 15 bytes, where
    // QImage would otherwise assume 16.
    const QImage image(picture.rgb, picture.width, picture.height, picture.width * 3, QImage::Format_RGB888);
    QPainter painter(this);
    painter.drawImage(QPoint(picture.place.left, picture.place.top), image);
  }

 private:
  const DialogModel& model_;
  const int32_t id_;
};

}  // namespace

TemplateWidget::TemplateWidget(DialogModel& model, const DialogTemplate& dialog, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  for (const TemplateControl& control : dialog.controls) add(control);
  layout->addStretch(1);
  for (const auto& [id, widget] : widgets_) refresh(id);
  // Registered last, so the model's calls do not reach a view whose widgets are still being built.
  model_.setView(this);
}

TemplateWidget::~TemplateWidget() { model_.setView(nullptr); }

QWidget* TemplateWidget::control(int32_t id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

void TemplateWidget::add(const TemplateControl& c) {
  const int32_t id = c.id;
  const QString label = qs(c.label);
  QWidget* widget = nullptr;
  switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::Password: {
      auto* edit = new QLineEdit(this);
      if (c.kind == ControlKind::Password) edit->setEchoMode(QLineEdit::Password);
      connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& t) {
        if (!updating_) model_.userTypes(id, t.toStdU16String());
      });
      widget = edit;
      break;
    }
    case ControlKind::Multiline: {
      auto* edit = new QPlainTextEdit(this);
      // Unlike textEdited of a line edit, textChanged also fires for setPlainText, so here
      // updating_ is what keeps refresh from echoing the model's text as typing.
      connect(edit, &QPlainTextEdit::textChanged, this, [this, id, edit] {
        if (!updating_) model_.userTypes(id, edit->toPlainText().toStdU16String());
      });
      widget = edit;
      break;
    }
    case ControlKind::Label: widget = new QLabel(label, this); break;
    case ControlKind::Frame: {
      auto* heading = new QLabel(label, this);
      QFont font = heading->font();
      font.setBold(true);
      heading->setFont(font);
      widget = heading;
      break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
      auto* button = new QPushButton(label, this);
      button->setDefault(c.kind == ControlKind::DefaultButton);
      connect(button, &QPushButton::clicked, this, [this, id] {
        if (!updating_) model_.userClicks(id);
      });
      widget = button;
      break;
    }
    case ControlKind::Check: {
      auto* box = new QCheckBox(label, this);
      connect(box, &QCheckBox::clicked, this, [this, id](bool on) {
        if (!updating_) model_.userChecks(id, on);
      });
      widget = box;
      break;
    }
    case ControlKind::Radio: {
      auto* radio = new QRadioButton(label, this);
      radio->setAutoExclusive(false);  // the model keeps its groups
      // With auto-exclusion off, Qt toggles a checked radio off when it is clicked, so the
      // signal's state is ignored and the model is told true.
      connect(radio, &QRadioButton::clicked, this, [this, id] {
        if (updating_) return;
        model_.userChecks(id, true);
        refresh(id);  // a radio clicked again stays on
      });
      widget = radio;
      break;
    }
    case ControlKind::DropList: {
      auto* list = new QComboBox(this);
      connect(list, qOverload<int>(&QComboBox::activated), this, [this, id](int index) {
        if (!updating_) model_.userSelects(id, index);
      });
      widget = list;
      break;
    }
    case ControlKind::Picture: {
      auto* picture = new PictureControl(model_, id, this);
      picture->setMinimumSize(kPictureSide / 2, kPictureSide / 2);
      picture->setAlignment(Qt::AlignCenter);
      // PictureControl is a QLabel too, so refresh needs this set to tell pictures from labels and
      // frame headings.
      pictures_.insert(id);
      widget = picture;
      break;
    }
    case ControlKind::Progress: widget = new QProgressBar(this); break;
    case ControlKind::Page: return;
  }
  layout()->addWidget(widget);
  if (id == kUnnamed) return;
  widget->setObjectName(QString::number(id));
  widget->installEventFilter(this);
  widgets_[id] = widget;
  ids_[widget] = id;
}

bool TemplateWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && !updating_) {
    auto it = ids_.find(watched);
    if (it != ids_.end()) model_.userFocuses(it->second);
  }
  return QWidget::eventFilter(watched, event);
}

void TemplateWidget::refresh(int32_t id) {
  QWidget* widget = control(id);
  if (!widget) return;
  const ControlState& s = model_.control(id);
  const QString text = qs(s.text);
  updating_ = true;
  widget->setEnabled(s.enabled);
  widget->setVisible(s.visible);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // Setting equal text would still move the cursor to the end, disturbing the user in mid-word
    // when the model reports typed text back.
    if (edit->text() != text) edit->setText(text);
  } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
    if (multi->toPlainText() != text) multi->setPlainText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->isCheckable()) button->setChecked(s.checked);
    if (!text.isEmpty()) button->setText(text);
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    list->clear();
    for (const std::u16string& item : s.items) list->addItem(qs(item));
    // Comes after the refill, because clear() drops the selection and the first item added becomes
    // current; -1 shows none.
    list->setCurrentIndex(s.selection);
  } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
    // Range first: QProgressBar ignores a value outside its range, so going from 0..100 to 0..200
    // with position 150 the other way round would lose the 150.
    bar->setRange(s.low, s.high);
    bar->setValue(s.position);
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    DrawnPicture drawn;
    if (pictures_.count(id) && model_.DrawnPictureOf(id, &drawn)) {
      label->setPixmap(QPixmap());
      // The minimum size only grows, to hold the drawing's right and bottom edges: from 120, a
      // right edge of 300 gives 300 and one of 80 leaves 120.
      label->setMinimumSize(std::max(label->minimumWidth(), static_cast<int>(drawn.place.right)),
                            std::max(label->minimumHeight(), static_cast<int>(drawn.place.bottom)));
      label->update();
    } else if (pictures_.count(id)) {
      // A picture control's text names the picture it shows.
      QPixmap pixmap(text);
      // Larger pictures shrink in proportion, 480 by 120 becoming 240 by 60. A file that cannot be
      // loaded gives a null pixmap, which clears the label.
      if (!pixmap.isNull() && (pixmap.width() > kPictureSide || pixmap.height() > kPictureSide))
        pixmap = pixmap.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio);
      label->setPixmap(pixmap);
    } else if (!text.isEmpty()) {
      label->setText(text);
    }
  }
  updating_ = false;
}

void TemplateWidget::controlChanged(int32_t id) { refresh(id); }

void TemplateWidget::captionChanged() {
  // window() climbs to the top-level widget, so a call for a tab page retitles the whole dialog;
  // an empty caption leaves the title alone.
  if (QWidget* top = window(); top && !model_.caption().empty()) top->setWindowTitle(qs(model_.caption()));
}

void TemplateWidget::focusChanged(int32_t id) {
  if (QWidget* widget = control(id)) {
    updating_ = true;
    widget->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    updating_ = false;
  }
}

TemplateDialog::TemplateDialog(DialogModel& model) : model_(model) {
  DialogTemplate dialog;
  if (!DialogTemplate::load(model.templateId(), &dialog)) return;
  setWindowTitle(qs(model.caption().empty() ? dialog.caption : model.caption()));
  auto* layout = new QVBoxLayout(this);
  if (auto* sheet = dynamic_cast<PropertySheet*>(&model)) {
    tabs_ = new QTabWidget(this);
    for (int32_t i = 0; i < sheet->PageCount(); ++i) {
      PropertyPage& page = sheet->Page(i);
      DialogTemplate pageTemplate;
      if (!DialogTemplate::load(page.templateId(), &pageTemplate)) return;
      auto* widget = new TemplateWidget(page, pageTemplate, tabs_);
      pages_.push_back(widget);
      tabs_->addTab(widget, qs(pageTemplate.caption));
    }
    // Chosen before the signal is connected, so the opening tab is not taken for the user's
    // choice; a negative index opens the first tab.
    tabs_->setCurrentIndex(sheet->ActiveIndex() < 0 ? 0 : sheet->ActiveIndex());
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { tabChosen(index); });
    layout->addWidget(tabs_);
  }
  own_ = new TemplateWidget(model, dialog, this);
  layout->addWidget(own_);
  // The help key asks the model, as the Help buttons do.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [this] { model_.userAsksHelp(); });
  valid_ = true;
}

QWidget* TemplateDialog::control(int32_t id, int32_t page) const {
  if (page < 0) return own_ ? own_->control(id) : nullptr;
  return page < static_cast<int32_t>(pages_.size()) ? pages_[static_cast<size_t>(page)]->control(id) : nullptr;
}

// Lets the sheet decide on a switch Qt has already made. If page 0 is active, the user picks tab 2
// and the sheet stays on 0, the tab is set back to 0; that emits currentChanged again, and
// switching_ makes the nested call return at once.
void TemplateDialog::tabChosen(int index) {
  if (switching_) return;
  auto* sheet = dynamic_cast<PropertySheet*>(&model_);
  if (!sheet) return;
  sheet->userSelectsTab(index);
  if (sheet->ActiveIndex() != index) {
    // The page refused to be left.
    switching_ = true;
    tabs_->setCurrentIndex(sheet->ActiveIndex());
    switching_ = false;
  }
}

// Does not call the base class, so nothing closes here: the model gets a Cancel click and decides
// whether to end. Once it has ended, no second Cancel is sent.
void TemplateDialog::reject() {
  if (!model_.ended()) model_.userClicks(kIdCancel);
}

void TemplateDialog::closeEvent(QCloseEvent* event) {
  event->ignore();
  reject();
}

}  // namespace ui
