/*
 * Builds the main window, connects it to the output router and steps the scan driver from a timer.
 * Router output goes to transcript_, which is built over windows_, the target that knows ShowMemo
 * and the tag windows. The first show event runs the start-up checks and then starts ScanTimer;
 * from there a timeout leads through ScanTimerElapsed and RunScanTick to driver_. Closing, File >
 * Exit, a failed check and a tick that returns false all just place a request on terminate_, which
 * keeps the timer from beginning another tick. The constructor's router hooks must be taken out
 * again before the members behind them are destroyed.
 */
#include "app/windows/main_window.h"

#include "app/program/local_tag_files.h"
#include "app/program/program_header.h"
#include "app/program/program_texts.h"
#include "app/program/startup_checks.h"
#include "app/program/tag_heading.h"
#include "app/program/tag_revisions.h"
#include "app/program/tag_table.h"
#include "app/program/transcript_target.h"
#include "app/readview/active_alarms.h"
#include "app/windows/app_settings.h"
#include "app/windows/event_loop_wait.h"
#include "app/windows/frame_keeper.h"
#include "app/windows/message_boxes.h"
#include "app/windows/status_text.h"
#include "app/windows/terminate_request.h"
#include "app/windows/window_fonts.h"
#include "app/windows/window_menu.h"
#include "app/windows/window_placement.h"
#include "app/windows/window_targets.h"
#include "router/output_router.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstring>

// The constructor does not set this, but the destructor clears it when it points to the window
// being destroyed. Status updates queued from other threads test it for null, so it must not
// outlast the window.
TSensorMainForm* SensorMainForm = nullptr;

namespace {

constexpr int kTopPanelHeight = 29;
constexpr int kStatusBarHeight = 19;
const QString kMainGeometryKey = QStringLiteral("mainWindow/geometry");

} // namespace

// tags_ and terminate_ are declared ahead of driver_ in the class, so they are ready when driver_
// is built from them. windows_ is still null at that point: the first lambda reads it when called,
// so the driver must not hide a tag window before the constructor has made windows_.
TSensorMainForm::TSensorMainForm(TerminateRequest& terminate, QWidget* parent)
    : QMainWindow(parent), terminate_(terminate),
      driver_(
          tags_, [this](int tag) { windows_->HideVisibleTagWindow(tag); },
          [this] { return terminate_.Requested(); }, ScanDriver::StopRule::AtOnce) {
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setFont(FormFont());

    ScanTimer = new QTimer(this);
    ScanTimer->setObjectName(QStringLiteral("ScanTimer"));
    ScanTimer->setInterval(ScanDriver::IntervalMs());
    connect(ScanTimer, &QTimer::timeout, this, &TSensorMainForm::ScanTimerElapsed);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ShowMemo = new LineMemo(client);
    ShowMemo->setObjectName(QStringLiteral("ShowMemo"));
    ShowMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ShowMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ShowMemo->setMaximumBlockCount(kMainTextMaxLines);

    TopPanel = new QFrame(client);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameShape(QFrame::Panel);
    TopPanel->setFrameShadow(QFrame::Raised);
    TopPanel->setFixedHeight(kTopPanelHeight);

    layout->addWidget(TopPanel);
    layout->addWidget(ShowMemo, 1);
    setCentralWidget(client);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(kStatusBarHeight);
    setStatusBar(StatusBar);
    StatusLine = new StatusText(StatusBar);
    StatusBar->addWidget(StatusLine, 1);

    MainMenu = menuBar();
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    FileMenu = MainMenu->addMenu(QStringLiteral("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    ExitMenu = FileMenu->addAction(QStringLiteral("E&xit"));
    ExitMenu->setObjectName(QStringLiteral("ExitMenu"));
    ViewMenu = MainMenu->addMenu(QStringLiteral("&View"));
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ReadingsMenu = ViewMenu->addAction(QStringLiteral("&Readings"));
    ReadingsMenu->setObjectName(QStringLiteral("ReadingsMenu"));
    connect(ReadingsMenu, &QAction::triggered, this, &TSensorMainForm::ReadingsMenuClick);
    WindowMenu = AddWindowMenu(MainMenu);
    AboutMenu = MainMenu->addAction(QStringLiteral("&About"));
    AboutMenu->setObjectName(QStringLiteral("AboutMenu"));
    connect(ExitMenu, &QAction::triggered, this, &TSensorMainForm::ExitMenuClick);
    connect(AboutMenu, &QAction::triggered, this, &TSensorMainForm::AboutMenuClick);

    resize(kMainFormWidth, kMainFormHeight);
    KeepFrameOnScreen(this);

    // The router starts afresh with no tag windows, writing into these windows (and into the
    // transcript, when one is open).
    ResetOutputRouter();
    // windows_ has to exist before transcript_, which is given its raw pointer. The class declares
    // them in the same order, so transcript_ is destroyed first. The target that was installed
    // before is kept for the destructor to put back.
    windows_ = std::make_unique<WindowTargets>(this, ShowMemo);
    transcript_ = std::make_unique<TranscriptTarget>(windows_.get());
    targetBefore_ = SetOutputTarget(transcript_.get());
    // Every output call serves the windows, so they stay live while a script blocks the thread.
    SetProcessMessagesCallback(ServeEventsWhenDue);
    WaitInEventLoopForSleeps(true);
}

// Takes the hooks out while windows_ and transcript_ still live, since members are destroyed after
// this body; otherwise the router would be left with a dangling target. ShowMemo goes later still,
// deleted as a child widget by the base class, so it outlives windows_.
TSensorMainForm::~TSensorMainForm() {
    ScanTimer->stop();
    WaitInEventLoopForSleeps(false);
    SetProcessMessagesCallback(nullptr);
    SetOutputTarget(targetBefore_);
    // The tag windows close with windows_.
    if (SensorMainForm == this) {
        SensorMainForm = nullptr;
    }
}

// Steps the driver with Tick and, unlike ScanTimerElapsed, does not look at terminate_ first.
void TSensorMainForm::ScanTimerTimer() {
    RunScanTick([this] { return driver_.Tick(); });
}

void TSensorMainForm::ScanTimerElapsed() {
    if (terminate_.Requested()) {
        return; // the program is ending; no further tick starts
    }
    RunScanTick([this] { return driver_.Elapsed(); });
}

void TSensorMainForm::RunScanTick(const std::function<bool()>& tick) {
    ScanTimer->stop();
    // Ticks never nest: the outputs of this one serve the event queue, but the timer is off.
    if (!tick()) {
        terminate_.Request();
    }
    // The wait counts from the end of a tick: with an interval of 1000 ms, a tick that takes 3000
    // ms is followed by the next one 4000 ms after it began. The timer restarts even after a false
    // result, but ScanTimerElapsed then returns without doing anything.
    ScanTimer->start(ScanDriver::IntervalMs());
}

void TSensorMainForm::FormShow() {
    // A failed step asks the program to end, and start-up still runs to its last step.
    const StartupReport report{[this](const char* text) {
                                   ShowMessageBox(nullptr, text, BoxIcon::Warning);
                                   terminate_.Request();
                               },
                               [this] { WidenToHeaderLines(); }};
    RunStartupChecks(tags_, report);
    // Started last, so no tick runs while a start-up box is waiting for its answer. After a failed
    // check it starts too, and ScanTimerElapsed finds the request and runs no tick.
    ScanTimer->start();
}

int TSensorMainForm::PrintHeader(const char* title) {
    // The leading :: picks the free function; without it the name would find this method, which
    // would call itself without end. PrintTagInfo needs it for the same reason.
    return ::PrintHeader(title);
}

int TSensorMainForm::AddTag(const std::uint8_t* bytes, std::int32_t length) {
    return tags_.AddTag(bytes, length);
}

void TSensorMainForm::PrintTagInfo(const TagRecord* tag) {
    ::PrintTagInfo(tag);
}

int TSensorMainForm::GetLocalTag() {
    return ::GetLocalTag(tags_);
}

void TSensorMainForm::CheckTagRevs() {
    ::CheckTagRevs(tags_, [this](int tag) { windows_->HideVisibleTagWindow(tag); });
}

void TSensorMainForm::WidenToHeaderLines() {
    const QFontMetrics metrics = ShowMemo->fontMetrics();
    int widest = 0;
    for (const QString& line : ShowMemo->Text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The text's margins, the memo's frame and its scroll bar, and what the window has beside it.
    const int memoExtra = 2 * static_cast<int>(ShowMemo->document()->documentMargin()) +
                          2 * ShowMemo->frameWidth() +
                          ShowMemo->verticalScrollBar()->sizeHint().width();
    // With a widest line of 400 pixels, margins of 4, a frame of 1 and a scroll bar of 16,
    // memoExtra is 8 + 2 + 16 = 26. If the memo fills a window 281 wide, needed is 426 and the
    // window grows to that; a smaller result never narrows it.
    const int needed = widest + memoExtra + (width() - ShowMemo->width());
    if (needed > width()) {
        resize(needed, height());
    }
}

bool TSensorMainForm::RestoreWindowGeometry() {
    // Set ahead of the early return, so that tag windows take their saved places even when this
    // window has none.
    windows_->SetRememberGeometry(true);
    // The place of the window's inside, not the frame: a frame the next run guesses before the
    // window is shown would shift it.
    const QRect saved = OpenAppSettings()->value(kMainGeometryKey).toRect();
    const QScreen* shownOn = screen();
    // A key that was never saved reads as a null rectangle, which is not valid, so a first run
    // keeps the constructor's size and place.
    if (!saved.isValid() || shownOn == nullptr) {
        return false;
    }
    setGeometry(KeptOnScreen(saved, shownOn->availableGeometry()));
    return true;
}

void TSensorMainForm::SaveWindowGeometry() const {
    OpenAppSettings()->setValue(kMainGeometryKey, geometry());
    windows_->SaveTagWindowGeometry();
}

void TSensorMainForm::SetStatus(const char* text) {
    // Only a text that is exactly "." is the repeat mark; "..." is shown, and an empty text blanks
    // the line.
    if (text == nullptr || std::strcmp(text, ".") == 0) {
        return;
    }
    StatusLine->SetText(QString::fromLatin1(text));
}

void TSensorMainForm::SetPublishStatus(const QString& text) {
    SetOutputStatus(QStringLiteral("mqtt"), text);
}

void TSensorMainForm::SetOutputStatus(const QString& output, const QString& text) {
    // A reference into the map: the first report of an output inserts a null pointer, and the
    // assignment below stores the new label in that same entry. The status bar owns the labels, so
    // the map never deletes them.
    QLabel*& label = outputStatus_[output];
    if (label == nullptr) {
        label = new QLabel(StatusBar);
        label->setObjectName(output == QStringLiteral("mqtt") ? QStringLiteral("PublishStatus")
                                                              : "OutputStatus:" + output);
        StatusBar->addPermanentWidget(label);
    }
    label->setText(text);
}

void TSensorMainForm::ShowAlarmCount(int count) {
    // An empty text means nothing to report: the title goes back to the plain one and the label is
    // hidden. Were the text "2 alarms", the title would end in " (2 alarms)" and the label would
    // read "2 alarms raised".
    const QString text = QString::fromStdString(AlarmCountText(count));
    setWindowTitle(text.isEmpty() ? QString::fromLatin1(kProgramTitle)
                                  : QString::fromLatin1(kProgramTitle) + QStringLiteral(" (") +
                                        text + QStringLiteral(")"));
    if (alarmCount_ == nullptr) {
        alarmCount_ = new QLabel(StatusBar);
        alarmCount_->setObjectName(QStringLiteral("AlarmCount"));
        alarmCount_->setStyleSheet(QStringLiteral("color: #b00000"));
        StatusBar->addPermanentWidget(alarmCount_);
    }
    alarmCount_->setText(text.isEmpty() ? QString() : text + QStringLiteral(" raised"));
    alarmCount_->setVisible(!text.isEmpty());
}

void TSensorMainForm::FormClose() {
    terminate_.Request();
}

void TSensorMainForm::ExitMenuClick() {
    terminate_.Request();
}

void TSensorMainForm::ReadingsMenuClick() {
    if (readingsWindow_ != nullptr) {
        // All three calls are needed: show does nothing for a window that is already open but
        // covered, so it is also raised and given the focus.
        readingsWindow_->show();
        readingsWindow_->raise();
        readingsWindow_->activateWindow();
    }
}

void TSensorMainForm::AboutMenuClick() {
    ShowMessageBox(this, kAboutText, BoxIcon::None);
}

void TSensorMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        // Set before FormShow, whose message boxes can run an event loop: a second show event
        // arriving there would otherwise start the checks again. Later shows, as after hiding the
        // window, skip them too.
        shown_ = true;
        FormShow();
    }
}

void TSensorMainForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}
