/*
 * Records in order what a script shows, and marks an output call that brought no entry with a dot.
 * Pump runs at each output call and sets callUnanswered_, and onCall clears it when an entry
 * arrives, so a flag still set at the next Pump or in Entries stands for a dot. Pump has no object
 * of its own and finds it through Active, so one Transcript may exist at a time.
 */
#include "transcript.h"

namespace {

Transcript* Active = nullptr;

} // namespace

Transcript::Transcript() {
    Active = this;
    onCall = [this](const std::string& entry) {
        callUnanswered_ = false;
        if (onEntry) {
            onEntry(entry);
        }
    };
    SetProcessMessagesCallback(Pump);
}

Transcript::~Transcript() {
    SetProcessMessagesCallback(nullptr);
    Active = nullptr;
}

void Transcript::Pump() {
    Transcript* t = Active;
    if (t == nullptr) {
        return;
    }
    if (t->callUnanswered_) {
        t->calls.push_back(".");
    }
    t->callUnanswered_ = true;
    ++t->outputCalls_;
    if (t->onOutputCall) {
        t->onOutputCall(t->outputCalls_);
    }
}

const std::vector<std::string>& Transcript::Entries() {
    // The last call has no later Pump to settle it, so a dot still due is added here, once, before
    // the list is handed out.
    if (callUnanswered_) {
        calls.push_back(".");
        callUnanswered_ = false;
    }
    return calls;
}

void Transcript::Clear() {
    RouterRecorder::Clear();
    callUnanswered_ = false;
}

std::vector<std::string> Shown(const std::vector<StepShown>& steps) {
    std::vector<std::string> out;
    for (const StepShown& s : steps) {
        out.push_back("status: " + s.first + " --> ");
        out.push_back("status: " + s.second + "\n");
    }
    return out;
}

std::vector<std::string> Dots(int count) {
    return std::vector<std::string>(count, ".");
}
