/*
 * Lists the program's visible, titled top-level windows in a set order, and raises one of them or
 * rearranges them all. The menu reads ProgramWindows whenever it is about to show, and Tile and
 * Cascade read it again at the click. The order of that list also decides the layout: PlaceFrames
 * matches windows to the computed frames by index and raises them in turn, so the last one ends on
 * top.
 */
#include "app/windows/window_menu.h"

#include "app/windows/window_placement.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Where a window comes in the menu: the main window, the readings window, then the rest.
int RankOf(const QWidget* window) {
    if (qobject_cast<const QMainWindow*>(window) != nullptr) {
        return 0;
    }
    // Told by its object name, not its title: under another name it would sort among the rest.
    return window->objectName() == QLatin1String("ReadingsWindow") ? 1 : 2;
}

// Titles in the order a person counts: "Tag: #2" before "Tag: #10".
bool TitleBefore(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const qsizetype startA = i;
            const qsizetype startB = j;
            while (i < a.size() && a[i].isDigit()) {
                ++i;
            }
            while (j < b.size() && b[j].isDigit()) {
                ++j;
            }
            // Digit runs compare as whole numbers: 2 is below 10, though by characters '1' would
            // come before '2'. Leading zeros do not count, and a run too long for 64 bits reads as
            // 0.
            const qulonglong x = a.mid(startA, i - startA).toULongLong();
            const qulonglong y = b.mid(startB, j - startB).toULongLong();
            if (x != y) {
                return x < y;
            }
            continue;
        }
        if (a[i] != b[j]) {
            return a[i] < b[j];
        }
        ++i;
        ++j;
    }
    // One title is used up here, so the one with less left comes first: "Plot" before "Plot 2".
    return a.size() - i < b.size() - j;
}

// A frame's margins as the window manager drew them, or a title bar's guess before it has.
QMargins FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    // Before the native window exists the margins are zero; CascadeWindows takes a top of 0 as no
    // title bar.
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Puts each window's frame at `frames[i]` and raises them in that order.
void PlaceFrames(const QList<QWidget*>& windows, const std::vector<QRect>& frames) {
    // The bound on `frames` matters when TiledFrames returns none, as for an empty screen area: no
    // window is then touched.
    for (qsizetype i = 0; i < windows.size() && i < qsizetype(frames.size()); ++i) {
        QWidget* window = windows[i];
        if (window->isMinimized() || window->isMaximized()) {
            window->showNormal();
        }
        // setGeometry places the inside of a window, so the frame's margins come off first;
        // otherwise neighbours would overlap by their borders.
        const QRect inside = frames[std::size_t(i)].marginsRemoved(FrameMargins(window));
        window->setGeometry(inside.normalized().isEmpty() ? frames[std::size_t(i)] : inside);
        window->raise();
    }
}

QRect AvailableOf(const QWidget* anchor) {
    const QScreen* screen = anchor != nullptr ? anchor->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

} // namespace

QList<QWidget*> ProgramWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A minimised window still counts as visible in Qt and stays listed. Dialogs, popups and
        // tool windows have other window types and fall out here.
        if (widget->isVisible() && widget->windowType() == Qt::Window &&
            !widget->windowTitle().isEmpty()) {
            windows << widget;
        }
    }
    // Windows of equal rank and title keep the order in which Qt listed them.
    std::stable_sort(windows.begin(), windows.end(), [&](const QWidget* a, const QWidget* b) {
        if (RankOf(a) != RankOf(b)) {
            return RankOf(a) < RankOf(b);
        }
        return TitleBefore(a->windowTitle(), b->windowTitle());
    });
    return windows;
}

void BringToFront(QWidget* window) {
    // show() alone would leave a minimised window minimised.
    if (window->isMinimized()) {
        window->showNormal();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void TileWindows(const QWidget* anchor) {
    const QList<QWidget*> windows = ProgramWindows();
    PlaceFrames(windows, TiledFrames(AvailableOf(anchor), int(windows.size())));
}

void CascadeWindows(const QWidget* anchor) {
    const QList<QWidget*> windows = ProgramWindows();
    std::vector<QSize> sizes;
    int title = 0;
    for (const QWidget* window : windows) {
        // Taken before PlaceFrames restores anything, so a maximised window brings its maximised
        // size, which CascadedFrames cuts to what fits.
        sizes.push_back(window->frameGeometry().size());
        // The tallest title bar sets the step for all, so that no title is covered by the next
        // window.
        title = std::max(title, FrameMargins(window).top());
    }
    // Without a window manager's title bars, a step a title bar would take.
    constexpr int kBareTitleStep = 24;
    PlaceFrames(windows,
                CascadedFrames(AvailableOf(anchor), sizes, title > 0 ? title : kBareTitleStep));
}

QMenu* AddWindowMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("&Window"));
    menu->setObjectName(QStringLiteral("WindowMenu"));
    // The bar must already sit in its window here: the owner is the anchor whose screen Tile and
    // Cascade use, and its end also ends the entries' connections.
    QWidget* owner = bar->window();
    const auto fill = [menu, owner] {
        // Clearing deletes the old actions together with their connections, so entries don't pile
        // up from one opening to the next.
        menu->clear();
        QAction* tile = menu->addAction(QStringLiteral("&Tile"));
        tile->setObjectName(QStringLiteral("TileMenu"));
        QObject::connect(tile, &QAction::triggered, owner, [owner] { TileWindows(owner); });
        QAction* cascade = menu->addAction(QStringLiteral("&Cascade"));
        cascade->setObjectName(QStringLiteral("CascadeMenu"));
        QObject::connect(cascade, &QAction::triggered, owner, [owner] { CascadeWindows(owner); });
        menu->addSeparator();
        for (QWidget* window : ProgramWindows()) {
            QAction* entry = menu->addAction(window->windowTitle());
            entry->setCheckable(true);
            entry->setChecked(window->isActiveWindow());
            // The window may be destroyed between the filling and the click; the pointer is then
            // null and the entry does nothing.
            QPointer<QWidget> target(window);
            QObject::connect(entry, &QAction::triggered, owner, [target] {
                if (target) {
                    BringToFront(target);
                }
            });
        }
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, fill);
    // Filled now as well, so that the entries are there before the menu first opens.
    fill();
    return menu;
}
