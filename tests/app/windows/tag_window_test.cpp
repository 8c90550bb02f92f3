// The output router's passes through the real tag windows: the working and the front memo, their
// colours, a hidden window shown again, the empty text that ends the last pass, the growth of a
// window (up to its screen's height, then its text scrolls), and 8-bit text.
#include "app_fixture.h"

#include "app/windows/status_text.h"
#include "app/windows/tag_window.h"
#include "router/output_router.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <string>
#include <vector>

namespace {

std::string Text(const LineMemo* memo) {
    return memo->Text().toLatin1().toStdString();
}

QColor TextColour(const LineMemo* memo) {
    return memo->palette().color(QPalette::Text);
}

LineMemo* MemoA(const TClusterForm* window) {
    return Part<LineMemo>(*window, "MemoA");
}

LineMemo* MemoB(const TClusterForm* window) {
    return Part<LineMemo>(*window, "MemoB");
}

QLabel* SizeLabel(const TClusterForm* window) {
    return Part<QLabel>(*window, "SizeLabel");
}

std::string NumberedLines(int count, const char* word) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        lines += std::string(word) + " " + std::to_string(i) + "\n";
    }
    return lines;
}

int FrameHeight(const QWidget* window) {
    return window->frameGeometry().height() - window->height();
}

class TagWindowTest : public AppTest {
  protected:
    // One whole pass of `tag`: its lines, then output for the main window, which ends the pass.
    void Pass(int tag, const char* text) {
        CurrentTag = tag;
        OutputRouter(2, text);
        CurrentTag = -1;
        OutputRouter(2, "");
    }
};

TEST_F(TagWindowTest, FirstPassFillsMemoBBehindMemoAAndComesToTheFrontWhenItEnds) {
    CurrentTag = 3;
    OutputRouter(2, "first line\nsecond line\n");

    TClusterForm* window = TagWindow(3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Tressel Tag: #3");
    EXPECT_TRUE(window->isVisible());
    // While the pass runs, MemoA stays in front with its one empty line, now in maroon.
    EXPECT_EQ(window->ShownMemo(), MemoA(window));
    EXPECT_EQ(MemoA(window)->LineCount(), 1);
    EXPECT_EQ(Text(MemoA(window)), "");
    EXPECT_EQ(TextColour(MemoA(window)), kMaroon);
    EXPECT_EQ(Text(MemoB(window)), "first line\nsecond line");
    EXPECT_EQ(TextColour(MemoB(window)), kNavy);

    // The empty text after switching back to the main window ends the pass and adds nothing.
    CurrentTag = -1;
    OutputRouter(2, "");
    EXPECT_EQ(window->ShownMemo(), MemoB(window));
    EXPECT_EQ(Text(MemoB(window)), "first line\nsecond line");
    EXPECT_EQ(MainText(), "");
    EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{"tag3 2 first line",
                                                           "tag3 2 second line", "endpass tag3"}));
}

TEST_F(TagWindowTest, NextPassIsWrittenBehindWhileTheLastOneStaysInFront) {
    Pass(0, "pass one\n");
    TClusterForm* window = TagWindow(0);
    ASSERT_NE(window, nullptr);

    CurrentTag = 0;
    OutputRouter(2, "pass two\nmore\n");
    EXPECT_EQ(window->ShownMemo(), MemoB(window));
    EXPECT_EQ(Text(MemoB(window)), "pass one");
    EXPECT_EQ(TextColour(MemoB(window)), kMaroon);
    EXPECT_EQ(Text(MemoA(window)), "pass two\nmore");
    EXPECT_EQ(TextColour(MemoA(window)), kNavy);

    CurrentTag = -1;
    OutputRouter(2, "");
    EXPECT_EQ(window->ShownMemo(), MemoA(window));

    // A third pass goes back into MemoB, which is emptied first.
    Pass(0, "pass three\n");
    EXPECT_EQ(window->ShownMemo(), MemoB(window));
    EXPECT_EQ(Text(MemoB(window)), "pass three");
}

TEST_F(TagWindowTest, WindowTheUserClosedIsShownAgainWhenItsNextPassEnds) {
    Pass(1, "a\n");
    TClusterForm* window = TagWindow(1);
    ASSERT_NE(window, nullptr);
    window->close(); // a tag window is only hidden when closed
    ASSERT_FALSE(window->isVisible());
    ASSERT_EQ(TagWindow(1), window);

    CurrentTag = 1;
    OutputRouter(2, "b\n");
    EXPECT_FALSE(window->isVisible());
    CurrentTag = -1;
    OutputRouter(2, "");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Text(window->ShownMemo()), "b");
}

TEST_F(TagWindowTest, PassOfOneTagEndsWhenTheNextTagsOutputBegins) {
    CurrentTag = 0;
    OutputRouter(2, "zero\n");
    CurrentTag = 1;
    OutputRouter(2, "one\n");
    EXPECT_EQ(TagWindow(0)->ShownMemo(), MemoB(TagWindow(0)));
    EXPECT_EQ(TagWindow(1)->ShownMemo(), MemoA(TagWindow(1)));
    EXPECT_EQ(TranscriptLines(),
              (std::vector<std::string>{"tag0 2 zero", "endpass tag0", "tag1 2 one"}));
}

TEST_F(TagWindowTest, StatusForATagWithoutWindowCreatesItAndTheRepeatMarkLeavesItStanding) {
    CurrentTag = 5;
    OutputRouter(0, "Read the temperature --> ");
    ASSERT_NE(TagWindow(5), nullptr);
    StatusText* status = Part<StatusText>(*TagWindow(5), "StatusText");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Text(), "Read the temperature --> ");

    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {".", "Read the temperature --> "},
        {"..", ".."},
        {". ", ". "},
        {"Done\n", "Done\n"},
    };
    for (const Case& c : cases) {
        OutputRouter(0, c.text);
        EXPECT_EQ(status->Text().toStdString(), c.shown) << "after \"" << c.text << "\"";
    }
    EXPECT_EQ(Part<StatusText>(Form(), "StatusText")->Text(), "");
}

TEST_F(TagWindowTest, TextsAreSplitIntoLinesAndEmptyLinesAreKept) {
    struct Case {
        const char* text;
        const char* lines; // the memo's text: lines joined by line feeds
        int count;
    };
    const std::string longLine(600, 'x');
    const std::string longLines =
        std::string(251, 'x') + "\n" + std::string(251, 'x') + "\n" + std::string(98, 'x');
    const Case cases[] = {
        {"a\n\nb", "a\n\nb", 3},
        {"\n\nc\n", "\n\nc", 3}, // empty lines before any text are lines
                                 // too
        {"\n", "", 1},
        {"z", "z", 1},
        {longLine.c_str(), longLines.c_str(), 3},
    };
    for (const Case& c : cases) {
        Pass(0, c.text);
        const LineMemo* shown = TagWindow(0)->ShownMemo();
        EXPECT_EQ(Text(shown), c.lines) << "text \"" << c.text << "\"";
        EXPECT_EQ(shown->LineCount(), c.count) << "text \"" << c.text << "\"";
        // Lines wider than the window are shown from their start.
        EXPECT_EQ(shown->horizontalScrollBar()->value(), 0) << "text \"" << c.text << "\"";
    }
}

TEST_F(TagWindowTest, EachByteIsShownAsOneCharacter) {
    // 0xB0 is a degree sign in Latin-1; C3 A9 would be one character if decoded as UTF-8.
    const char text[] = "21.5 \xB0"
                        "C \xC3\xA9\n";
    const QString expected =
        QString(QChar(0x32)) + "1.5 " + QChar(0xB0) + "C " + QChar(0xC3) + QChar(0xA9);
    Pass(2, text);
    EXPECT_EQ(TagWindow(2)->ShownMemo()->Text(), expected);
    OutputRouter(2, text);
    EXPECT_EQ(Part<LineMemo>(Form(), "ShowMemo")->Text(), expected);
    OutputRouter(0, text);
    EXPECT_EQ(Part<StatusText>(Form(), "StatusText")->Text(), expected + "\n");
}

TEST_F(TagWindowTest, OnlyALineFeedEndsALineAndALongLineIsScrolledToNotCut) {
    // A lone carriage return is a character of its line, shown as its sign.
    Pass(1, "Time: 12\r34\nnext\n");
    TClusterForm* window = TagWindow(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ShownMemo()->LineCount(), 2);
    EXPECT_EQ(window->ShownMemo()->Text(),
              QStringLiteral("Time: 12") + QChar(0x240D) + QStringLiteral("34\nnext"));

    const std::string wide = "Description: " + std::string(150, 'x') + "\n";
    Pass(1, wide.c_str());
    window->show();
    QApplication::processEvents();
    const LineMemo* memo = window->ShownMemo();
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(memo->LineCount(), 1);
    EXPECT_GT(memo->horizontalScrollBar()->maximum(), 0) << "the line's end is out of reach";
}

TEST_F(TagWindowTest, WindowGrowsToFitAPassAndNeverShrinks) {
    Pass(0, "x\n");
    TClusterForm* window = TagWindow(0);
    ASSERT_NE(window, nullptr);
    // A line height of 14 and a memo area 30 pixels high.
    SizeLabel(window)->resize(SizeLabel(window)->width(), 14);
    window->resize(window->width(), window->height() - window->MemoAreaHeight() + 30);
    window->layout()->activate();
    ASSERT_EQ(window->MemoAreaHeight(), 30);
    const int before = window->height();

    std::string tenLines;
    for (int i = 0; i < 10; ++i) {
        tenLines += "line " + std::to_string(i) + "\n";
    }
    Pass(0, tenLines.c_str());
    EXPECT_EQ(window->height(), before + 135); // 10 x 14 + 25 - 30
    EXPECT_EQ(window->MemoAreaHeight(), 10 * 14 + 25);

    Pass(0, "1\n2\n3\n4\n5\n");
    EXPECT_EQ(window->height(), before + 135);
}

TEST_F(TagWindowTest, PassThatFitsLeavesTheWindowAsItIs) {
    Pass(0, "x\n");
    TClusterForm* window = TagWindow(0);
    SizeLabel(window)->resize(SizeLabel(window)->width(), 14);
    window->resize(window->width(), window->height() - window->MemoAreaHeight() + 30);
    window->layout()->activate();
    const int before = window->height();
    Pass(0, "1\n2\n"); // 28 pixels of lines in a 30-pixel area
    EXPECT_EQ(window->height(), before);
}

TEST_F(TagWindowTest, WindowStopsAtItsScreensHeightAndItsTextScrollsFromWhereThePersonWas) {
    Pass(0, "x\n");
    TClusterForm* window = TagWindow(0);
    ASSERT_NE(window, nullptr);
    window->SetAvailableHeight(200); // a small screen
    EXPECT_EQ(window->ShownMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    Pass(0, NumberedLines(60, "line").c_str());
    const int fitted = 200 - FrameHeight(window);
    EXPECT_EQ(window->height(), fitted);
    for (const LineMemo* memo : {MemoA(window), MemoB(window)}) {
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
    QScrollBar* bar = window->ShownMemo()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0); // the last lines are there to scroll to
    EXPECT_EQ(bar->value(), 0);

    // Scrolled to the end, the person stays there through the next pass.
    bar->setValue(bar->maximum());
    const int end = bar->value();
    Pass(0, NumberedLines(60, "next").c_str());
    EXPECT_EQ(window->height(), fitted);
    EXPECT_EQ(window->ShownMemo()->verticalScrollBar()->value(), end);
    EXPECT_EQ(window->ShownMemo()->document()->lastBlock().text(), "next 59");

    // Back at the top, a pass is shown from its first line.
    window->ShownMemo()->verticalScrollBar()->setValue(0);
    Pass(0, NumberedLines(60, "third").c_str());
    EXPECT_EQ(window->ShownMemo()->verticalScrollBar()->value(), 0);
}

TEST_F(TagWindowTest, TagLongerThanItsScreenGivesAWindowOfTheScreensHeightOnTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(available.height(), 0);
    // More lines than any pixel row of the screen could show.
    Pass(0, NumberedLines(available.height(), "sensor").c_str());
    TClusterForm* window = TagWindow(0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->frameGeometry().height(), available.height());
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    EXPECT_EQ(window->ShownMemo()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(window->ShownMemo()->verticalScrollBar()->maximum(), 0);
}

TEST_F(TagWindowTest, TextAreaWithALineLimitKeepsTheLatestLines) {
    LineMemo memo;
    memo.setMaximumBlockCount(3);
    for (const char* line : {"", "", "a", "b", "c"}) {
        memo.AddLine(line);
    }
    EXPECT_EQ(Text(&memo), "a\nb\nc");
    EXPECT_EQ(memo.LineCount(), 3);
}

} // namespace
