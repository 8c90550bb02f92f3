// A page in headless Chromium (Debian's chromium), driven over its DevTools pipe: load a URL,
// wait until a script expression holds (the page has its live data), then read the DOM or take
// a screenshot. Chromium's --dump-dom and --screenshot act at the load event, before a page's
// own requests are answered, and --virtual-time-budget never ends while an event stream is
// open; the pipe lets the test wait for what it means to see.
#pragma once

#include "tests/support/scratch_folder.h"

#include <string>
#include <vector>

inline constexpr const char* kChromium = "/usr/bin/chromium";

class HeadlessPage {
  public:
    // Starts Chromium with a profile in `folder`, nothing that reaches beyond this machine, and a
    // window of `width` x `height`.
    HeadlessPage(const ScratchFolder& folder, int width, int height);
    ~HeadlessPage();
    HeadlessPage(const HeadlessPage&) = delete;
    HeadlessPage& operator=(const HeadlessPage&) = delete;

    bool Started() const { return pid_ > 0 && !session_.empty(); }
    // Loads `url`; true once `ready` (a script expression) is true, at most `seconds` later.
    bool Load(const std::string& url, const std::string& ready, int seconds);
    // Whether a script expression holds on the page now.
    bool Check(const std::string& expression) {
        return Evaluate("Boolean(" + expression + ")") == "true";
    }
    // The page's DOM as HTML.
    std::string Html();
    // A PNG of the page as shown; empty on failure.
    std::vector<unsigned char> Screenshot();
    // What went wrong last, for a test's message.
    const std::string& Problem() const { return problem_; }

  private:
    // Sends one command and gives back the "result" object's text of its answer ("" on error).
    std::string Call(const std::string& method, const std::string& params, int timeoutMs = 20000);
    std::string Evaluate(const std::string& expression); // the value, JSON-decoded if a string

    int pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    int nextId_ = 1;
    std::string session_;
    std::string pending_;
    std::string problem_;
};
