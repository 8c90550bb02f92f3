// Window places remembered between runs: the main window's and each tag window's, only where the
// program asks for them (never in a test run's fresh windows).
#include "app_fixture.h"

#include "app/windows/app_settings.h"
#include "app/windows/line_memo.h"
#include "app/windows/window_targets.h"

namespace {

class WindowGeometryTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        OpenAppSettings()->clear();
    }
    void TearDown() override {
        OpenAppSettings()->clear();
        AppTest::TearDown();
    }
    LineMemo mainText;
};

TEST_F(WindowGeometryTest, TagWindowTakesItsSavedPlaceOnlyWhenRemembering) {
    const QRect saved(120, 140, 300, 222);
    {
        WindowTargets first(&Form(), &mainText);
        first.CreateTagWindow(5, "Tressel Tag: #5");
        ASSERT_NE(TagWindow(5), nullptr);
        TagWindow(5)->setGeometry(saved);
        first.SaveTagWindowGeometry();
    }
    ASSERT_EQ(TagWindow(5), nullptr); // closed with its targets
    {
        WindowTargets fresh(&Form(), &mainText);
        fresh.CreateTagWindow(5, "Tressel Tag: #5");
        EXPECT_NE(TagWindow(5)->geometry(), saved);
        EXPECT_EQ(TagWindow(5)->size(), QSize(kClusterFormWidth, kClusterFormHeight));
    }
    {
        WindowTargets remembering(&Form(), &mainText);
        remembering.SetRememberGeometry(true);
        remembering.CreateTagWindow(5, "Tressel Tag: #5");
        EXPECT_EQ(TagWindow(5)->geometry(), saved);
        // Another tag has no saved place: placed afresh.
        remembering.CreateTagWindow(6, "Tressel Tag: #6");
        EXPECT_EQ(TagWindow(6)->size(), QSize(kClusterFormWidth, kClusterFormHeight));
    }
}

TEST_F(WindowGeometryTest, MainWindowRestoresWhatItSaved) {
    EXPECT_FALSE(Form().RestoreWindowGeometry()); // nothing saved yet
    const QRect saved(30, 40, 512, 333);
    Form().setGeometry(saved);
    Form().SaveWindowGeometry();
    Form().setGeometry(0, 0, 281, 352);
    EXPECT_TRUE(Form().RestoreWindowGeometry());
    EXPECT_EQ(Form().geometry(), saved);
}

TEST_F(WindowGeometryTest, MainWindowIsWideEnoughForItsHeaderLines) {
    Form().show(); // prints the header
    const QFontMetrics metrics = Part<LineMemo>(Form(), "ShowMemo")->fontMetrics();
    const int copyright = metrics.horizontalAdvance(
        QStringLiteral("Copyright (c) the Tressel sensor monitor authors"));
    EXPECT_GT(Part<LineMemo>(Form(), "ShowMemo")->viewport()->width(), copyright);
}

} // namespace
