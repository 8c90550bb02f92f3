// Writes the README's picture of the dashboard: the program on the demo network for a while, its
// page in headless Chromium once live, as a PNG.
//   dashboard_screenshot OUTPUT.png [SECONDS_OF_HISTORY]
#include "tests/web/headless_page.h"
#include "tests/web/running_monitor.h"

#include <cstdio>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dashboard_screenshot OUTPUT.png [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    RunningMonitor monitor;
    if (!monitor.WaitUntilRunning()) {
        std::fprintf(stderr, "dashboard_screenshot: the program did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds)); // some history to plot
    HeadlessPage page(monitor.Folder(), 1100, 1000);
    const std::string ready = "document.getElementById('status').textContent.startsWith('live') "
                              "&& document.querySelector('#plot canvas') !== null";
    if (!page.Load("http://127.0.0.1:" + std::to_string(monitor.Port()) + "/", ready, 60)) {
        std::fprintf(stderr, "dashboard_screenshot: %s\n", page.Problem().c_str());
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // a pass's live readings drawn
    const std::vector<unsigned char> png = page.Screenshot();
    std::ofstream(argv[1], std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return png.empty() ? 1 : 0;
}
