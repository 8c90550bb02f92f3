/*
 * Drives a forked Chromium over two pipes that carry DevTools messages as JSON. The constructor
 * starts the browser, opens a page and attaches to it, and the session id it gets back is what
 * turns Started true. Loading, reading the DOM and taking a picture all go through Call, which
 * writes one command and blocks until the answer with its number arrives, dropping events on the
 * way. The calls share one counter, one buffer and one problem text without a lock, so a page
 * belongs to one thread at a time. A later success does not clear the problem text.
 */
#include "tests/web/headless_page.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

namespace {

// A JSON string literal's text starting at `at` (just after its opening quote), decoded.
std::string DecodeJsonString(const std::string& json, std::size_t at) {
    std::string out;
    // Writes a code point as one to four UTF-8 bytes: the lead byte carries the top bits, each
    // following byte six more. U+00B0 (the degree sign) becomes C2 B0.
    auto appendUtf8 = [&out](unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    };
    // Stops at the first unescaped quote, so the text may run on past the literal. A lone
    // backslash at the very end is copied as it is.
    for (std::size_t i = at; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\' || i + 1 >= json.size()) {
            out += json[i];
            continue;
        }
        const char e = json[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'u': {
            unsigned code = static_cast<unsigned>(std::stoul(json.substr(i + 1, 4), nullptr, 16));
            i += 4;
            if (code >= 0xD800 && code < 0xDC00 && json.compare(i + 1, 2, "\\u") == 0) {
                const unsigned low =
                    static_cast<unsigned>(std::stoul(json.substr(i + 3, 4), nullptr, 16));
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            appendUtf8(code);
            break;
        }
        default:
            out += e; // \" \\ \/
        }
    }
    return out;
}

// Gathers six bits per character and gives out a byte whenever eight are there. "TW" is 19 and 22,
// so the buffer holds 1238 in 12 bits; shifted right by 4 that gives 77, 'M', and four bits wait
// for the next character. Old bits shifted out of the top of the buffer no longer matter.
std::vector<unsigned char> DecodeBase64(const std::string& text) {
    static const std::string digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> out;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const std::size_t value = digits.find(c);
        if (value == std::string::npos) {
            continue; // padding
        }
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace

HeadlessPage::HeadlessPage(const ScratchFolder& folder, int width, int height) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        problem_ = "no pipes";
        return;
    }
    const std::vector<std::string> args = {
        kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
        "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync",
        // Names resolve to nothing: no request can leave this machine.
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
        "--user-data-dir=" + folder.File("chromium-profile"),
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
        "--remote-debugging-pipe", "about:blank"};
    // From here the destructor has a process to reap, even when a later step of the constructor
    // fails.
    pid_ = fork();
    if (pid_ == 0) {
        // The DevTools pipe is fds 3 (commands in) and 4 (answers out).
        dup2(toChild[0], 3);
        dup2(fromChild[1], 4);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Drops descriptors inherited from the test, among them its own pipe ends. If the browser
        // kept a copy of the command pipe's writing end, it would not see that pipe close when the
        // test goes away.
        for (int fd = 5; fd < 1024; ++fd) {
            close(fd);
        }
        // What the browser writes under its home directory lands in the scratch folder instead of
        // the user's home.
        setenv("HOME", folder.Path().c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(kChromium, argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process.
        _exit(127);
    }
    // The parent gives up the child's ends; otherwise read would not report the end of the stream
    // once the browser has gone.
    close(toChild[0]);
    close(fromChild[1]);
    toBrowser_ = toChild[1];
    fromBrowser_ = fromChild[0];
    // Holds for the whole process: writing to a browser that has died then returns an error, which
    // Call reports, instead of killing the test.
    signal(SIGPIPE, SIG_IGN);
    const std::string target = Call("Target.createTarget", R"({"url":"about:blank"})");
    std::smatch match;
    static const std::regex targetId("\"targetId\":\"([^\"]+)\"");
    if (!std::regex_search(target, match, targetId)) {
        problem_ = "no page target: " + problem_;
        return;
    }
    // With flatten, the page's commands and answers travel on this same pipe, told apart by a
    // sessionId field that Call adds once session_ is set.
    const std::string attached =
        Call("Target.attachToTarget", R"({"targetId":")" + match[1].str() + R"(","flatten":true})");
    static const std::regex sessionId("\"sessionId\":\"([^\"]+)\"");
    if (std::regex_search(attached, match, sessionId)) {
        session_ = match[1].str();
    } else {
        problem_ = "not attached: " + problem_;
    }
}

HeadlessPage::~HeadlessPage() {
    if (pid_ > 0) {
        if (toBrowser_ >= 0) {
            Call("Browser.close", "{}", 5000);
        }
        // Gives the browser about 5 s (100 waits of 50 ms) to leave by itself. Once the loop has
        // reaped it, the waitpid below returns -1 rather than 0, so no signal goes to a process
        // number that may have been reused.
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (toBrowser_ >= 0) {
        close(toBrowser_);
    }
    if (fromBrowser_ >= 0) {
        close(fromBrowser_);
    }
}

std::string HeadlessPage::Call(const std::string& method, const std::string& params,
                               int timeoutMs) {
    const int id = nextId_++;
    std::string message = "{\"id\":" + std::to_string(id) + ",";
    // Target and Browser commands are meant for the browser itself, so they go without the session
    // even when one is attached.
    if (!session_.empty() && method.rfind("Target.", 0) != 0 && method.rfind("Browser.", 0) != 0) {
        message += "\"sessionId\":\"" + session_ + "\",";
    }
    message += "\"method\":\"" + method + "\",\"params\":" + params + "}";
    // On the DevTools pipe a NUL byte ends each message, in both directions.
    message += '\0';
    if (write(toBrowser_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
        problem_ = method + ": the browser is gone";
        return "";
    }
    // The comma matters: without it, the prefix for command 1 would also match the answer to
    // command 12.
    const std::string prefix = "{\"id\":" + std::to_string(id) + ",";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t end;
        while ((end = pending_.find('\0')) != std::string::npos) {
            const std::string answer = pending_.substr(0, end);
            // Taken out before it is looked at, so a late answer to a command that timed out is
            // dropped by the next call. Bytes after the NUL stay in pending_ for the next message.
            pending_.erase(0, end + 1);
            if (answer.rfind(prefix, 0) != 0) {
                continue; // an event, or the answer to another command
            }
            const std::size_t result = answer.find("\"result\":");
            if (result == std::string::npos) {
                problem_ = method + ": " + answer;
                return "";
            }
            // Skips the 9 characters of "result": and returns the rest of the message, closing
            // brace included. Callers search this text; it is not a JSON document by itself.
            return answer.substr(result + 9);
        }
        pollfd p{fromBrowser_, POLLIN, 0};
        // Waits in slices of 200 ms so that the deadline is looked at again even when the browser
        // stays silent.
        if (poll(&p, 1, 200) > 0) {
            char chunk[65536];
            const ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
            if (n <= 0) {
                problem_ = method + ": the browser closed its pipe";
                return "";
            }
            pending_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    problem_ = method + ": no answer in time";
    return "";
}

std::string HeadlessPage::Evaluate(const std::string& expression) {
    std::string quoted = "\"";
    // Makes the script a JSON string. Quotes and backslashes are escaped, and a line break becomes
    // a space because JSON allows no raw one inside a string.
    for (const char c : expression) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c == '\n' ? ' ' : c;
    }
    quoted += "\"";
    const std::string result =
        Call("Runtime.evaluate", "{\"expression\":" + quoted + ",\"returnByValue\":true}");
    const std::string stringValue = "\"type\":\"string\",\"value\":\"";
    const std::size_t at = result.find(stringValue);
    if (at != std::string::npos) {
        return DecodeJsonString(result, at + stringValue.size());
    }
    // Numbers, true, false and null are returned as written. An answer with no such value, as for
    // undefined, gives an empty string.
    static const std::regex other("\"value\":([a-z0-9.-]+)");
    std::smatch match;
    return std::regex_search(result, match, other) ? match[1].str() : "";
}

bool HeadlessPage::Load(const std::string& url, const std::string& ready, int seconds) {
    if (!Started()) {
        return false;
    }
    // The answer is not looked at: a navigation that fails shows up as a page that does not become
    // ready.
    Call("Page.navigate", "{\"url\":\"" + url + "\"}");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Boolean() turns a truthy result into a plain true. An evaluation that fails gives "",
        // which counts as not ready yet and is tried again.
        if (Evaluate("Boolean(" + ready + ")") == "true") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    problem_ = "not ready in " + std::to_string(seconds) + " s: " + ready;
    return false;
}

std::string HeadlessPage::Html() {
    // Serialises the DOM as scripts have left it, not the HTML the server sent.
    return Evaluate("document.documentElement.outerHTML");
}

std::vector<unsigned char> HeadlessPage::Screenshot() {
    const std::string result = Call("Page.captureScreenshot", R"({"format":"png"})");
    const std::string data = "\"data\":\"";
    const std::size_t at = result.find(data);
    if (at == std::string::npos) {
        return {};
    }
    // Base64 contains no quote, so the next one ends the data.
    return DecodeBase64(
        result.substr(at + data.size(), result.find('"', at + data.size()) - (at + data.size())));
}
