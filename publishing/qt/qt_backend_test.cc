// The Qt backend on Qt's offscreen platform: the loop, posted tasks and
// commands, message boxes answered by clicking their buttons, and a dialog
// model served while its worker reports.
#include "publishing/qt/qt_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "platform/resource_strings.h"
#include "publishing/format_page.h"
#include "publishing/options_sheet.h"
#include "publishing/pennon_ids.h"
#include "publishing/publish_page.h"
#include "publishing/qt/template_view.h"
#include "publishing/title_dialog.h"
#include "publishing/ui/wait_cursor.h"
#include "support/publisher_run.h"
#include "support/test_pictures.h"

// Fontconfig, loaded for the boxes' text, keeps its caches for the life of
// the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  // Leak reports that pass through this library are ignored; leaks elsewhere still count.
  return "leak:libfontconfig.so\n";
}

namespace {

// One QApplication for the whole program.
ui::QtBackend& backend() {
  // Created on first use and never deleted. The platform must be set before the QApplication is
  // built, and argc and argv are static because QApplication keeps referring to them.
  static ui::QtBackend* instance = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "unit_publishing_qt";
    static char* argv[] = {name, nullptr};
    return new ui::QtBackend(argc, argv);
  }();
  return *instance;
}

// Once a message box is shown, hands it to act (looking again every few
// milliseconds until one is there).
void whenBoxShows(std::function<void(QMessageBox&)> act) {
  // Must be called before the code that opens the box, since that call blocks; the timer then
  // fires inside the box's own event loop.
  QTimer::singleShot(5, [act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      whenBoxShows(act);
      return;
    }
    act(*box);
  });
}

// A failed assertion returns from this helper only, leaving the box open.
void click(QMessageBox& box, QMessageBox::StandardButton which) {
  QAbstractButton* button = box.button(which);
  ASSERT_NE(button, nullptr);
  button->click();
}

TEST(QtBackend, TheLoopRunsPostedTasksInOrderFromAnyThreadUntilQuit) {
  ui::QtBackend& ui = backend();
  std::vector<int> order;
  ui.post([&] {
    order.push_back(1);
    // Joined before the third task is posted, so the worker's task is certain to be queued ahead
    // of it.
    std::thread worker([&] { ui.post([&] { order.push_back(2); }); });
    worker.join();
    ui.post([&] {
      order.push_back(3);
      // The code given here has to come back from runLoop.
      ui.quit(5);
    });
  });
  EXPECT_EQ(ui.runLoop(), 5);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());  // no window of its own
}

TEST(QtBackend, MessageBoxesShowTheRequestAndAnswerTheButtonClicked) {
  ui::QtBackend& ui = backend();
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  whenBoxShows([&](QMessageBox& box) {
    text = box.text();
    title = box.windowTitle();
    icon = box.icon();
    // MB_DEFBUTTON2 picks the second of Yes, No and Cancel. The cast gives both sides the same
    // pointer type.
    EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::No));
    click(box, QMessageBox::No);
  });
  EXPECT_EQ(
      ui.messageBox({u"Replace Doc.htm?", u"Sitecaster", lx::MB_YESNOCANCEL | lx::MB_ICONQUESTION | lx::MB_DEFBUTTON2}),
      lx::IDNO);
  EXPECT_EQ(text, "Replace Doc.htm?");
  EXPECT_EQ(title, "Sitecaster");
  EXPECT_EQ(icon, QMessageBox::Question);

  // Closed without a button: Cancel when the box has one.
  whenBoxShows([](QMessageBox& box) { box.reject(); });
  EXPECT_EQ(ui.messageBox({u"Send?", u"Sitecaster", lx::MB_OKCANCEL | lx::MB_ICONWARNING}), lx::IDCANCEL);
  whenBoxShows([](QMessageBox& box) { click(box, QMessageBox::Ok); });
  EXPECT_EQ(ui.messageBox({u"Done.", u"Sitecaster", lx::MB_OK | lx::MB_ICONINFORMATION}), lx::IDOK);
}

TEST(QtBackend, AWorkersBoxIsShownOnTheUserInterfaceThreadWhileTheDialogWaits) {
  ui::QtBackend& ui = backend();
  // Stands for a dialog whose worker asks a question, reports progress and then ends the run
  // through posted messages.
  class Progress : public ui::DialogModel {
   public:
    Progress() : DialogModel(5712) {}
    // Destroying a thread that is still joinable would terminate the program, so a run that ends
    // early is joined here.
    ~Progress() override {
      if (worker.joinable()) worker.join();
    }
    void OnInitDialog() override {
      worker = std::thread([this] {
        // Inside the class, backend() is the model's own member returning a pointer, which hides
        // the function of the same name above. The worker waits here for the answer.
        answer = backend()->messageBox({u"Signed on?", u"Sitecaster", lx::MB_OKCANCEL});
        // The positions are posted after the answer and before the closing message, so the last
        // one shown is 3.
        for (int i = 1; i <= 3; ++i) PostMessage(ui::kWmUser + 1, static_cast<uint64_t>(i));
        PostMessage(ui::kWmUser + 2);
      });
    }
    void OnMessage(uint32_t message, uint64_t wParam, int64_t) override {
      if (message == ui::kWmUser + 1) setPosition(5721, static_cast<int32_t>(wParam));
      if (message == ui::kWmUser + 2) {
        // The closing message is the worker's last act, so this join cannot wait long, and the
        // answer is complete when it is read.
        worker.join();
        EndDialog(answer == lx::IDOK ? ui::kIdOk : ui::kIdCancel);
      }
    }
    std::thread worker;
    // Written by the worker and read on the user-interface thread.
    std::atomic<int32_t> answer{0};
  };
  whenBoxShows([](QMessageBox& box) { click(box, QMessageBox::Ok); });
  Progress dialog;
  EXPECT_EQ(ui.runModal(dialog), ui::kIdOk);
  EXPECT_EQ(dialog.control(5721).position, 3);
}

// The shape of the cursor shown over every window; -1 for the usual one.
int overrideShape() {
  // Qt gives the arrow the value 0, so -1 can be told apart from an arrow set as override.
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor ? static_cast<int>(cursor->shape()) : -1;
}

// Serves the loop until done() holds, for at most five seconds.
void pumpFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Reaching the limit ends the wait without a failure, so callers check their condition again
  // afterwards.
  backend().pumpUntil([&] { return done() || std::chrono::steady_clock::now() > until; });
}

TEST(QtBackend, TheWaitCursorCoversStepsOfAnyThreadAndABoxGetsTheArrow) {
  ui::QtBackend& ui = backend();
  ASSERT_EQ(overrideShape(), -1);
  // Neither a cursor shape nor the -1 of overrideShape, so a box that was never answered shows up
  // in the check below.
  int duringBox = -2;
  {
    const ui::WaitCursor outer;
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    {
      const ui::WaitCursor inner;
      EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);  // the outer step goes on
    // The shape is read before the click, while the arrow still lies over the wait cursor.
    whenBoxShows([&](QMessageBox& box) {
      duringBox = overrideShape();
      click(box, QMessageBox::Ok);
    });
    ui.messageBox({u"Stamp failed.", u"Sitecaster", lx::MB_OK});
    // Closing the box takes away only the arrow.
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
  }
  EXPECT_EQ(duringBox, Qt::ArrowCursor);
  EXPECT_EQ(overrideShape(), -1);

  // A worker's step shows it on the user-interface thread while it runs.
  std::atomic<bool> release{false};
  std::thread worker([&release] {
    const ui::WaitCursor wait;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // The worker's cursor arrives as a posted task, so it appears only while the loop is served.
  pumpFor([] { return overrideShape() != -1; });
  EXPECT_EQ(overrideShape(), Qt::WaitCursor);
  release = true;
  worker.join();
  // The worker has ended, but the task that takes its cursor away still has to run.
  pumpFor([] { return overrideShape() == -1; });
  EXPECT_EQ(overrideShape(), -1);
}

// Once the window of a model is shown, hands it to act.
void whenWindowShows(std::function<void(ui::TemplateDialog&)> act) {
  // Like whenBoxShows, this must be set up before runModal blocks. It looks through all top-level
  // widgets and asks again until a visible TemplateDialog is found.
  QTimer::singleShot(5, [act] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<ui::TemplateDialog*>(top); window && window->isVisible()) return act(*window);
    whenWindowShows(act);
  });
}

// Runs each test with the resource library named by PENNON_LIBRARY, so that models find their
// templates and get real windows. If the library can't be set, the fatal assertion in SetUp keeps
// the test body from running.
class TemplateWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    backend();  // timers need the application
    ASSERT_TRUE(lx::setResourceLibrary(PENNON_LIBRARY));
  }
  void TearDown() override { lx::setResourceLibrary(""); }
};

TEST_F(TemplateWindows, TypingAndClickingReachTheModelAndTheModelShowsInTheWidgets) {
  ui::QtBackend& ui = backend();
  CTitleDlg title;
  QString shown;
  whenWindowShows([&](ui::TemplateDialog& window) {
    auto* edit = qobject_cast<QLineEdit*>(window.control(kTitleEdit));
    ASSERT_NE(edit, nullptr);
    // The keys go to the edit directly; the focus is set for the model, whose focus() is checked
    // below.
    edit->setFocus();
    QTest::keyClicks(edit, "Annual");
    EXPECT_EQ(title.text(kTitleEdit), u"Annual");
    EXPECT_EQ(title.focus(), kTitleEdit);
    // Now the other way round: the model changes and the widget must show it at once.
    title.setText(kTitleEdit, u"Annual report");
    shown = edit->text();
    auto* ok = qobject_cast<QPushButton*>(window.control(ui::kIdOk));
    ASSERT_NE(ok, nullptr);
    ok->click();
  });
  // Blocks until the click on OK in the callback ends the model.
  EXPECT_EQ(ui.runModal(title), ui::kIdOk);
  EXPECT_EQ(shown, "Annual report");
  EXPECT_EQ(title.Title(), u"Annual report");
  for (QWidget* top : QApplication::topLevelWidgets())
    EXPECT_EQ(dynamic_cast<ui::TemplateDialog*>(top), nullptr);  // the window went with the run
}

TEST_F(TemplateWindows, TheSheetShowsItsPagesAsTabsAndAClickOnAMethodChangesTheOptions) {
  lxtest::PublisherRun run(lxtest::programFolderOf(PENNON_LIBRARY));
  CSitecasterApp& app = run.app(u"-prefs");
  app.Options().method = kMethodLan;
  app.Options().launch = kLaunchBrowser;
  app.Options().outputFolder = u"/tmp";
  COptionsSheet sheet(app);
  // Each flag starts as the opposite of what is expected, so a callback that never runs fails the
  // test.
  bool browserEnabledBefore = false, browserEnabledAfter = true, noLaunchChecked = false;
  int tabs = 0;
  whenWindowShows([&](ui::TemplateDialog& window) {
    tabs = window.findChild<QTabWidget*>()->count();
    // The second argument is the page; 0 is the publishing page.
    auto* ftp = qobject_cast<QRadioButton*>(window.control(kRadioFtp, 0));
    auto* browser = qobject_cast<QRadioButton*>(window.control(kRadioBrowser, 0));
    ASSERT_NE(ftp, nullptr);
    ASSERT_NE(browser, nullptr);
    browserEnabledBefore = browser->isEnabled();
    // Reaches CPublishPage::OnMethodFtp, which turns off the browser and editor choices and checks
    // the one for no launch.
    ftp->click();
    browserEnabledAfter = browser->isEnabled();
    noLaunchChecked = qobject_cast<QRadioButton*>(window.control(kRadioNoLaunch, 0))->isChecked();
    // Leaving the page with FTP and no server is refused: the tab stays.
    whenBoxShows([](QMessageBox& box) { click(box, QMessageBox::Ok); });
    // Changing the tab opens the refusal box and blocks until it is answered, so the answer had to
    // be arranged first.
    window.findChild<QTabWidget*>()->setCurrentIndex(1);
    EXPECT_EQ(window.findChild<QTabWidget*>()->currentIndex(), 0);
    window.reject();
  });
  EXPECT_EQ(backend().runModal(sheet), ui::kIdCancel);
  EXPECT_EQ(tabs, 3);
  // The page writes into the application's options directly, so the method stays FTP even though
  // the sheet was cancelled.
  EXPECT_EQ(app.Options().method, kMethodFtp);
  EXPECT_TRUE(browserEnabledBefore);
  EXPECT_FALSE(browserEnabledAfter);
  EXPECT_TRUE(noLaunchChecked);
}

TEST_F(TemplateWindows, TheHelpKeyAsksTheModelAndInTheSheetOpensTheHelpOfThePage) {
  // A dialog of its own answers the key itself.
  class AskedTitle : public CTitleDlg {
   public:
    bool OnHelpInfo() override {
      // Counts the requests: F1 must arrive once, and F2, sent after it, must not count.
      ++asked;
      return true;
    }
    int asked = 0;
  } title;
  whenWindowShows([&](ui::TemplateDialog& window) {
    window.activateWindow();
    // Sent keys need an active window, so the test waits for the platform to report it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.control(kTitleEdit), Qt::Key_F1);
    QTest::keyClick(window.control(kTitleEdit), Qt::Key_F2);
    window.reject();
  });
  EXPECT_EQ(backend().runModal(title), ui::kIdCancel);
  EXPECT_EQ(title.asked, 1);

  lxtest::PublisherRun run(lxtest::programFolderOf(PENNON_LIBRARY));
  CSitecasterApp& app = run.app(u"-prefs");
  app.Options().method = kMethodLan;
  app.Options().outputFolder = u"/tmp";
  COptionsSheet sheet(app);
  std::vector<std::u16string> fromButton;
  whenWindowShows([&](ui::TemplateDialog& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.control(kRadioLan, 0), Qt::Key_F1);
    qobject_cast<QPushButton*>(window.control(kSheetHelp))->click();
    // F1 opened the first entry, so whatever follows it came from the Help button. Skipping one
    // entry relies on F1 having opened something.
    fromButton.assign(run.launcher.opened.begin() + 1, run.launcher.opened.end());
    window.reject();
  });
  EXPECT_EQ(backend().runModal(sheet), ui::kIdCancel);
  // One opening for the key and one for the button, both of the same help file.
  ASSERT_EQ(run.launcher.opened.size(), 2u);
  EXPECT_EQ(run.launcher.opened[0], app.HelpFile());
  EXPECT_EQ(fromButton, std::vector<std::u16string>{run.launcher.opened[0]});
}

TEST_F(TemplateWindows, TheBackgroundPreviewPaintsTheBitsOfThePageAtTheirPlace) {
  lxtest::PublisherRun run(lxtest::programFolderOf(PENNON_LIBRARY));
  CSitecasterApp& app = run.app(u"-prefs");
  // Writing a file puts the backgrounds folder in place before the picture goes into it.
  run.dir().write("backgrounds/.keep", "");
  ASSERT_TRUE(lxtest::makePicture(run.dir().file("backgrounds/wide.jpg"), 200, 100));
  PublishOptions& o = app.Options();
  o.method = kMethodLan;
  o.outputFolder = lxtest::u16(run.dir().file("web"));
  // The folder option has to end with a slash, because the file name is appended to it.
  o.backgroundsFolder = lxtest::u16(run.dir().file("backgrounds") + "/");
  o.backgroundFile = u"wide.jpg";
  // Opens the sheet on the format page, so the preview is visible when it is grabbed.
  o.tab = 2;
  COptionsSheet sheet(app);
  QImage shown;
  whenWindowShows([&](ui::TemplateDialog& window) {
    QWidget* preview = window.control(kBackgroundPreview, 2);
    ASSERT_NE(preview, nullptr);
    // Renders the control as it is painted, so the pixels can be compared after the window has
    // gone.
    shown = preview->grab().toImage();
    window.reject();
  });
  EXPECT_EQ(backend().runModal(sheet), ui::kIdCancel);
  CPreviewStatic const& control = sheet.FormatPage().Preview();
  ASSERT_TRUE(control.HasPicture());
  const PreviewPicture& picture = control.Picture();
  const ui::Rect area = CFormatPage::kPreviewArea;
  // Subtracting the corner of the area gives positions inside the grabbed image: a place at 130 in
  // an area starting at 100 is row 30.
  const int left = control.Place().left - area.left, top = control.Place().top - area.top;
  // Also needed by the last checks, which read the row above the picture.
  ASSERT_GT(top, 0);  // wide: centred from top to bottom
  // The grabbed image must contain the whole picture, or the loop would read outside it.
  ASSERT_GE(shown.width(), left + picture.width);
  ASSERT_GE(shown.height(), top + picture.height);
  // Every pixel of the picture as the page holds it, unscaled, at its place.
  int differing = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const QRgb p = shown.pixel(left + x, top + y);
      // Three bytes a pixel, rows without padding: in a picture 100 wide, x 2 and y 1 start at
      // byte 306.
      const uint8_t* want = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      if (qRed(p) != want[0] || qGreen(p) != want[1] || qBlue(p) != want[2]) ++differing;
    }
  EXPECT_EQ(differing, 0);
  // Above the picture the control stays as a plain one.
  EXPECT_EQ(shown.pixel(left + picture.width / 2, top - 1), shown.pixel(left + picture.width / 2, 0));
  // The first picture row must differ from the plain control, which rules out a preview that
  // merely matches its surroundings.
  EXPECT_NE(shown.pixel(left + picture.width / 2, 0), shown.pixel(left + picture.width / 2, top));
}

}  // namespace
