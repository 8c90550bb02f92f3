// The main window: its make-up, the header of its first show, the About box, Exit and closing,
// Esc as the key press a script tests for, and the end of the program on request.
#include "app_fixture.h"

#include "app/program/program_texts.h"
#include "app/program/scan_cycle.h"
#include "app/windows/escape_key_filter.h"
#include "app/windows/status_text.h"
#include "platform/os/os_keyboard.h"
#include "router/output_router.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>

namespace {

using MainFormTest = AppTest;

// The whole text of the main window after its first show. It is compared in full, so a second
// start-up, which would print it again, fails the same comparison.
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
    // The fixture has built the window but not shown it, so what follows is its state before
    // start-up: a timer at rest and no tag windows.
    TSensorMainForm& form = Form();
    EXPECT_EQ(form.windowTitle(), "Tressel Sensor GUI 1.00");
    EXPECT_EQ(form.size(), QSize(281, 352));
    EXPECT_EQ(form.font().pointSize(), 8);
    auto* topPanel = Part<QFrame>(form, "TopPanel");
    auto* statusBar = Part<QStatusBar>(form, "StatusBar");
    auto* statusText = Part<StatusText>(form, "StatusText");
    auto* mainMenu = Part<QMenuBar>(form, "MainMenu");
    auto* fileMenu = Part<QMenu>(form, "FileMenu");
    auto* exitMenu = Part<QAction>(form, "ExitMenu");
    auto* aboutMenu = Part<QAction>(form, "AboutMenu");
    auto* showMemo = Part<LineMemo>(form, "ShowMemo");
    auto* scanTimer = Part<QTimer>(form, "ScanTimer");
    // Part returns null both for a missing name and for an object of another kind, so this loop
    // checks the two together. It has to come before the pointers are used below, because
    // ASSERT_NE leaves the test at the first null.
    for (QObject* part :
         std::initializer_list<QObject*>{topPanel, statusBar, statusText, mainMenu, fileMenu,
                                         exitMenu, aboutMenu, showMemo, scanTimer}) {
        ASSERT_NE(part, nullptr);
    }
    EXPECT_EQ(topPanel->height(), 29);
    EXPECT_EQ(statusBar->height(), 19);
    EXPECT_EQ(form.statusBar(), statusBar);
    EXPECT_EQ(form.menuBar(), mainMenu);

    ASSERT_EQ(mainMenu->actions().size(), 4);
    EXPECT_EQ(mainMenu->actions()[0]->text(), "&File");
    EXPECT_EQ(mainMenu->actions()[0]->menu(), fileMenu);
    EXPECT_EQ(mainMenu->actions()[1]->text(), "&View");
    auto* viewMenu = form.findChild<QMenu*>("ViewMenu");
    ASSERT_NE(viewMenu, nullptr);
    EXPECT_EQ(mainMenu->actions()[1]->menu(), viewMenu);
    ASSERT_EQ(viewMenu->actions().size(), 1);
    EXPECT_EQ(viewMenu->actions()[0]->text(), "&Readings");
    EXPECT_EQ(mainMenu->actions()[2]->text(), "&Window");
    EXPECT_EQ(mainMenu->actions()[2]->menu(), form.findChild<QMenu*>("WindowMenu"));
    // About is an action directly in the menu bar, not an entry of a menu, so one click on it is
    // enough.
    EXPECT_EQ(mainMenu->actions()[3], aboutMenu);
    EXPECT_EQ(aboutMenu->text(), "&About");
    ASSERT_EQ(fileMenu->actions().size(), 1);
    EXPECT_EQ(fileMenu->actions()[0], exitMenu);
    EXPECT_EQ(exitMenu->text(), "E&xit");

    EXPECT_TRUE(showMemo->isReadOnly());
    EXPECT_EQ(showMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
    // QPlainTextEdit drops its oldest lines beyond this count, which keeps the text from growing
    // without end over a long run.
    EXPECT_EQ(showMemo->maximumBlockCount(), kMainTextMaxLines);
    EXPECT_FALSE(scanTimer->isActive());
    // A tag's window is made only when there is text for that tag, as the Esc test below does for
    // tag 0.
    for (int tag = 0; tag < kTagWindowCount; ++tag) {
        EXPECT_EQ(TagWindow(tag), nullptr);
    }
}

TEST_F(MainFormTest, FirstShowPrintsTheHeaderChecksTheNetworkAndStartsTheTimer) {
    // Start-up runs inside show() itself: the header, the network check and the timer's start are
    // expected right after it, with no event loop in between.
    Form().show();
    EXPECT_EQ(MainText(), kDemoHeader);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Terminate().Requested());
    EXPECT_TRUE(Part<QTimer>(Form(), "ScanTimer")->isActive());
    // The start-up script's progress went to the status bar, its last text stays there.
    EXPECT_EQ(Part<StatusText>(Form(), "StatusText")->Text(), "End script normally\n");
    // A line feed in the shown text stands in the transcript as a backslash and an n, so each
    // entry keeps to one line. Texts without one, such as the prompts ending in an arrow, are
    // entries of their own.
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
    // trigger() works without opening the menu, and it returns at once because the fixture records
    // the box instead of waiting for an answer. The window was never shown, so the box is the only
    // line in the transcript.
    Part<QAction>(Form(), "AboutMenu")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Tressel Sensor Application");
    EXPECT_EQ(boxes[0].text, "Tressel Sensor Application, Version 1.00");
    EXPECT_EQ(boxes[0].icon, BoxIcon::None);
    EXPECT_FALSE(Terminate().Requested());
    EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{"box Tressel Sensor Application: "
                                                           "Tressel Sensor Application, Version "
                                                           "1.00"}));
}

TEST_F(MainFormTest, ExitAndClosingTheWindowAskTheProgramToEnd) {
    Part<QAction>(Form(), "ExitMenu")->trigger();
    EXPECT_TRUE(Terminate().Requested());

    // A second program, with a terminated state of its own.
    TerminateRequest terminate;
    // The first program's state is already requested by the Exit action, so a window sharing it
    // would pass whether or not closing did anything. The state is declared before the form
    // because it must outlive it.
    TSensorMainForm form(terminate);
    form.show();
    form.close();
    EXPECT_TRUE(terminate.Requested());
}

TEST_F(MainFormTest, EscInAnyWindowIsOneKeyPress) {
    EscapeKeyFilter filter;
    // A filter on the application object sees the events of its windows and widgets alike, so one
    // installation serves both the main window and the tag window.
    qApp->installEventFilter(&filter);
    Form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    // Text printed while CurrentTag is 0 goes to tag 0 and brings its window into being.
    // CurrentTag is then set to -1 so that the tag does not stay current.
    CurrentTag = 0;
    OutputRouter(2, "a tag window\n");
    CurrentTag = -1;
    TClusterForm* window = TagWindow(0);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Drops key presses left from before, so that the first check after the letter A speaks for
    // that key alone.
    OsClearKeys();

    // The keys go to the native window handle, as real ones do, and Qt passes them on from the
    // window to a widget. The filter can therefore meet one press more than once.
    QTest::keyClick(Form().windowHandle(), Qt::Key_A);
    EXPECT_FALSE(OsKeyPending());
    QTest::keyClick(Form().windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(OsKeyPending());
    // Asking takes the press away, so the second question must find nothing. A press counted once
    // for the window and once for the widget would still be pending here.
    EXPECT_FALSE(OsKeyPending());
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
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
    // Set by the ten-second timer alone, so a test can tell a loop that the guard stopped from one
    // that ended by the request.
    bool fired = false;
};

TEST_F(MainFormTest, RequestMadeBeforeTheLoopRunsIsNotLost) {
    Terminate().Request();
    // The output router serves the queue before the loop starts, taking the posted quit with it.
    OutputRouter(2, "");
    LoopGuard guard;
    // With the posted quit already used up, the loop can end only if the request itself is
    // remembered and looked at. Otherwise it would run until the guard stops it.
    EXPECT_EQ(Terminate().RunMessageLoop(), 0);
    EXPECT_FALSE(guard.fired);
}

TEST_F(MainFormTest, RequestMadeInsideTheLoopEndsItAndNoFurtherTickRuns) {
    Form().show(); // the scan timer runs from here
    LoopGuard guard;
    std::int32_t stateAtRequest = -1;
    // The zero timer fires once the loop is running, so the request is made from inside it. The
    // state is noted in the same slot, before another tick can run.
    QTimer::singleShot(0, [&] {
        Terminate().Request();
        stateAtRequest = ScanState;
    });
    EXPECT_EQ(Terminate().RunMessageLoop(), 0);
    EXPECT_FALSE(guard.fired);
    // A scan tick served after the request could have moved ScanState on, so an unchanged value
    // speaks for none having run.
    EXPECT_EQ(ScanState, stateAtRequest);
}

TEST_F(MainFormTest, PassLimitEndsTheLoopAfterThatPass) {
    // The limit is set before show(), because showing the window starts the scan timer.
    Form().SetPassLimit(2);
    Form().show();
    LoopGuard guard;
    EXPECT_EQ(Terminate().RunMessageLoop(), 0);
    EXPECT_FALSE(guard.fired);
    // The count must be exactly the limit: 1 would mean that the loop ended early, 3 that another
    // pass ran before the end took effect.
    EXPECT_EQ(Form().PassesDone(), 2);
    EXPECT_EQ(ScanState, Discover); // the second EndPass ran, and nothing after it
}

} // namespace
