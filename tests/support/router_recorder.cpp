/*
 * Takes the place of the router's output target and turns each call except the visibility query
 * into a text. The overrides first update lines, statuses or visible where they have something to
 * keep, then go through Record, which appends to calls and runs onCall. Recorders that overlap
 * must end in reverse order of construction, since each puts back the target it found.
 */
#include "tests/support/router_recorder.h"

RouterRecorder::RouterRecorder() : before_(SetOutputTarget(this)) {}

RouterRecorder::~RouterRecorder() {
    SetOutputTarget(before_);
}

void RouterRecorder::Record(std::string call) {
    // Stored before the callback runs, so onCall finds its own text as the last entry of calls.
    calls.push_back(call);
    if (onCall) {
        onCall(call);
    }
}

void RouterRecorder::AppendMainLine(const char* line) {
    lines.emplace_back(line);
    Record(std::string("text: ") + line);
}
void RouterRecorder::SetMainStatus(const char* text) {
    statuses.emplace_back(text);
    Record(std::string("status: ") + text);
}
void RouterRecorder::CreateTagWindow(int tag, const char* caption) {
    visible[tag] = true;
    Record("create " + std::to_string(tag) + ": " + caption);
}
void RouterRecorder::StartOutput(int tag) {
    Record("start " + std::to_string(tag));
}
void RouterRecorder::AddOutput(int tag, const char* line) {
    lines.emplace_back(line);
    Record("add " + std::to_string(tag) + ": " + line);
}
void RouterRecorder::EndOutput(int tag) {
    Record("end " + std::to_string(tag));
}
bool RouterRecorder::IsTagWindowVisible(int tag) {
    return visible[tag];
}
void RouterRecorder::ShowTagWindow(int tag) {
    visible[tag] = true;
    Record("show " + std::to_string(tag));
}
void RouterRecorder::SetTagStatus(int tag, const char* text) {
    statuses.emplace_back(text);
    Record("status " + std::to_string(tag) + ": " + text);
}

// With the lines "ab", "cd" and "e", Joined(1) gives "cde"; a first at or past the end gives an
// empty string.
std::string RouterRecorder::Joined(std::size_t first) const {
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        text += lines[i];
    }
    return text;
}

std::vector<std::string> RouterRecorder::LinesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// Leaves visible and onCall alone, so windows keep their state across a Clear.
void RouterRecorder::Clear() {
    calls.clear();
    lines.clear();
    statuses.clear();
}
