// A status text follows a burst of texts a few times, never once for each, and always ends on the
// burst's last text (a status that stopped following would show a stale step for ever); a font
// change lays the kept texts out again.
#include "app/windows/status_text.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CountingStatusText : public StatusText {
  public:
    using StatusText::StatusText;
    int paints = 0;
    QString painted; // the text on the screen at the last paint

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        painted = ShownText();
        StatusText::paintEvent(event);
    }
};

TEST(StatusText, ABurstIsShownAFewTimesAndItsLastTextAlways) {
    for (const int texts : {1, 2, 300}) {
        SCOPED_TRACE(texts);
        CountingStatusText status;
        status.resize(300, 19);
        status.SetText(QStringLiteral("start"));
        status.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&status));
        ASSERT_TRUE(QTest::qWaitFor([&] { return status.painted == "start"; }, 5000));
        status.paints = 0;
        const QString last = QStringLiteral("step %1 -->").arg(texts);
        QElapsedTimer burst;
        burst.start();
        for (int i = 1; i <= texts; ++i) {
            status.SetText(QStringLiteral("step %1 -->").arg(i));
            EXPECT_EQ(status.Text(), QStringLiteral("step %1 -->").arg(i))
                << "the text itself follows at once";
            QCoreApplication::processEvents(); // as output calls and waits serve the windows
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.painted == last; }, 5000))
            << "the last text was never shown; shown: " << status.ShownText().toStdString();
        EXPECT_EQ(status.ShownText(), last);
        if (texts == 300) {
            // One text shown an interval while the burst lasted (however slow the machine), the
            // last text, and a paint or two of the window system's own.
            const qint64 intervals = burst.elapsed() / kStatusShowInterval.count() + 1;
            EXPECT_LE(status.paints, intervals + 3)
                << "every text of a burst shown (" << burst.elapsed() << " ms)";
        }
    }
}

// What `status` shows, as pixels.
QImage Shown(StatusText& status) {
    return status.grab().toImage();
}

TEST(StatusText, AFontChangeLaysTheTextsOutAgain) {
    const QString text = QStringLiteral("Session valid, delay 100ms complete\n");
    QFont larger = QApplication::font();
    larger.setPointSize(larger.pointSize() * 2);

    StatusText changed;
    changed.resize(400, 40);
    changed.SetText(text);
    const QImage before = Shown(changed);
    changed.setFont(larger);

    StatusText laidOutLarger;
    laidOutLarger.resize(400, 40);
    laidOutLarger.setFont(larger);
    laidOutLarger.SetText(text);

    EXPECT_NE(before, Shown(laidOutLarger)) << "the two fonts look alike; the test shows nothing";
    EXPECT_EQ(Shown(changed), Shown(laidOutLarger));
}

} // namespace
