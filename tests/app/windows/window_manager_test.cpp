// The program's windows under a real window manager (openbox) on a virtual screen (Xvfb), as a
// person sees them: every frame, title bar included, lies inside the screen; no two windows
// overlap while there is room; a plot opened by a double click on a row is the active window;
// with more windows than room, none covers another's title bar or status bar.
// Skipped, saying so, where Xvfb, openbox, xdotool, xwininfo or xprop are missing.
#include "app_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_folder.h"

#include <unistd.h>

#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// `name` on the PATH, or empty.
std::string ToolPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class WindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"}) {
            tools_[tool] = ToolPath(tool);
            if (tools_[tool].empty()) {
                GTEST_SKIP() << "no " << tool
                             << " on this machine: window placement under a window manager is "
                                "not checked (scripts/setup.sh installs it)";
            }
        }
    }

    // Starts a screen of `size` ("1366x768") and openbox on it; false when either fails.
    bool StartScreen(const std::string& size) {
        ChildSetup xvfb;
        xvfb.args = {"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp"};
        server_.emplace(tools_["Xvfb"], xvfb);
        for (int wait = 0; wait < 100 && display_.empty(); ++wait) {
            Sleep(100);
            const std::string out = server_->OutSoFar();
            if (!out.empty() && out.back() == '\n') {
                display_ = ":" + out.substr(0, out.size() - 1);
            }
        }
        if (display_.empty()) {
            return false;
        }
        ChildSetup wm;
        wm.set = {"DISPLAY=" + display_};
        wm.args = {"--sm-disable"};
        manager_.emplace(tools_["openbox"], wm);
        for (int wait = 0; wait < 100; ++wait) {
            if (Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                std::string::npos) {
                return true;
            }
            Sleep(100);
        }
        return false;
    }

    std::string Tool(const char* name, std::vector<std::string> args) {
        ChildSetup setup;
        setup.args = std::move(args);
        setup.set = {"DISPLAY=" + display_};
        return RunChild(tools_[name], setup, 20).out;
    }

    // The visible windows whose title starts with `title`.
    std::vector<std::string> WindowsNamed(const std::string& title) {
        std::istringstream ids(Tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title}));
        std::vector<std::string> found;
        for (std::string id; ids >> id;) {
            found.push_back(id);
        }
        return found;
    }

    // A window's frame on the screen: its inside as xwininfo gives it, grown by the frame the
    // window manager announces.
    QRect Frame(const std::string& id) {
        std::istringstream info(Tool("xwininfo", {"-id", id}));
        std::map<std::string, int> numbers;
        for (std::string line; std::getline(info, line);) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) {
                continue;
            }
            std::string key = line.substr(0, colon);
            key.erase(0, key.find_first_not_of(' '));
            numbers[key] = std::atoi(line.c_str() + colon + 1);
        }
        QRect frame(numbers["Absolute upper-left X"], numbers["Absolute upper-left Y"],
                    numbers["Width"], numbers["Height"]);
        const std::string extents = Tool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
        int left = 0, right = 0, top = 0, bottom = 0;
        const std::size_t equals = extents.find('=');
        if (equals != std::string::npos &&
            std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &left, &right, &top,
                        &bottom) == 4) {
            frame.adjust(-left, -top, right, bottom);
        }
        return frame;
    }

    // The title bar's and the frame's bottom edge's heights the window manager announces.
    std::pair<int, int> TitleAndBottom(const std::string& id) {
        const std::string extents = Tool("xprop", {"-id", id, "_NET_FRAME_EXTENTS"});
        int left = 0, right = 0, top = 0, bottom = 0;
        const std::size_t equals = extents.find('=');
        if (equals != std::string::npos) {
            std::sscanf(extents.c_str() + equals + 1, "%d, %d, %d, %d", &left, &right, &top,
                        &bottom);
        }
        return {top, bottom};
    }

    // The program's client windows from the bottom of the stack to its top (decimal ids).
    std::vector<std::string> StackingOrder() {
        const std::string list = Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        std::vector<std::string> ids;
        std::size_t at = list.find('#');
        while (at != std::string::npos && (at = list.find("0x", at)) != std::string::npos) {
            ids.push_back(std::to_string(std::stoul(list.substr(at), nullptr, 16)));
            at += 2;
        }
        return ids;
    }

    std::map<std::string, std::string> tools_;
    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> manager_;
    std::string display_;
};

TEST_F(WindowManagerTest, FramesLieOnTheScreenApartAndADoubleClickedPlotIsActive) {
    for (const auto& [size, width, height] :
         {std::tuple{"1366x768", 1366, 768}, std::tuple{"1920x1080", 1920, 1080}}) {
        SCOPED_TRACE(size);
        ScratchFolder work("tressel-wm");
        ASSERT_TRUE(StartScreen(size)) << "Xvfb or openbox did not start";
        ChildSetup program;
        program.workDir = work.Path();
        program.unset = {"ZOLT_PORT", "ZOLT_NETWORK", "TRESSEL_PASSES", "TRESSEL_VIRTUAL_CLOCK",
                         "QT_QPA_PLATFORM"};
        program.set = {"DISPLAY=" + display_,
                       "TRESSEL_AUTO_OK=1",
                       "TRESSEL_TRANSCRIPT=" + work.File("transcript.txt"),
                       "XDG_RUNTIME_DIR=" + work.Path(),
                       "XDG_CONFIG_HOME=" + work.File("config"),
                       "XDG_DATA_HOME=" + work.File("data")};
        ChildProcess sensor(TRESSEL_SENSOR_PATH, program);
        ASSERT_TRUE(sensor.Started());
        // The first pass is shown: every window of the demo is up and has rows.
        for (int wait = 0; wait < 300; ++wait) {
            if (ReadWholeFile(work.File("transcript.txt")).find("endpass") != std::string::npos &&
                !WindowsNamed("Tressel Tag").empty()) {
                break;
            }
            Sleep(100);
        }
        // The frames the window manager adds, and the program's answer to them, take a moment
        // on a busy machine: what is checked is where the windows settle within ten seconds.
        const QRect screen(0, 0, width, height);
        std::vector<std::pair<std::string, QRect>> frames;
        std::vector<std::string> problems;
        for (int attempt = 0; attempt < 20; ++attempt) {
            Sleep(500);
            frames.clear();
            problems.clear();
            for (const char* title : {"Tressel Sensor", "Tressel readings", "Tressel Tag"}) {
                const std::vector<std::string> ids = WindowsNamed(title);
                if (ids.empty()) {
                    problems.push_back(std::string("no window ") + title);
                }
                for (const std::string& id : ids) {
                    frames.emplace_back(title, Frame(id));
                }
            }
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const auto& [title, frame] = frames[i];
                if (!screen.contains(frame)) {
                    problems.push_back(title + " at " + std::to_string(frame.x()) + "," +
                                       std::to_string(frame.y()) + " " +
                                       std::to_string(frame.width()) + "x" +
                                       std::to_string(frame.height()));
                }
                for (std::size_t j = 0; j < i; ++j) {
                    if (frame.intersects(frames[j].second)) {
                        problems.push_back(title + " covers " + frames[j].first);
                    }
                }
            }
            if (problems.empty()) {
                break;
            }
        }
        for (const std::string& problem : problems) {
            ADD_FAILURE() << problem;
        }

        // A double click on the readings window's first row opens its plot, in front.
        const QRect readings = Frame(WindowsNamed("Tressel readings").front());
        Tool("xdotool",
             {"mousemove", std::to_string(readings.x() + 120), std::to_string(readings.y() + 140),
              "click", "--repeat", "2", "--delay", "80", "1"});
        std::string active;
        for (int wait = 0; wait < 50; ++wait) {
            active = Tool("xdotool", {"getactivewindow", "getwindowname"});
            if (active.rfind("Tressel plot", 0) == 0) {
                break;
            }
            Sleep(100);
        }
        EXPECT_EQ(active.rfind("Tressel plot", 0), 0u) << "active: " << active;
        Sleep(500);
        for (const std::string& id : WindowsNamed("Tressel plot")) {
            EXPECT_TRUE(screen.contains(Frame(id)));
        }
        sensor.Signal(SIGTERM);
        sensor.Wait(20);
        manager_.reset();
        server_.reset();
        display_.clear();
    }
}

// Five tags on a laptop screen, and the demo on a large screen at scale 2: every tag window is
// mapped, every frame lies on the screen, and no window covers a title bar or a status bar of a
// window below it; a tag window below the main window is as wide as the main window.
TEST_F(WindowManagerTest, EveryWindowIsMappedAndNoneCoversATitleOrStatusBar) {
    const struct {
        const char* size;
        int width, height;
        int scale;
        int localTags;
    } cases[] = {{"1366x768", 1366, 768, 1, 4}, {"1920x1080", 1920, 1080, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ScratchFolder work("tressel-wm-all");
        for (int tag = 0; tag < c.localTags; ++tag) {
            const std::vector<std::uint8_t> bytes =
                ClusterTag({0x41, static_cast<std::uint8_t>(0x30 + tag)}, 1);
            std::ofstream(work.File("TAGD." + std::to_string(tag)), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_TRUE(StartScreen(c.size)) << "Xvfb or openbox did not start";
        ChildSetup program;
        program.workDir = work.Path();
        program.unset = {"ZOLT_PORT", "ZOLT_NETWORK", "TRESSEL_PASSES", "TRESSEL_VIRTUAL_CLOCK",
                         "QT_QPA_PLATFORM"};
        program.set = {"DISPLAY=" + display_,
                       "TRESSEL_AUTO_OK=1",
                       "QT_SCALE_FACTOR=" + std::to_string(c.scale),
                       "TRESSEL_TRANSCRIPT=" + work.File("transcript.txt"),
                       "XDG_RUNTIME_DIR=" + work.Path(),
                       "XDG_CONFIG_HOME=" + work.File("config"),
                       "XDG_DATA_HOME=" + work.File("data")};
        ChildProcess sensor(TRESSEL_SENSOR_PATH, program);
        ASSERT_TRUE(sensor.Started());
        const int tags = c.localTags + 1; // and the demo network's own
        std::vector<std::string> titles = {"Tressel Sensor", "Tressel readings"};
        for (int tag = 0; tag < tags; ++tag) {
            titles.push_back("Tressel Tag: #" + std::to_string(tag));
        }
        for (int wait = 0; wait < 300; ++wait) {
            if (ReadWholeFile(work.File("transcript.txt")).find("endpass") != std::string::npos &&
                WindowsNamed("Tressel Tag").size() >= std::size_t(tags)) {
                break;
            }
            Sleep(100);
        }
        const QRect screen(0, 0, c.width, c.height);
        // A status bar as the program draws it (19 pixels, scaled).
        const int status = 19 * c.scale;
        std::vector<std::string> problems;
        for (int attempt = 0; attempt < 20; ++attempt) {
            Sleep(500);
            problems.clear();
            struct Shown {
                std::string title, id;
                QRect frame;
                int titleBar, bottom;
                bool statusBar;
            };
            std::vector<Shown> shown;
            for (const std::string& title : titles) {
                const std::vector<std::string> ids = WindowsNamed(title);
                if (ids.size() != 1) {
                    problems.push_back(title + ": " + std::to_string(ids.size()) +
                                       " mapped windows");
                    continue;
                }
                const auto [titleBar, bottom] = TitleAndBottom(ids.front());
                shown.push_back({title, ids.front(), Frame(ids.front()), titleBar, bottom,
                                 title != "Tressel readings"});
            }
            const std::vector<std::string> stacking = StackingOrder();
            const auto height = [&](const std::string& id) {
                return std::find(stacking.begin(), stacking.end(), id) - stacking.begin();
            };
            for (const Shown& lower : shown) {
                if (!screen.contains(lower.frame)) {
                    problems.push_back(lower.title + " is not wholly on the screen");
                }
                const QRect titleBar(lower.frame.topLeft(),
                                     QSize(lower.frame.width(), lower.titleBar));
                const QRect statusBar(
                    QPoint(lower.frame.left(), lower.frame.bottom() + 1 - lower.bottom - status),
                    lower.frame.bottomRight());
                for (const Shown& upper : shown) {
                    if (height(upper.id) <= height(lower.id)) {
                        continue;
                    }
                    if (upper.frame.intersects(titleBar)) {
                        problems.push_back(upper.title + " covers the title bar of " + lower.title);
                    }
                    if (lower.statusBar && upper.frame.intersects(statusBar)) {
                        problems.push_back(upper.title + " covers the status bar of " +
                                           lower.title);
                    }
                }
            }
            // A tag window alone in the room below the main window takes its whole width.
            for (const Shown& window : shown) {
                if (window.title.rfind("Tressel Tag", 0) == 0 && !shown.empty() &&
                    window.frame.top() > shown.front().frame.bottom() &&
                    window.frame.right() + 4 < shown.front().frame.right()) {
                    problems.push_back(window.title +
                                       " leaves room beside it below the main window");
                }
            }
            if (problems.empty()) {
                break;
            }
        }
        for (const std::string& problem : problems) {
            ADD_FAILURE() << problem;
        }
        sensor.Signal(SIGTERM);
        sensor.Wait(20);
        manager_.reset();
        server_.reset();
        display_.clear();
    }
}

} // namespace
