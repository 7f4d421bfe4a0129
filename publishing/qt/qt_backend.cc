/*
 * Runs dialog models, message boxes and file dialogs on Qt Widgets. Work from other threads enters
 * through post, which queues it on an object living in the user-interface thread. Modal dialogs
 * are served by pumpUntil, a nested event loop that ends once the model has ended. Message box
 * styles are split into buttons and an icon on the way in, and the clicked button is turned back
 * into an id on the way out. The constructor also installs a wait cursor sink, which the
 * destructor must remove before the objects it uses go away.
 */
#include "publishing/qt/qt_backend.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>
#include <utility>

#include "publishing/qt/template_view.h"
#include "publishing/ui/wait_cursor.h"

namespace ui {
namespace {

struct ButtonId {
  QMessageBox::StandardButton button;
  int32_t id;
};

// Read in both directions, by buttonOfId and idOfButton, so each button and each id may appear
// only once.
constexpr ButtonId kButtonIds[] = {
    {QMessageBox::Ok, lx::IDOK},       {QMessageBox::Cancel, lx::IDCANCEL}, {QMessageBox::Abort, lx::IDABORT},
    {QMessageBox::Retry, lx::IDRETRY}, {QMessageBox::Ignore, lx::IDIGNORE}, {QMessageBox::Yes, lx::IDYES},
    {QMessageBox::No, lx::IDNO},
};

// The low four bits of a style choose the buttons and the next four the icon. MB_YESNOCANCEL |
// MB_ICONQUESTION | MB_DEFBUTTON2 is 0x123: 3 gives Yes, No and Cancel here, and 0x20 gives the
// question icon in iconOf.
QMessageBox::StandardButtons buttonsOf(uint32_t style) {
  switch (style & 0xF) {
    case lx::MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case lx::MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case lx::MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case lx::MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case lx::MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon iconOf(uint32_t style) {
  switch (style & 0xF0) {
    case lx::MB_ICONERROR: return QMessageBox::Critical;
    case lx::MB_ICONQUESTION: return QMessageBox::Question;
    case lx::MB_ICONWARNING: return QMessageBox::Warning;
    case lx::MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton buttonOfId(int32_t id) {
  for (const ButtonId& b : kButtonIds)
    if (b.id == id) return b.button;
  return QMessageBox::Ok;
}

int32_t idOfButton(QMessageBox::StandardButton button) {
  for (const ButtonId& b : kButtonIds)
    if (b.button == button) return b.id;
  // No entry has id 0, so showMessageBox can take it to mean that no listed button was clicked.
  return 0;
}

QString qs(const std::u16string& text) { return QString::fromStdU16String(text); }

// "Pages (*.htm;*.html)|*.htm;*.html||" as Qt writes it: "Pages (*.htm *.html)".
QString qtFilter(const std::u16string& filter) {
  QStringList entries;
  for (const auto& [description, patterns] : UiBackend::filterPairs(filter)) {
    QString label = qs(description).trimmed();
    // The patterns are appended below, so a closing bracketed part is cut off first or they would
    // show twice. A label that is nothing but brackets is kept, since cutting at position 0 would
    // leave it empty.
    if (label.endsWith(u')') && label.lastIndexOf(u'(') > 0) label = label.left(label.lastIndexOf(u'(')).trimmed();
    entries << label + " (" + qs(patterns).replace(u';', u' ') + ")";
  }
  return entries.join(";;");
}

}  // namespace

// The receiver is the context of the queued calls made by post, so its thread decides where tasks
// run.
struct QtBackend::Impl {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QObject> receiver;  // lives in the user-interface thread
  WaitCursorSink previousCursorSink;  // put back when destroyed
};

namespace {

// Qt stacks override cursors, so each call with true needs one with false.
void showWaitCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace

QtBackend::QtBackend(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  impl_->app = std::make_unique<QApplication>(argc, argv);
  // Dialogs are the only windows here; without this, closing one could end the main loop.
  impl_->app->setQuitOnLastWindowClosed(false);
  impl_->receiver = std::make_unique<QObject>();
  // The cursor belongs to the user-interface thread: a worker's step shows
  // it there, in order.
  impl_->previousCursorSink = setWaitCursorSink([this](bool busy) {
    // A worker's call returns before the posted task runs, so busy is captured by value.
    if (onUiThread())
      showWaitCursor(busy);
    else
      post([busy] { showWaitCursor(busy); });
  });
}

// The order matters: the sink captures this and posts to the receiver, so it goes first, and the
// receiver goes before the application.
QtBackend::~QtBackend() {
  setWaitCursorSink(std::move(impl_->previousCursorSink));
  impl_->receiver.reset();
  impl_->app.reset();
}

// The call is queued even from the user-interface thread, so a task never runs inside post, and
// tasks run in the order they were posted.
void QtBackend::post(std::function<void()> task) {
  QMetaObject::invokeMethod(
      impl_->receiver.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtBackend::pumpUntil(const std::function<bool()>& done) {
  if (done()) return;
  // done() may turn true in a worker without an event, so it is asked again
  // every few milliseconds.
  QEventLoop loop;
  QTimer poll;
  // done runs on the thread that called pumpUntil. Capturing it by reference works because exec
  // blocks until the loop ends.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  loop.exec();
}

int32_t QtBackend::runLoop() { return impl_->app->exec(); }

void QtBackend::quit(int32_t code) { QCoreApplication::exit(code); }

void QtBackend::showModal(DialogModel& model) {
  // A model without a template of the resource library runs without a window.
  TemplateDialog window(model);
  if (window.valid()) window.show();
  // The model decides when the run is over; closing the window matters only through what it does
  // to the model.
  pumpUntil([&model] { return model.ended(); });
}

int32_t QtBackend::showMessageBox(const MessageBoxRequest& request) {
  QMessageBox box(iconOf(request.style), qs(request.caption), qs(request.text), buttonsOf(request.style));
  box.setDefaultButton(buttonOfId(lx::defaultMessageBoxButton(request.style)));
  // A box that a long step shows is answered with the arrow.
  const bool waiting = QApplication::overrideCursor() != nullptr;
  // Pushed on top of the wait cursor, so that the single restore below uncovers it again.
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  if (waiting) QApplication::restoreOverrideCursor();
  // A box closed without a click has no clicked button, which comes back as 0. The answer is then
  // Cancel if the box offers it, otherwise the default button.
  int32_t id = idOfButton(box.standardButton(box.clickedButton()));
  if (id != 0) return id;
  return (buttonsOf(request.style) & QMessageBox::Cancel) ? lx::IDCANCEL : lx::defaultMessageBoxButton(request.style);
}

FileDialogResult QtBackend::showFileDialog(const FileDialogRequest& request) {
  FileDialogResult result;
  const QString title = qs(request.title), start = qs(request.initial), filter = qtFilter(request.filter);
  QStringList chosen;
  switch (request.kind) {
    case FileDialogRequest::Kind::Folder: {
      QString folder = QFileDialog::getExistingDirectory(nullptr, title, start);
      // Cancelling yields an empty string; adding it would make the result look like a choice.
      if (!folder.isEmpty()) chosen << folder;
      break;
    }
    case FileDialogRequest::Kind::OpenFiles:
      chosen = QFileDialog::getOpenFileNames(nullptr, title, start, filter);
      break;
    case FileDialogRequest::Kind::OpenFile: {
      QString file = QFileDialog::getOpenFileName(nullptr, title, start, filter);
      if (!file.isEmpty()) chosen << file;
      break;
    }
  }
  for (const QString& path : chosen) result.paths.push_back(path.toStdU16String());
  // Cancelling is reported as no paths and ok false.
  result.ok = !result.paths.empty();
  return result;
}

}  // namespace ui
