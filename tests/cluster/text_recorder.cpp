/*
 * Stands in as the router's target for as long as the recorder lives, then searches or rejoins
 * what it caught. Nested recorders must end in reverse order, since each puts back the target it
 * found.
 */
#include "text_recorder.h"

TextRecorder::TextRecorder() : before_(SetOutputTarget(this)) {}

TextRecorder::~TextRecorder() {
    SetOutputTarget(before_);
}

std::vector<std::string> TextRecorder::LinesWith(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

std::string TextRecorder::Joined(std::size_t first) const {
    std::string text;
    for (std::size_t i = first; i < lines.size(); ++i) {
        text += lines[i];
    }
    return text;
}
