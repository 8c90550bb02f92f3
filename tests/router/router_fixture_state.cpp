#include "recording_target.h"

void RecordingTarget::AppendMainLine(const char* line) {
    calls.push_back(std::string("main text: ") + line);
}
void RecordingTarget::SetMainStatus(const char* text) {
    calls.push_back(std::string("main status: ") + text);
}
void RecordingTarget::CreateTagWindow(int tag, const char* caption) {
    visible[tag] = true;
    calls.push_back("create " + std::to_string(tag) + ": " + caption);
}
void RecordingTarget::StartOutput(int tag) {
    calls.push_back("start " + std::to_string(tag));
}
void RecordingTarget::AddOutput(int tag, const char* line) {
    calls.push_back("add " + std::to_string(tag) + ": " + line);
}
void RecordingTarget::EndOutput(int tag) {
    calls.push_back("end " + std::to_string(tag));
}
bool RecordingTarget::IsTagWindowVisible(int tag) {
    return visible[tag];
}
void RecordingTarget::ShowTagWindow(int tag) {
    visible[tag] = true;
    calls.push_back("show " + std::to_string(tag));
}
void RecordingTarget::SetTagStatus(int tag, const char* text) {
    calls.push_back("status " + std::to_string(tag) + ": " + text);
}

RouterFixtureState::RouterFixtureState() {
    ResetOutputRouter();
    before_ = SetOutputTarget(&target);
}

RouterFixtureState::~RouterFixtureState() {
    SetOutputTarget(before_);
    SetProcessMessagesCallback(nullptr);
    ResetOutputRouter();
}
