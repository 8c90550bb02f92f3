// The Window menu of the main and readings windows: every window of the program, each brought to
// the front by its entry, and Tile and Cascade, which rearrange the shown ones on their screen.
#pragma once

#include <QList>

class QMenu;
class QMenuBar;
class QWidget;

// The program's shown windows in the menu's order: the main window, the readings window, the
// tag windows by number, then the rest (plots) by title. Dialogs and menus are not windows here.
QList<QWidget*> ProgramWindows();

// Shows `window` (again, when it was minimised), raises it and gives it the keys.
void BringToFront(QWidget* window);

// Tiles or cascades ProgramWindows() on the available area of `anchor`'s screen, frames counted.
void TileWindows(const QWidget* anchor);
void CascadeWindows(const QWidget* anchor);

// Adds "&Window" to `bar`: its window entries are made afresh each time it opens. Object names:
// WindowMenu, TileMenu, CascadeMenu.
QMenu* AddWindowMenu(QMenuBar* bar);
