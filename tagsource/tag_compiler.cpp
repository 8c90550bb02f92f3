/*
 * Compiles a tag source in one pass over its lines, building the image and the diagnostics side by
 * side. Run cuts out each line, CompileLine picks the step by the line's first token, and the
 * group, data, close and trailing steps append their bytes through Emit. The stack of open groups
 * is shared by these steps and also records which groups the walk would enter, since some errors
 * and warnings depend on that. A faulty line is reported and compilation goes on, so one run can
 * show many errors. Finish then makes the checks that need the whole source, and a single error
 * empties the image.
 */
#include "tagsource/tag_compiler.h"

#include <algorithm>

#include "core/hex_text.h"
#include "registry/variable_registry.h"
#include "tag/group_stack.h"
#include "tag/tag_record.h"
#include "tagsource/element_names.h"
#include "tagsource/source_lexer.h"
#include "tagsource/value_forms.h"

namespace tagsource {

namespace {

// Beyond this many errors the rest are mostly echoes of the first ones.
constexpr std::size_t kMostErrors = 50;

// An entry of the stack of open groups. Its line and column are those of the group's name, where
// Finish reports a group left open.
struct OpenGroup {
    DescriptorCode code;
    // Its own copy, because the token it comes from sits in a list that is used again for the next
    // line.
    std::string name;
    int line;
    int column;
    bool walked; // the walk enters it (it and every group around it are registered)
    // Set when a group opens directly inside this one, registered or not. From then on DataLine no
    // longer warns that a setting in this group comes too late.
    bool sawInnerGroup = false;
};

// Settings a group's handler reads at the group's start call: the walk stores them only if they
// stand before the group's start.
bool ReadAtStart(DescriptorCode group, DescriptorCode data) {
    if (group == TsCluster) {
        return data == ClusterNum || data == ClusterRev || data == Description ||
               data == Manufacturer || data == ManufacturerCode || data == Enum ||
               data == SecondsSince1970;
    }
    if (group == TsBranch) {
        return data == TsNetAddress || data == AccessMethod || data == ChannelMask ||
               data == ChannelState || data == Description;
    }
    // Data elements of other groups never draw the "too late" warning.
    return false;
}

class Compiler {
  public:
    CompiledTag Run(std::string_view source) {
        std::size_t start = 0;
        int line = 0;
        while (start <= source.size() && errors_ < kMostErrors) {
            std::size_t end = source.find('\n', start);
            if (end == std::string_view::npos) {
                end = source.size();
            }
            ++line;
            CompileLine(source.substr(start, end - start), line);
            start = end + 1;
        }
        Finish(line);
        // Finish reports places far above the last line, so the list is not yet in source order.
        // The stable sort keeps diagnostics of the same place in the order they were found.
        std::stable_sort(result_.diagnostics.begin(), result_.diagnostics.end(),
                         [](const Diagnostic& a, const Diagnostic& b) {
                             return a.line != b.line ? a.line < b.line : a.column < b.column;
                         });
        result_.ok = errors_ == 0;
        if (!result_.ok) {
            result_.image.clear();
        }
        return std::move(result_);
    }

  private:
    // Only records the error: the caller decides whether to leave the line. Some callers go on and
    // still emit their bytes, which keeps the group stack and the size count in step with the
    // source.
    void Error(int line, int column, std::string message) {
        result_.diagnostics.push_back({line, column, false, std::move(message)});
        ++errors_;
    }
    void Warning(int line, int column, std::string message) {
        result_.diagnostics.push_back({line, column, true, std::move(message)});
    }

    // Appends bytes of the element at line:column, noting where the tag first outgrows the
    // program's reading.
    void Emit(const std::vector<std::uint8_t>& bytes, int line, int column) {
        // The image only grows, so this condition holds at most once, for the element that crosses
        // the limit. An image of exactly kTagImageCapacity bytes is not noted.
        const std::size_t before = result_.image.size();
        result_.image.insert(result_.image.end(), bytes.begin(), bytes.end());
        if (before <= kTagImageCapacity && result_.image.size() > kTagImageCapacity) {
            oversizeLine_ = line;
            oversizeColumn_ = column;
        }
    }

    void CompileLine(std::string_view text, int line) {
        // Said here, plainly: a NUL would end the line's text wherever it is printed.
        if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
            Error(line, static_cast<int>(nul) + 1,
                  "a NUL byte: a tag source is text; write a zero byte as 00 or \"\\x00\"");
            return;
        }
        // One list for every line: its tokens' storage is kept from line to line.
        std::vector<Token>& tokens = lineTokens_;
        LexError lexError;
        if (!SplitLine(text, &tokens, &lexError)) {
            Error(line, lexError.column, lexError.message);
            return;
        }
        if (tokens.empty()) {
            return;
        }
        const Token& first = tokens[0];
        if (first.kind == TokenKind::Close) {
            // Several } may share a line, each closing one group. In "} } x" both groups are
            // closed before x is reported.
            for (const Token& token : tokens) {
                if (token.kind != TokenKind::Close) {
                    Error(line, token.column, "a } stands on a line of its own");
                    return;
                }
                CloseGroup(line, token.column);
            }
            return;
        }
        // Tested before the name lookup, so "trailing" is never taken for an element name.
        if (first.kind == TokenKind::Word && first.text == "trailing") {
            Trailing(tokens, line);
            return;
        }
        if (first.kind != TokenKind::Word) {
            Error(line, first.column,
                  "a line holds an element (a name or #XXXX, then its value or {), a } or "
                  "trailing bytes");
            return;
        }
        const NamedCode named = CodeForName(first.text);
        if (named.lookup == NameLookup::Ambiguous) {
            Error(line, first.column,
                  first.text + " names two codes: write the code, " + named.hint);
            return;
        }
        if (named.lookup == NameLookup::Unknown) {
            std::string message = "unknown element name '" + first.text + "'";
            // A # word of the wrong shape, such as #2B8 with three digits, comes back unknown and
            // without a hint, so it gets the reminder of the form instead.
            if (!named.hint.empty()) {
                message += " (did you mean " + named.hint + "?)";
            } else if (first.text[0] == '#') {
                message += " (a code is # and four hex digits, e.g. #2B80)";
            }
            Error(line, first.column, message);
            return;
        }
        if (outerClosed_) {
            Error(line, first.column,
                  "the walk ends at the } that closes ParseData; nothing after it is walked "
                  "(bytes that must stay there are written as trailing XX ...)");
            return;
        }
        if (IsGroupEndCode(named.code)) {
            Error(line, first.column, first.text + " is a group end: close a group with }");
            return;
        }
        // DataLine uses open_.back() without a test and relies on this check: past it the stack
        // can be empty only for ParseData, which has to be a group start code.
        if (open_.empty() && named.code != ParseData) {
            Error(line, first.column, "a tag begins with ParseData {");
            return;
        }
        if (IsGroupStartCode(named.code)) {
            OpenGroupLine(named.code, first.text, tokens, line);
        } else {
            DataLine(named.code, first.text, tokens, line);
        }
    }

    // Accepts "Name {" and "Name { }" only. A refused line pushes no group, so the } meant for it
    // closes the group around it and can cause further errors below.
    void OpenGroupLine(DescriptorCode code, const std::string& name,
                       const std::vector<Token>& tokens, int line) {
        const int column = tokens[0].column;
        const bool opens = tokens.size() >= 2 && tokens[1].kind == TokenKind::Open;
        const bool closesToo = opens && tokens.size() == 3 && tokens[2].kind == TokenKind::Close;
        if (!opens || (tokens.size() > 2 && !closesToo)) {
            Error(line, column,
                  name + " is a group: write " + name +
                      " { and close it with } on a line of its "
                      "own");
            return;
        }
        const bool parentWalked = open_.empty() || open_.back().walked;
        const bool registered = IsRegistered(code) != 0;
        // Must come before the push, while back() is still the parent.
        if (!open_.empty()) {
            open_.back().sawInnerGroup = true;
        }
        if (parentWalked && registered) {
            // walkedDepth_ does not count this group yet, so kGroupStackSize walked groups may be
            // open at once and the next one is an error. That one is counted and pushed all the
            // same, so that its } takes the count back down.
            if (walkedDepth_ >= kGroupStackSize) {
                Error(line, column,
                      "registered groups nest " + std::to_string(kGroupStackSize + 1) +
                          " deep here: the walk stops at " + name);
            }
            // Warns only where the direct parent is itself unregistered. With registered B in
            // unregistered A, and registered C in B, B is warned about and C is not, so one cause
            // gives one warning.
            ++walkedDepth_;
        } else if (registered && !open_.empty() && !open_.back().walked &&
                   IsRegistered(open_.back().code) == 0) {
            Warning(line, column,
                    name + " inside " + open_.back().name +
                        " is passed over: the walk does not enter " + open_.back().name);
        }
        open_.push_back({code, name, line, column, parentWalked && registered});
        // The code goes out low byte first, so #2B80 becomes 80 2B. A group has no length byte;
        // its end is marked by the byte CloseGroup writes.
        Emit({LowByte(code), static_cast<std::uint8_t>(code >> 8)}, line, column);
        if (closesToo) {
            CloseGroup(line, tokens[2].column);
        }
    }

    void DataLine(DescriptorCode code, const std::string& name, const std::vector<Token>& tokens,
                  int line) {
        const int column = tokens[0].column;
        if (tokens.size() >= 2 && tokens[1].kind == TokenKind::Open) {
            Error(line, tokens[1].column, name + " is a data element, not a group");
            return;
        }
        std::vector<std::uint8_t> value;
        ValueError valueError;
        // Where a value would begin after the name and one blank: for ClusterNum at column 5 that
        // is 5 + 10 + 1 = 16. It is worked out from the name, so it exists even when no value
        // follows.
        const int valueColumn = column + static_cast<int>(tokens[0].text.size()) + 1;
        if (!EncodeValue(code, name, tokens, 1, valueColumn, &value, &valueError)) {
            Error(line, valueError.column, valueError.message);
            return;
        }
        OpenGroup& group = open_.back();
        // The length limit and the order of settings matter only where the walk goes. A code
        // without a registry entry has no limit here, and a value of exactly maxLength bytes
        // passes.
        if (group.walked) {
            const RegistryEntry* entry = FindRegistryEntry(code);
            if (entry != nullptr && value.size() > entry->maxLength) {
                Error(line, valueColumn,
                      name + " holds at most " + std::to_string(entry->maxLength) +
                          " bytes: a longer value stops the walk");
            }
            if (!group.sawInnerGroup && ReadAtStart(group.code, code)) {
                Warning(line, column,
                        name + " inside " + group.name + " comes too late: the " + group.name +
                            " handler reads it at the group's start, so put it before " +
                            group.name + " {");
            }
        }
        // Code low byte, code high byte, length, then the value. The length has one byte, so this
        // relies on EncodeValue giving at most kMostValueBytes; 256 would be written as 0.
        std::vector<std::uint8_t> element = {LowByte(code), static_cast<std::uint8_t>(code >> 8),
                                             static_cast<std::uint8_t>(value.size())};
        element.insert(element.end(), value.begin(), value.end());
        Emit(element, line, column);
    }

    void CloseGroup(int line, int column) {
        if (open_.empty()) {
            Error(line, column, "this } closes no group");
            return;
        }
        // The counterpart of the increment in OpenGroupLine, read before the pop removes the
        // entry. If the two conditions differ, the depth drifts and the nesting error comes at the
        // wrong group.
        if (open_.back().walked && IsRegistered(open_.back().code) != 0) {
            --walkedDepth_;
        }
        open_.pop_back();
        Emit({kGroupEndByte}, line, column);
        if (open_.empty()) {
            outerClosed_ = true;
        }
    }

    // Emits nothing unless each token is a good byte. Further trailing lines append in turn, and
    // one without bytes adds nothing.
    void Trailing(const std::vector<Token>& tokens, int line) {
        if (!outerClosed_) {
            Error(line, tokens[0].column, "trailing bytes come after the } that closes ParseData");
            return;
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::string& text = tokens[i].text;
            const int byte = tokens[i].kind == TokenKind::Word && text.size() == 2
                                 ? core::HexByteValue(text[0], text[1])
                                 : -1;
            if (byte < 0) {
                Error(line, tokens[i].column, "trailing takes hex bytes of two digits each");
                return;
            }
            bytes.push_back(static_cast<std::uint8_t>(byte));
        }
        Emit(bytes, line, tokens[0].column);
    }

    void Finish(int lastLine) {
        // Run stopped early, so the rest of the source was not read and a group still open may
        // well be closed there.
        if (errors_ >= kMostErrors) {
            return;
        }
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            Error(it->line, it->column,
                  it->name + " is not closed: a } for it is missing by the end of the file");
        }
        // Reached with no errors when the source holds only blank lines and comments.
        if (result_.image.empty() && errors_ == 0) {
            Error(lastLine, 1, "no tag here: a tag begins with ParseData {");
        }
        // Lines count from 1, so 0 means the limit was never passed. The report waits until here
        // because it gives the full size.
        if (oversizeLine_ > 0) {
            Error(oversizeLine_, oversizeColumn_,
                  "the tag passes " + std::to_string(kTagImageCapacity) + " bytes here (" +
                      std::to_string(result_.image.size()) +
                      " in all); the program reads at most " + std::to_string(kTagImageCapacity));
        }
        // back() needs a non-empty image. The check above ensures it, since an empty image has an
        // error by now.
        if (errors_ == 0 && result_.image.back() == 0) {
            Warning(lastLine, 1, "the tag ends in zero bytes, which are dropped when it is read");
        }
    }

    CompiledTag result_;
    std::vector<Token> lineTokens_;
    std::size_t errors_ = 0;
    // Outermost group first; back() is the group that the current line belongs to.
    std::vector<OpenGroup> open_;
    int walkedDepth_ = 0;
    bool outerClosed_ = false;
    int oversizeLine_ = 0;
    int oversizeColumn_ = 0;
};

} // namespace

CompiledTag CompileTagSource(std::string_view source) {
    return Compiler().Run(source);
}

std::string DiagnosticText(const std::string& file, const Diagnostic& diagnostic) {
    return file + ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column) +
           (diagnostic.warning ? ": warning: " : ": error: ") + diagnostic.message;
}

} // namespace tagsource
