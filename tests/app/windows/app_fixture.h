// A test of the application shell: the simulated demo network on the virtual clock (at the
// virtual start moment, 2024-03-01 08:00:00), port locks in a folder of this process, an empty
// registry with group handlers that do nothing (so walks pause at each group and print nothing),
// a fresh main window (so an empty tag table and no tag windows) and terminated state, the scan
// cycle and router at their start, a fresh working directory, message boxes recorded instead of
// shown, and a transcript of everything the windows show. The main window exists but is not
// shown: show() runs its start-up.
#pragma once

#include "app/windows/main_window.h"
#include "app/windows/message_boxes.h"
#include "app/windows/tag_window.h"
#include "app/windows/terminate_request.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The virtual clock's reading when each test starts: the virtual start moment itself.
inline constexpr std::uint64_t kTestStartMs = 0;
// The time part of a tag heading printed at kTestStartMs.
inline constexpr const char* kStartTimeText = " Time: 03/01/2024  08:00:00";

struct RecordedBox {
    std::string caption;
    std::string text;
    BoxIcon icon;
};

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    TSensorMainForm& Form() { return *form_; }
    TerminateRequest& Terminate() { return terminate_; }
    // The window of tag `tag` (captioned "Tressel Tag: #N"), or null while it has none.
    static TClusterForm* TagWindow(int tag);
    // The main window's text (8-bit), lines joined by line feeds.
    std::string MainText() const;
    // The transcript so far, one entry per line.
    std::vector<std::string> TranscriptLines() const;
    // The transcript lines that begin with `prefix`.
    std::vector<std::string> TranscriptLinesStartingWith(const std::string& prefix) const;

    // Writes `bytes` into `name` in the working directory.
    void WriteLocalFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    // Replaces the demo network with `toml`; fails the test when it does not load.
    void LoadNetwork(const char* toml);

    const std::string& WorkDir() const { return workDir_; }

    std::vector<RecordedBox> boxes;

  private:
    TerminateRequest terminate_;
    std::unique_ptr<TSensorMainForm> form_;
    std::string workDir_;
    std::string previousDir_;
    std::string transcriptPath_;
};

// The part of `window` that has the object name `name` (its role name, e.g. "StatusBar"), as a
// `Kind`; null when it has no such part of that kind.
template <typename Kind> Kind* Part(const QObject& window, const char* name) {
    return dynamic_cast<Kind*>(window.findChild<QObject*>(QString::fromLatin1(name)));
}

// A network with one temperature device and no tag file anywhere.
inline constexpr const char* kNetworkWithoutTags = R"(
[[device]]
rom = "D6000000004711A2"
kind = "temperature"
celsius = 21.5
)";

// A tag of one cluster: ClusterNum `id` and ClusterRev `revision` before a TsCluster group that
// holds one TsSensor with AccessMethod 1. Its walk calls three handlers: cluster start, sensor
// end, cluster end.
std::vector<std::uint8_t> ClusterTag(const std::vector<std::uint8_t>& id, std::uint8_t revision);

// A tag that lists: the outer group holding one Description of `description` bytes and closing.
std::vector<std::uint8_t> DescriptionTag(const std::vector<std::uint8_t>& description);

// Bytes that are offered as a tag but do not list (they do not begin as a tag does).
inline const std::vector<std::uint8_t> kUnlistableImage = {0x41, 0x42, 0x43};

// The file's bytes.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
// Lines of a text, split at line feeds (a last line feed gives no empty last line).
std::vector<std::string> SplitLines(const std::string& text);
