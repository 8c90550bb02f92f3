/*
 * Passes main-window calls to the form given at construction, and tag calls to the window that the
 * shared TagWindows table holds for that tag. CreateTagWindow has to fill a tag's entry first:
 * while TagWindowAt finds no window, the other tag calls do nothing and IsTagWindowVisible answers
 * false.
 */
#include "app/window_targets.h"

#include "app/sensor_main_form.h"
#include "app/tag_windows.h"

void WindowTargets::AppendMainLine(const char* line) {
    mainForm_->ShowMemo->AddLine(line);
}

void WindowTargets::SetMainStatus(const char* text) {
    mainForm_->SetStatus(text);
}

void WindowTargets::CreateTagWindow(int tag, const char* caption) {
    // A tag outside 0 to kTagWindowCount - 1 would index past the table. A tag that has a window
    // keeps it, caption included, so a repeated call never overwrites the pointer.
    if (tag < 0 || tag >= kTagWindowCount || TagWindows[tag] != nullptr) {
        return;
    }
    auto* window = new TClusterForm();
    window->setWindowTitle(QString::fromLatin1(caption));
    TagWindows[tag] = window;
    window->show();
}

void WindowTargets::StartOutput(int tag) {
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
        // Brings back a hidden window; one already visible needs the raise to come out from behind
        // others.
        window->show();
        window->raise();
    }
}

void WindowTargets::SetTagStatus(int tag, const char* text) {
    if (TClusterForm* window = TagWindowAt(tag)) {
        window->SetStatus(text);
    }
}
