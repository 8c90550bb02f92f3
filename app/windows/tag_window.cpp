#include "app/windows/tag_window.h"

#include "app/windows/frame_keeper.h"
#include "app/windows/status_text.h"
#include "app/windows/window_fonts.h"
#include "app/windows/window_placement.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTopPanelHeight = 13;
constexpr int kStatusBarHeight = 19;
constexpr int kSizeLabelLeft = 64;
constexpr int kSizeLabelWidth = 47;

void SetTextColour(QPlainTextEdit* memo, const QColor& colour) {
    QPalette palette = memo->palette();
    palette.setColor(QPalette::Text, colour);
    memo->setPalette(palette);
}

LineMemo* MakeMemo(QWidget* parent) {
    auto* memo = new LineMemo(parent);
    memo->setFont(MemoFont());
    // Lines are never wrapped (their texts are the router's): a long one is scrolled to.
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window is as small as its designed 60 pixels until its text makes it grow.
    memo->setMinimumSize(1, 1);
    SetTextColour(memo, Qt::black);
    memo->SetHoldLines(true); // a pass is written behind the front memo, unseen
    return memo;
}

} // namespace

TClusterForm::TClusterForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QStringLiteral("Tressel Tag"));
    setFont(FormFont());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameShape(QFrame::Panel);
    TopPanel->setFrameShadow(QFrame::Raised);
    TopPanel->setFixedHeight(kTopPanelHeight);

    SizeLabel = new QLabel(QStringLiteral("SizeLabel"), TopPanel);
    SizeLabel->setObjectName(QStringLiteral("SizeLabel"));
    SizeLabel->setFont(MemoFont());
    SizeLabel->setGeometry(kSizeLabelLeft, 0, kSizeLabelWidth,
                           QFontMetrics(MemoFont()).lineSpacing());
    SizeLabel->hide();

    // MemoB is made first and MemoA laid over it.
    memoArea_ = new QWidget(this);
    memos_ = new QStackedLayout(memoArea_);
    memos_->setContentsMargins(0, 0, 0, 0);
    MemoB = MakeMemo(memoArea_);
    MemoA = MakeMemo(memoArea_);
    MemoB->setObjectName(QStringLiteral("MemoB"));
    MemoA->setObjectName(QStringLiteral("MemoA"));
    memos_->addWidget(MemoB);
    memos_->addWidget(MemoA);
    memos_->setCurrentWidget(MemoA);
    MemoA->SetOneEmptyLine();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(kStatusBarHeight);
    StatusBar->setSizeGripEnabled(false);
    StatusLine = new StatusText(StatusBar);
    StatusBar->addWidget(StatusLine, 1);

    layout->addWidget(TopPanel);
    layout->addWidget(memoArea_, 1);
    layout->addWidget(StatusBar);

    resize(kClusterFormWidth, kClusterFormHeight);
    KeepFrameOnScreen(this);
}

void TClusterForm::StartOutput() {
    WorkingMemo()->ClearLines();
    SetTextColour(FrontMemo(), kMaroon);
    SetTextColour(WorkingMemo(), kNavy);
}

void TClusterForm::AddOutput(const char* text) {
    WorkingMemo()->AddLine(text);
}

void TClusterForm::EndOutput() {
    LineMemo* working = WorkingMemo();
    LineMemo* front = FrontMemo();
    // Where the person has scrolled the pass they see; the new pass is shown at the same place.
    const int scrolledTo = front->verticalScrollBar()->value();
    working->ReleaseLines();
    // Shown from its first line and first column, however long its lines are.
    working->moveCursor(QTextCursor::Start);
    memos_->setCurrentWidget(working);
    // The memo area's height must be the laid-out one, also for a window that is hidden.
    if (QLayout* outer = layout()) {
        outer->activate();
    }
    int grown =
        GrownWindowHeight(working->LineCount(), SizeLabel->height(), MemoAreaHeight(), height());
    if (working->document()->idealWidth() > working->viewport()->width()) {
        // The horizontal scroll bar takes a line's room at the bottom: grown by it too.
        grown += working->horizontalScrollBar()->sizeHint().height();
    }
    const int fitted =
        FittedWindowHeight(grown, AvailableHeight(), frameGeometry().height() - height());
    if (fitted < grown) {
        // Lines beyond the screen's bottom are reached by scrolling.
        MemoA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    if (fitted > height()) {
        resize(width(), fitted);
        KeepOnScreen();
    }
    if (scrolledTo > 0) {
        if (QLayout* outer = layout()) {
            outer->activate();
        }
        working->verticalScrollBar()->setValue(scrolledTo);
    }
    SwapPanes(panes_);
}

void TClusterForm::SetAvailableHeight(int height) {
    availableHeight_ = height;
}

int TClusterForm::AvailableHeight() const {
    if (availableHeight_ > 0) {
        return availableHeight_;
    }
    const QScreen* shownOn = screen();
    if (shownOn == nullptr) {
        return 0;
    }
    // Grown down from where the window stands, so that it does not climb over the title bars of
    // the tag windows stacked above it; only a window left with less than half the screen's
    // height below its top takes the screen's height (and is moved up).
    const QRect available = shownOn->availableGeometry();
    const int top = std::max(frameGeometry().top(), available.top());
    if (lowestBottom_ > 0) {
        // Placed among other windows: grown down only, to the bottom it was given.
        // Less the part of the frame not added yet, which FittedWindowHeight does not count.
        const int unframed = FrameExtra() - (frameGeometry().height() - height());
        return std::max(1, std::min(lowestBottom_, available.bottom() + 1) - top - unframed);
    }
    const int below = available.bottom() + 1 - top;
    return below >= available.height() / 2 ? below : available.height();
}

void TClusterForm::FillToLowestBottom() {
    if (lowestBottom_ <= 0) {
        return;
    }
    const int wanted = lowestBottom_ - frameGeometry().top() - FrameExtra();
    if (wanted > height()) {
        MemoA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        MemoB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        resize(width(), wanted);
    }
}

int TClusterForm::FrameExtra() const {
    return std::max(frameGeometry().height() - height(), frameGuess_);
}

int TClusterForm::StatusBarHeight() const {
    return StatusBar->height();
}

void TClusterForm::KeepOnScreen() {
    const QScreen* shownOn = screen();
    if (shownOn == nullptr || availableHeight_ > 0) {
        return;
    }
    const QRect available = shownOn->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.bottom() > available.bottom()) {
        move(frame.left(), std::max(available.top(), available.bottom() + 1 - frame.height()));
    }
}

void TClusterForm::SetStatus(const char* text) {
    if (text == nullptr || std::strcmp(text, ".") == 0) {
        return;
    }
    StatusLine->SetText(QString::fromLatin1(text));
}

LineMemo* TClusterForm::ShownMemo() const {
    return static_cast<LineMemo*>(memos_->currentWidget());
}

int TClusterForm::MemoAreaHeight() const {
    return memoArea_->height();
}
