#include "transcript.h"

namespace {

Transcript* Active = nullptr;

} // namespace

Transcript::Transcript() {
    Active = this;
    before_ = SetOutputTarget(this);
    SetProcessMessagesCallback(Pump);
}

Transcript::~Transcript() {
    SetProcessMessagesCallback(nullptr);
    SetOutputTarget(before_);
    Active = nullptr;
}

void Transcript::Pump() {
    Transcript* t = Active;
    if (t == nullptr) {
        return;
    }
    if (t->callUnanswered_) {
        t->entries_.push_back(".");
    }
    t->callUnanswered_ = true;
    ++t->outputCalls_;
    if (t->onOutputCall) {
        t->onOutputCall(t->outputCalls_);
    }
}

const std::vector<std::string>& Transcript::Entries() {
    if (callUnanswered_) {
        entries_.push_back(".");
        callUnanswered_ = false;
    }
    return entries_;
}

void Transcript::Clear() {
    entries_.clear();
    callUnanswered_ = false;
}

void Transcript::Record(std::string entry) {
    callUnanswered_ = false;
    entries_.push_back(entry);
    if (onEntry) {
        onEntry(entry);
    }
}

void Transcript::AppendMainLine(const char* line) {
    Record(std::string("text: ") + line);
}
void Transcript::SetMainStatus(const char* text) {
    Record(std::string("status: ") + text);
}
// Scripts run with the main window as target; tag windows are the router's business and are
// recorded only so that a stray switch would show.
void Transcript::CreateTagWindow(int tag, const char*) {
    Record("create " + std::to_string(tag));
}
void Transcript::StartOutput(int tag) {
    Record("start " + std::to_string(tag));
}
void Transcript::AddOutput(int tag, const char* line) {
    Record("text " + std::to_string(tag) + ": " + line);
}
void Transcript::EndOutput(int tag) {
    Record("end " + std::to_string(tag));
}
void Transcript::ShowTagWindow(int tag) {
    Record("show " + std::to_string(tag));
}
void Transcript::SetTagStatus(int tag, const char* text) {
    Record("status " + std::to_string(tag) + ": " + text);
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
