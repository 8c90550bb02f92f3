// The main window: its make-up, the header of its first show, the About box, Exit and closing,
// Esc as the key press a script tests for, and the end of the program on request.
#include "app_fixture.h"

#include "app/escape_key_filter.h"
#include "app/program_texts.h"
#include "app/scan_cycle.h"
#include "app/tag_windows.h"
#include "app/terminate_request.h"
#include "platform/os/os_keyboard.h"
#include "router/output_router.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace {

using MainFormTest = AppTest;

// Compared with the whole text of the main window, closing empty line included, so a single extra
// line of output fails the test.
const char* const kDemoHeader = "Tressel Sensor GUI 1.00\n"
                                "Tressel sensor monitor\n"
                                "Copyright (c) the Tressel sensor monitor authors\n"
                                "\n"
                                "Port number: 1    Port type: 9\n"
                                "Main driver version: ZOLT bus driver 1.0 (simulated network)\n"
                                "Sub-driver version, Type9: ZOLT simulated network port, type 9, "
                                "version 1.0\n"
                                "\n";

TEST_F(MainFormTest, WindowHasItsCaptionSizeFontMenuAndTextArea) {
    TSensorMainForm& form = Form();
    EXPECT_EQ(form.windowTitle(), "Tressel Sensor GUI 1.00");
    EXPECT_EQ(form.size(), QSize(281, 352));
    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_EQ(form.TopPanel->height(), 29);
    EXPECT_EQ(form.StatusBar->height(), 19);

    ASSERT_EQ(form.MainMenu->actions().size(), 2);
    EXPECT_EQ(form.MainMenu->actions()[0]->text(), "&File");
    EXPECT_EQ(form.MainMenu->actions()[1], form.AboutMenu);
    EXPECT_EQ(form.AboutMenu->text(), "&About");
    ASSERT_EQ(form.FileMenu->actions().size(), 1);
    EXPECT_EQ(form.FileMenu->actions()[0], form.ExitMenu);
    EXPECT_EQ(form.ExitMenu->text(), "E&xit");

    EXPECT_TRUE(form.ShowMemo->isReadOnly());
    EXPECT_EQ(form.ShowMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
    // Building the form must not start scanning; the timer starts with the first show, as the next
    // test checks.
    EXPECT_FALSE(form.ScanTimer->isActive());
    for (TClusterForm* window : TagWindows) {
        EXPECT_EQ(window, nullptr);
    }
}

// Showing the form is the only trigger here: header, network check and timer all have to follow
// from it. No message box and no request to end mean the check went through.
TEST_F(MainFormTest, FirstShowPrintsTheHeaderChecksTheNetworkAndStartsTheTimer) {
    Form().show();
    EXPECT_EQ(MainText(), kDemoHeader);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(TerminateRequested());
    EXPECT_TRUE(Form().ScanTimer->isActive());
    // The start-up script's progress went to the status bar, its last text stays there.
    EXPECT_EQ(Form().StatusBar->currentMessage(), "End script normally\n");
    // The transcript writes a line end as a backslash and an n, hence the doubled backslashes; a
    // prompt ending in an arrow and its result are separate entries.
    EXPECT_EQ(TranscriptLinesStartingWith("main 0 "),
              (std::vector<std::string>{
                  "main 0 Aquire a session --> ", "main 0 Session aquired\\n",
                  "main 0 Verify Tressel --> ", "main 0 Tressel setup is success\\n",
                  "main 0 Release the session --> ", "main 0 Tressel Net released\\n",
                  "main 0 Finished --> ", "main 0 Operation complete\\n",
                  "main 0 End script normally\\n"}));

    // Showing the window again does not start the program again.
    Form().hide();
    Form().show();
    EXPECT_EQ(MainText(), kDemoHeader);
}

TEST_F(MainFormTest, AboutShowsItsBoxWithoutIcon) {
    Form().AboutMenu->trigger();
    // An assertion that ends the test, because the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tressel Sensor Application");
    EXPECT_EQ(boxes[0].text, "Tressel Sensor Application, Version 1.00");
    EXPECT_EQ(boxes[0].icon, BoxIcon::None);
    EXPECT_FALSE(TerminateRequested());
    EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{"box Tressel Sensor Application: "
                                                           "Tressel Sensor Application, Version "
                                                           "1.00"}));
}

TEST_F(MainFormTest, ExitAndClosingTheWindowAskTheProgramToEnd) {
    Form().ExitMenu->trigger();
    EXPECT_TRUE(TerminateRequested());

    // Without this the request made by Exit would still stand, and the check after closing would
    // pass whatever closing did.
    ResetTerminateRequestForTests();
    Form().show();
    Form().close();
    EXPECT_TRUE(TerminateRequested());
}

TEST_F(MainFormTest, EscInAnyWindowIsOneKeyPress) {
    EscapeKeyFilter filter;
    // Installed on the application, the filter sees the events of every window, so one filter
    // serves both the main window and the tag window.
    qApp->installEventFilter(&filter);
    Form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    // Text routed while `CurrentTag` is 0 opens the window in slot 0. It goes back to -1 so that
    // later output is not sent to that tag.
    CurrentTag = 0;
    OutputRouter(2, "a tag window\n");
    CurrentTag = -1;
    ASSERT_NE(TagWindows[0], nullptr);
    // The window handle used below exists only once the native window has been created, so both
    // windows are shown and waited for first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(TagWindows[0]));
    // Drops any press left from before, so that the checks below see only the keys sent here.
    OsClearKeys();

    QTest::keyClick(Form().windowHandle(), Qt::Key_A);
    EXPECT_FALSE(OsKeyPending());
    QTest::keyClick(Form().windowHandle(), Qt::Key_Escape);
    // The first call reports the press and uses it up, the second must find nothing. This matters
    // because Qt can pass one key event through an application filter more than once, for the
    // window and again for the widget.
    EXPECT_TRUE(OsKeyPending());
    EXPECT_FALSE(OsKeyPending());
    QTest::keyClick(TagWindows[0]->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(OsKeyPending());
    EXPECT_FALSE(OsKeyPending());
    qApp->removeEventFilter(&filter);
}

// Guards the loop tests against a loop that never ends; reaching it is a failure.
class LoopGuard {
  public:
    LoopGuard() {
        QTimer::singleShot(10000, [this] {
            fired = true;
            QCoreApplication::exit(1);
        });
    }
    bool fired = false;
};

// With the posted quit already used up, only the recorded request can end the loop. If
// RunMessageLoop waited for the event alone, it would run until the guard stepped in.
TEST_F(MainFormTest, RequestMadeBeforeTheLoopRunsIsNotLost) {
    RequestTerminate();
    // The output router serves the queue before the loop starts, taking the posted quit with it.
    OutputRouter(2, "");
    LoopGuard guard;
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(guard.fired);
}

TEST_F(MainFormTest, RequestMadeInsideTheLoopEndsItAndNoFurtherTickRuns) {
    Form().show(); // the scan timer runs from here
    LoopGuard guard;
    // Keeps -1 if the callback never runs, so the comparison at the end does not start out from a
    // plausible state.
    std::int32_t stateAtRequest = -1;
    // A zero delay fires when events are next processed, which puts the request inside the running
    // loop with the scan timer active.
    QTimer::singleShot(0, [&] {
        RequestTerminate();
        stateAtRequest = ScanState;
    });
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(guard.fired);
    // A tick served after the request could have moved the scan on, so the state must be the one
    // the request found.
    EXPECT_EQ(ScanState, stateAtRequest);
}

TEST_F(MainFormTest, PassLimitEndsTheLoopAfterThatPass) {
    // Set before the show, since showing starts the timer and the limit must hold from the first
    // pass.
    Form().SetPassLimit(2);
    Form().show();
    LoopGuard guard;
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_FALSE(guard.fired);
    EXPECT_EQ(Form().PassesDone(), 2);
    EXPECT_EQ(ScanState, Discover); // the second EndPass ran, and nothing after it
}

} // namespace
