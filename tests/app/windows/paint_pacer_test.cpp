// Windows painted at most once in the paint interval: a burst of changes is painted a few times,
// not once for each change, and the last change always reaches the screen (a held request is
// made again, never dropped; a window that stopped painting would show stale texts for ever).
#include "app/windows/paint_pacer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CountingLabel : public QLabel {
  public:
    using QLabel::QLabel;
    int paints = 0;
    QString painted; // the text of the last paint

  protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        painted = text();
        QLabel::paintEvent(event);
    }
};

TEST(PaintPacer, ABurstIsPaintedAFewTimesAndItsLastChangeAlways) {
    PaintPacer pacer;
    qApp->installEventFilter(&pacer);
    for (const int changes : {1, 2, 200}) {
        SCOPED_TRACE(changes);
        CountingLabel label(QStringLiteral("start"));
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        ASSERT_TRUE(QTest::qWaitFor([&] { return label.painted == "start"; }, 5000));
        label.paints = 0;
        const QString last = QStringLiteral("change %1").arg(changes);
        QElapsedTimer burst;
        burst.start();
        for (int i = 1; i <= changes; ++i) {
            label.setText(QStringLiteral("change %1").arg(i));
            QCoreApplication::processEvents(); // as output calls and waits serve the windows
        }
        EXPECT_EQ(label.text(), last) << "the widget itself changes at once";
        EXPECT_TRUE(QTest::qWaitFor([&] { return label.painted == last; }, 5000))
            << "the last change was never painted";
        if (changes == 200) {
            // At most one paint an interval while the burst lasted (however slow the machine),
            // the last change's, and a few for the window system's own expose.
            const qint64 intervals = burst.elapsed() / kPaintInterval.count() + 1;
            EXPECT_LE(label.paints, intervals + 3)
                << "every change of a burst painted (" << burst.elapsed() << " ms)";
        }
    }
    qApp->removeEventFilter(&pacer);
}

} // namespace
