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
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Fontconfig, loaded for the boxes' text, keeps its caches for the life of
// the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// One QApplication for the whole program.
ui::QtBackend& backend() {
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
  QTimer::singleShot(5, [act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      whenBoxShows(act);
      return;
    }
    act(*box);
  });
}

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
    std::thread worker([&] { ui.post([&] { order.push_back(2); }); });
    worker.join();
    ui.post([&] {
      order.push_back(3);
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
    EXPECT_EQ(static_cast<QAbstractButton*>(box.defaultButton()), box.button(QMessageBox::No));
    click(box, QMessageBox::No);
  });
  EXPECT_EQ(ui.messageBox({u"Replace Doc.htm?", u"Sitecaster", lx::MB_YESNOCANCEL | lx::MB_ICONQUESTION | lx::MB_DEFBUTTON2}),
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
  class Progress : public ui::DialogModel {
   public:
    Progress() : DialogModel(5712) {}
    ~Progress() override {
      if (worker.joinable()) worker.join();
    }
    void OnInitDialog() override {
      worker = std::thread([this] {
        answer = backend()->messageBox({u"Signed on?", u"Sitecaster", lx::MB_OKCANCEL});
        for (int i = 1; i <= 3; ++i) PostMessage(ui::kWmUser + 1, static_cast<uint64_t>(i));
        PostMessage(ui::kWmUser + 2);
      });
    }
    void OnMessage(uint32_t message, uint64_t wParam, int64_t) override {
      if (message == ui::kWmUser + 1) setPosition(5721, static_cast<int32_t>(wParam));
      if (message == ui::kWmUser + 2) {
        worker.join();
        EndDialog(answer == lx::IDOK ? ui::kIdOk : ui::kIdCancel);
      }
    }
    std::thread worker;
    std::atomic<int32_t> answer{0};
  };
  whenBoxShows([](QMessageBox& box) { click(box, QMessageBox::Ok); });
  Progress dialog;
  EXPECT_EQ(ui.runModal(dialog), ui::kIdOk);
  EXPECT_EQ(dialog.control(5721).position, 3);
}

}  // namespace
