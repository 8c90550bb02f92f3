// How soon the windowed program shows its first window: from the fork that starts tressel-sensor
// to the first top-level window mapped on the screen, as the X server reports it (a MapNotify on
// the root window, which under openbox is the first window's frame). On a virtual screen (Xvfb)
// with openbox, 10 starts each: without history, and with a history store of 90 days of the demo
// network's readings. Goal: under 300 ms with the 90-day store.
//
// The 90-day store is made once and kept (TRESSEL_BENCH_CACHE, else bench/cache in the build
// folder): the store's own API makes the file and writes one real demo pass; SQLite then copies
// that pass back over 90 days, one pass every 5 s, the temperatures wandering a little. The
// program then writes its own passes into it, as it would into a user's store.
// TRESSEL_BENCH_PROGRAM names another tressel-sensor to start (another build, to compare).
#include "demo_pass_readings.h"

#include "cluster/handler_binding.h"
#include "history/history_store.h"
#include "history/sqlite_handle.h"
#include "platform/os/os_utc_time.h"
#include "tests/support/child_process.h"
#include "tests/support/pass_feed.h"
#include "tests/support/scratch_folder.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

constexpr int kStoreDays = 90;
constexpr std::int64_t kPassMs = 5000;
constexpr int kStarts = 10;
constexpr int kMapWaitMs = 30000;

std::string CacheFolder() {
    const char* set = std::getenv("TRESSEL_BENCH_CACHE");
    return set != nullptr && *set != '\0' ? std::string(set) : std::string(TRESSEL_BENCH_CACHE_DIR);
}

std::string ProgramPath() {
    const char* set = std::getenv("TRESSEL_BENCH_PROGRAM");
    return set != nullptr && *set != '\0' ? std::string(set) : std::string(TRESSEL_SENSOR_PATH);
}

// The 90-day store, made when it is not there yet; empty when it cannot be made.
std::string NinetyDayStore() {
    namespace fs = std::filesystem;
    const std::string path = CacheFolder() + "/history-90-days.sqlite";
    std::error_code ignored;
    if (fs::exists(path, ignored)) {
        return path;
    }
    fs::create_directories(CacheFolder(), ignored);
    const std::string part = path + ".part";
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(part + suffix, ignored);
    }
    std::fprintf(stderr, "making %s (once; some minutes)\n", path.c_str());
    const std::int64_t passes = kStoreDays * 86400000LL / kPassMs;
    const std::int64_t firstMs = OsUtcMilliseconds() - passes * kPassMs;
    {
        const ScratchFolder locks("tressel-fwbench");
        std::vector<Reading> demo = DemoPassReadings(locks.Path());
        std::string error;
        auto store = HistoryStore::Open(part, kStoreDays, &error);
        if (store == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return {};
        }
        const std::int64_t demoFirst = demo.front().timeMs;
        for (Reading& reading : demo) {
            reading.timeMs = firstMs + (reading.timeMs - demoFirst) % kPassMs;
            Feed(*store).Accept(reading);
        }
        Feed(*store).PassEnded(firstMs + kPassMs - 1);
    }
    sqlite3* raw = nullptr;
    if (sqlite3_open(part.c_str(), &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        return {};
    }
    SqliteDb db(raw);
    const std::string copy =
        "PRAGMA cache_size=-262144;"
        "BEGIN;"
        "WITH RECURSIVE pass(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM pass WHERE n < " +
        std::to_string(passes - 1) +
        ") "
        "INSERT INTO readings(sensor, time_ms, cluster_rev, status, value, detail, reason) "
        "SELECT r.sensor, r.time_ms + pass.n * " +
        std::to_string(kPassMs) +
        ", r.cluster_rev, r.status, "
        "CASE WHEN s.kind = 'temperature' AND r.value IS NOT NULL "
        "THEN r.value + (pass.n % 97) * 0.0625 ELSE r.value END, r.detail, r.reason "
        "FROM pass, readings r JOIN sensors s ON s.id = r.sensor "
        "WHERE r.time_ms < " +
        std::to_string(firstMs + kPassMs) +
        " ORDER BY pass.n, r.id;"
        "COMMIT;"
        "PRAGMA wal_checkpoint(TRUNCATE);";
    std::string error;
    if (!Execute(db.get(), copy.c_str(), &error)) {
        std::fprintf(stderr, "the 90-day store: %s\n", error.c_str());
        return {};
    }
    db.reset();
    fs::rename(part, path, ignored);
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::remove(part + suffix, ignored);
    }
    return ignored ? std::string() : path;
}

// A virtual screen with openbox on it, and a connection that hears of every window mapped on
// it.
class Screen {
  public:
    Screen() {
        ChildSetup xvfb;
        xvfb.args = {"-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp"};
        server_.emplace("/usr/bin/Xvfb", xvfb);
        for (int wait = 0; wait < 100 && display_.empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string out = server_->OutSoFar();
            if (!out.empty() && out.back() == '\n') {
                display_ = ":" + out.substr(0, out.size() - 1);
            }
        }
        if (display_.empty()) {
            return;
        }
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        ChildSetup wm;
        wm.set = {"DISPLAY=" + display_};
        wm.args = {"--sm-disable"};
        manager_.emplace("/usr/bin/openbox", wm);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        // openbox is up once it names its check window on the root.
        ready_ = WaitForManager();
    }
    ~Screen() {
        if (connection_ != nullptr) {
            xcb_disconnect(connection_);
        }
    }

    bool Ready() const { return ready_; }
    const std::string& Display() const { return display_; }

    // Forgets what was mapped so far.
    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::free(event);
        }
    }

    // Waits for the next ordinary window (not override-redirect) of the program mapped: one
    // that is, or under openbox frames, a window whose title starts with "Tressel". Its title in
    // `title`; false after `ms`.
    bool WaitForMap(int ms, std::string* title) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
        while (std::chrono::steady_clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                xcb_window_t mapped = 0;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    mapped = map->override_redirect == 0 ? map->window : 0;
                }
                std::free(event);
                if (mapped != 0) {
                    *title = TitleWithin(mapped, 3);
                    if (title->rfind("Tressel", 0) == 0) {
                        return true;
                    }
                }
            }
            if (xcb_connection_has_error(connection_) != 0) {
                return false;
            }
            poll(&fd, 1, 5);
        }
        return false;
    }

  private:
    // The title of `window` or of the first window under it that has one, `depth` levels down.
    std::string TitleWithin(xcb_window_t window, int depth) {
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
            nullptr);
        std::string title;
        if (name != nullptr) {
            title.assign(static_cast<const char*>(xcb_get_property_value(name)),
                         static_cast<std::size_t>(xcb_get_property_value_length(name)));
            std::free(name);
        }
        if (!title.empty() || depth == 0) {
            return title;
        }
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (tree == nullptr) {
            return title;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && title.empty(); ++i) {
            title = TitleWithin(children[i], depth - 1);
        }
        std::free(tree);
        return title;
    }

    bool WaitForManager() {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection_, 0, 24, "_NET_SUPPORTING_WM_CHECK");
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection_, cookie, nullptr);
        if (atom == nullptr) {
            return false;
        }
        const xcb_atom_t check = atom->atom;
        std::free(atom);
        for (int wait = 0; wait < 100; ++wait) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            const bool set = reply != nullptr && xcb_get_property_value_length(reply) > 0;
            std::free(reply);
            if (set) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                Drain();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> manager_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool ready_ = false;
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

// One start: exec to the first window mapped; the program is then ended with SIGTERM.
void BM_FirstWindowMapped(benchmark::State& state) {
    const bool withStore = state.range(0) != 0;
    const std::string store = withStore ? NinetyDayStore() : std::string();
    Screen& screen = TheScreen();
    if (!screen.Ready() || (withStore && store.empty())) {
        state.SkipWithError(screen.Ready() ? "no 90-day store" : "no Xvfb with openbox");
        return;
    }
    for (auto _ : state) {
        const ScratchFolder home("tressel-fwbench");
        ChildSetup setup;
        setup.set = {"DISPLAY=" + screen.Display(), "XDG_CONFIG_HOME=" + home.Path(),
                     "XDG_DATA_HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path()};
        setup.args = withStore ? std::vector<std::string>{"--history", store}
                               : std::vector<std::string>{"--no-history"};
        screen.Drain();
        const auto started = std::chrono::steady_clock::now();
        ChildProcess program(ProgramPath(), setup);
        std::string title;
        const bool mapped = screen.WaitForMap(kMapWaitMs, &title);
        const auto shown = std::chrono::steady_clock::now();
        program.Signal(SIGTERM);
        const Finished ended = program.Wait(60);
        if (!mapped || ended.timedOut) {
            state.SkipWithError(mapped ? "the program did not end on SIGTERM"
                                       : "no window mapped in 30 s");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - started).count());
        state.SetLabel(title);
    }
}
BENCHMARK(BM_FirstWindowMapped)
    ->ArgName("history_days")
    ->Arg(0)
    ->Arg(kStoreDays)
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BindClusterHandlers(); // for the demo pass the 90-day store is made of
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
