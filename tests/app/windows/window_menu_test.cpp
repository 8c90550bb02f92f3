// The Window menu: which windows it lists and in what order, bringing one to the front, and Tile
// and Cascade on the offscreen screen.
#include "app/windows/window_menu.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Separators come back as "-", so one list comparison checks both the entries and their grouping.
// Some callers drop the result and call this only for the signal, which has to go out before an
// entry is looked up.
QStringList EntryTexts(QMenu* menu) {
    emit menu->aboutToShow(); // as when it opens
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// Matches the whole text, mnemonic ampersand included: "&Tile" finds the action, "Tile" does not.
// The first match wins, and null means no such entry.
QAction* Entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

TEST(WindowMenu, ListsEveryShownWindowInOrderAndBringsOneBack) {
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Tressel Sensor"));
    QMenu* menu = AddWindowMenu(main.menuBar());
    main.show();
    QWidget readings; // as the readings window names itself
    readings.setObjectName(QStringLiteral("ReadingsWindow"));
    readings.setWindowTitle(QStringLiteral("Tressel readings"));
    readings.show();
    std::vector<std::unique_ptr<QWidget>> tags;
    // Created out of order on purpose. The expected list has #0, #2, #10, which is neither
    // creation order nor plain text order; the latter would put #10 before #2.
    for (const char* title : {"Tressel Tag: #10", "Tressel Tag: #2", "Tressel Tag: #0"}) {
        tags.push_back(std::make_unique<QWidget>());
        tags.back()->setWindowTitle(QString::fromLatin1(title));
        tags.back()->show();
    }
    // Never shown, so its absence from the expected list proves that merely existing does not earn
    // a window an entry.
    QWidget hidden; // a superseded tag's window
    hidden.setWindowTitle(QStringLiteral("Tressel Tag: #3"));
    QDialog dialog; // a dialog is no window of this menu
    dialog.setWindowTitle(QStringLiteral("Alarm settings"));
    dialog.show();

    EXPECT_EQ(EntryTexts(menu),
              (QStringList{QStringLiteral("&Tile"), QStringLiteral("&Cascade"), QStringLiteral("-"),
                           QStringLiteral("Tressel Sensor"), QStringLiteral("Tressel readings"),
                           QStringLiteral("Tressel Tag: #0"), QStringLiteral("Tressel Tag: #2"),
                           QStringLiteral("Tressel Tag: #10")}));

    // A minimised window comes back by its entry.
    tags[1]->showMinimized();
    EntryTexts(menu);
    QAction* entry = Entry(menu, QStringLiteral("Tressel Tag: #2"));
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // Qt counts a minimised window as visible, so isVisible() alone would pass even if the entry
    // did nothing.
    EXPECT_FALSE(tags[1]->isMinimized());
    EXPECT_TRUE(tags[1]->isVisible());
}

TEST(WindowMenu, TileAndCascadeKeepEveryWindowOnTheScreen) {
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Tressel Sensor"));
    QMenu* menu = AddWindowMenu(main.menuBar());
    main.show();
    std::vector<std::unique_ptr<QWidget>> tags;
    for (int i = 0; i < 5; ++i) {
        tags.push_back(std::make_unique<QWidget>());
        tags.back()->setWindowTitle(QStringLiteral("Tressel Tag: #%1").arg(i));
        // Moving such a window cannot bring it inside the screen, so both commands have to shrink
        // it too.
        tags.back()->resize(344, 2000); // taller than any screen
        tags.back()->show();
    }
    const QRect screen = main.screen()->availableGeometry();
    const auto windows = ProgramWindows();
    // The main window and five tags. The list is taken once, so both loops below check the same
    // windows in the same order.
    ASSERT_EQ(windows.size(), 6);

    EntryTexts(menu);
    Entry(menu, QStringLiteral("&Tile"))->trigger();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // The frame includes the title bar and borders, which geometry() would leave out.
        EXPECT_TRUE(screen.contains(windows[i]->frameGeometry())) << i;
        for (qsizetype j = 0; j < i; ++j) {
            EXPECT_FALSE(windows[i]->frameGeometry().intersects(windows[j]->frameGeometry()))
                << i << " covers " << j;
        }
    }

    EntryTexts(menu);
    Entry(menu, QStringLiteral("&Cascade"))->trigger();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        EXPECT_TRUE(screen.contains(windows[i]->frameGeometry())) << i;
        if (i > 0) {
            // Cascaded windows may overlap, so the check is instead that each one starts strictly
            // lower and further right than the one before it in the list.
            EXPECT_GT(windows[i]->y(), windows[i - 1]->y()) << i;
            EXPECT_GT(windows[i]->x(), windows[i - 1]->x()) << i;
        }
    }
}

} // namespace
