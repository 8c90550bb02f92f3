#include "app/windows/window_targets.h"

#include "app/windows/app_settings.h"
#include "app/windows/line_memo.h"
#include "app/windows/main_window.h"
#include "app/windows/window_placement.h"

#include <QScreen>

#include <algorithm>

namespace {

// How far apart tag windows stacked in one place are when there is no title bar to show.
constexpr int kUnframedTitleStep = 24;

QString TagGeometryKey(int tag) {
    return QStringLiteral("tagWindows/%1/geometry").arg(tag);
}

} // namespace

TClusterForm* WindowTargets::TagWindowAt(int tag) const {
    if (tag < 0 || tag >= kTagWindowCount) {
        return nullptr;
    }
    return tagWindows_[static_cast<std::size_t>(tag)].get();
}

void WindowTargets::AppendMainLine(const char* line) {
    mainText_->AddLine(line);
}

void WindowTargets::SetMainStatus(const char* text) {
    mainForm_->SetStatus(text);
}

void WindowTargets::CreateTagWindow(int tag, const char* caption) {
    // A second call for the same tag keeps the first window with its text, caption and place.
    if (tag < 0 || tag >= kTagWindowCount || TagWindowAt(tag) != nullptr) {
        return;
    }
    auto& window = tagWindows_[static_cast<std::size_t>(tag)];
    window = std::make_unique<TClusterForm>();
    window->setWindowTitle(QString::fromLatin1(caption));
    if (!RestoreTagWindowGeometry(tag, *window)) {
        PlaceTagWindow(*window);
    }
    window->show();
}

void WindowTargets::PlaceTagWindow(TClusterForm& window) {
    const QScreen* screen = mainForm_->screen();
    if (screen == nullptr) {
        return;
    }
    const QRect mainFrame = mainForm_->frameGeometry();
    int besideRight = mainFrame.right();
    if (const QWidget* readings = mainForm_->ReadingsWindow();
        readings != nullptr && readings->isVisible()) {
        besideRight = std::max(besideRight, readings->frameGeometry().right());
    }
    // A window manager's title bar, as it framed the main window; a bare window's own height
    // otherwise, so stacked ones still show a strip each.
    const int title = std::max(mainFrame.height() - mainForm_->height(), kUnframedTitleStep);
    // A status bar and the frame's bottom edge, as the main window's frame has it.
    const int status =
        window.StatusBarHeight() + std::max(0, mainFrame.bottom() - mainForm_->geometry().bottom());
    const QRect available = screen->availableGeometry();
    const int frameWidth = window.frameGeometry().width();
    const QPoint place =
        TiledTagWindowPlace(available, besideRight, mainFrame, frameWidth, title, placedWindows_);
    window.move(place);
    // Below the main window, in a column with room for one window only: the window takes all of
    // it, so that fewer of its lines are cut.
    const int room = mainFrame.right() + 1 - place.x();
    if (place.y() > mainFrame.bottom() && room > frameWidth && room < 2 * frameWidth + kWindowGap) {
        const int sides = std::max(0, mainFrame.width() - mainForm_->width());
        window.resize(room - sides, window.height());
    }
    window.SetLowestBottom(TagWindowBottom(available, besideRight, mainFrame, frameWidth, title,
                                           status, placedWindows_),
                           mainFrame.height() - mainForm_->height());
    ++placedWindows_;
    // Once windows are stacked, each fills down to its bottom, so that every status bar shows.
    if (placedWindows_ > TagWindowSlotCount(available, besideRight, mainFrame, frameWidth, title)) {
        for (const auto& placed : tagWindows_) {
            if (placed != nullptr) {
                placed->FillToLowestBottom();
            }
        }
        window.FillToLowestBottom();
    }
}

bool WindowTargets::RestoreTagWindowGeometry(int tag, TClusterForm& window) const {
    if (!rememberGeometry_) {
        return false;
    }
    // The place of the window's inside, as for the main window.
    const QRect saved = OpenAppSettings()->value(TagGeometryKey(tag)).toRect();
    const QScreen* screen = window.screen();
    // A tag with no saved entry yields a null rectangle, which is not valid, so the caller tiles
    // the window instead.
    if (!saved.isValid() || screen == nullptr) {
        return false;
    }
    window.setGeometry(KeptOnScreen(saved, screen->availableGeometry()));
    return true;
}

void WindowTargets::SaveTagWindowGeometry() const {
    const auto settings = OpenAppSettings();
    for (int tag = 0; tag < kTagWindowCount; ++tag) {
        // Tags without a window in this run are skipped, so the places an earlier run saved for
        // them stay.
        if (const TClusterForm* window = TagWindowAt(tag)) {
            settings->setValue(TagGeometryKey(tag), window->geometry());
        }
    }
}

void WindowTargets::StartOutput(int tag) {
    // A pass runs StartOutput, AddOutput for each line, then EndOutput; the lines stay behind the
    // front memo until EndOutput swaps the two.
    if (TClusterForm* window = TagWindowAt(tag)) {
        window->StartOutput();
    }
}

void WindowTargets::AddOutput(int tag, const char* line) {
    if (TClusterForm* window = TagWindowAt(tag)) {
        window->AddOutput(line);
    }
}

void WindowTargets::EndOutput(int tag) {
    if (TClusterForm* window = TagWindowAt(tag)) {
        window->EndOutput();
    }
}

bool WindowTargets::IsTagWindowVisible(int tag) {
    TClusterForm* window = TagWindowAt(tag);
    return window != nullptr && window->isVisible();
}

void WindowTargets::ShowTagWindow(int tag) {
    if (TClusterForm* window = TagWindowAt(tag)) {
        window->show();
        // Showing a window that is already visible does not bring it forward, so it is raised as
        // well.
        window->raise();
    }
}

void WindowTargets::SetTagStatus(int tag, const char* text) {
    if (TClusterForm* window = TagWindowAt(tag)) {
        window->SetStatus(text);
    }
}

void WindowTargets::HideVisibleTagWindow(int tag) {
    TClusterForm* window = TagWindowAt(tag);
    if (window != nullptr && window->isVisible()) {
        // Hidden, not destroyed: the window keeps its text and place, and ShowTagWindow can bring
        // it back.
        window->hide();
    }
}
