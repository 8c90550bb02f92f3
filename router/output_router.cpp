#include "router/output_router.h"

#include "router/output_lines.h"

#include "platform/os/os_clock.h"

#include <cstdio>
#include <cstring>

std::int32_t CurrentTag = kMainWindowTarget;
std::int32_t LastTarget = kMainWindowTarget;

namespace {

OutputTarget* Target = nullptr;
ProcessMessagesCallback ProcessMessages = nullptr;
bool TagWindowCreated[kTagWindowCount] = {};

constexpr int kCaptionSize = 32;

bool IsTagIndex(std::int32_t index) {
    return index >= 0 && index < kTagWindowCount;
}

// The repeat mark: exactly one full stop and nothing after it.
bool IsRepeatMark(const char* text) {
    return text[0] == '.' && text[1] == '\0';
}

void AppendToMain(const char* line, void* /*context*/) {
    if (Target != nullptr) {
        Target->AppendMainLine(line);
    }
}

void AppendToTag(const char* line, void* context) {
    if (Target != nullptr) {
        Target->AddOutput(*static_cast<const int*>(context), line);
    }
}

void CreateTagWindow(int tag) {
    TagWindowCreated[tag] = true;
    if (Target != nullptr) {
        char caption[kCaptionSize];
        std::snprintf(caption, sizeof caption, "Tressel Tag: #%d", tag);
        Target->CreateTagWindow(tag, caption);
    }
}

// Closes the pass of the previous target and opens the current one's.
void SwitchTarget(std::int32_t from, std::int32_t to) {
    if (Target == nullptr) {
        return;
    }
    if (from != kMainWindowTarget) {
        Target->EndOutput(from);
        if (!Target->IsTagWindowVisible(from)) {
            Target->ShowTagWindow(from);
        }
    }
    if (to != kMainWindowTarget) {
        Target->StartOutput(to);
    }
}

} // namespace

void OutputRouter(int level, const char* text) {
    if (ProcessMessages != nullptr) {
        ProcessMessages();
    }
    // The rest of the time slice goes to other programs; on the virtual clock nothing is given
    // away, so that a run on it takes no real time.
    OsSleep(0);

    // Whatever CurrentTag holds, only -1 and 0 to 99 are ever used as a window index.
    const std::int32_t target = IsTagIndex(CurrentTag) ? CurrentTag : kMainWindowTarget;
    if (target != kMainWindowTarget && !TagWindowCreated[target]) {
        CreateTagWindow(target);
    }
    if (LastTarget != target) {
        SwitchTarget(LastTarget, target);
    }
    LastTarget = target;

    if (text == nullptr || text[0] == '\0') {
        return;
    }
    if (level == kTextLevel) {
        if (target == kMainWindowTarget) {
            SplitOutputLines(text, AppendToMain, nullptr);
        } else {
            int tag = target;
            SplitOutputLines(text, AppendToTag, &tag);
        }
        return;
    }
    if (IsRepeatMark(text) || Target == nullptr) {
        return;
    }
    if (target == kMainWindowTarget) {
        Target->SetMainStatus(text);
    } else {
        Target->SetTagStatus(target, text);
    }
}

OutputTarget* SetOutputTarget(OutputTarget* target) {
    OutputTarget* before = Target;
    Target = target;
    return before;
}

void SetProcessMessagesCallback(ProcessMessagesCallback callback) {
    ProcessMessages = callback;
}

int TagWindowExists(int tag) {
    return IsTagIndex(tag) && TagWindowCreated[tag] ? 1 : 0;
}

void ResetOutputRouter() {
    CurrentTag = kMainWindowTarget;
    LastTarget = kMainWindowTarget;
    std::memset(TagWindowCreated, 0, sizeof TagWindowCreated);
}
