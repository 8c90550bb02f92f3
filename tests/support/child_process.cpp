/*
 * Forks a child whose output goes to files rather than pipes, so a child that prints a lot never
 * blocks on an unread pipe and its output can be read while it runs. The constructor prepares the
 * arguments and environment, forks and executes; Wait polls until the child ends or the deadline
 * passes, then reads both files. A positive pid_ means a child not yet reaped, and Signal, Wait
 * and the destructor act on the process only then.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

std::string NameOf(const std::string& setting) {
    return setting.substr(0, setting.find('='));
}

// Replaces the setting of the same name, or adds it.
void Put(std::vector<std::string>& environment, const std::string& setting) {
    const std::string name = NameOf(setting);
    for (std::string& existing : environment) {
        if (NameOf(existing) == name) {
            existing = setting;
            return;
        }
    }
    environment.push_back(setting);
}

std::vector<std::string> ChildEnvironment(const ChildSetup& setup) {
    std::vector<std::string> environment;
    if (setup.inheritEnvironment) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string setting = *entry;
            if (std::find(setup.unset.begin(), setup.unset.end(), NameOf(setting)) ==
                setup.unset.end()) {
                environment.push_back(setting);
            }
        }
    }
    // Applied after the inherited entries, so a name in both `unset` and `set` ends up set.
    for (const std::string& setting : setup.set) {
        Put(environment, setting);
    }
    return environment;
}

// A null-terminated array for exec, pointing into `strings`.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    // The pointers hold only while `strings` and its elements stay unchanged, so the caller must
    // keep the vector alive until exec.
    std::vector<char*> pointers;
    for (std::string& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const ChildSetup& setup)
    : captures_("tressel-child") {
    // Without a scratch folder nothing is forked: pid_ stays -1 and Started() is false.
    if (captures_.Path().empty()) {
        return;
    }
    outPath_ = captures_.File("stdout");
    errPath_ = captures_.File("stderr");
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), setup.args.begin(), setup.args.end());
    std::vector<std::string> environment = ChildEnvironment(setup);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const char* const workDir = setup.workDir.empty() ? nullptr : setup.workDir.c_str();
    const bool merged = setup.stdoutIntoStderr;

    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        // When merged, descriptors 1 and 2 share one open file and its offset, so writes follow
        // each other instead of overwriting. The folder change comes last, after the capture files
        // are opened by the paths the parent uses.
        if (out < 0 || err < 0 || in < 0 || dup2(merged ? err : out, 1) < 0 || dup2(err, 2) < 0 ||
            dup2(in, 0) < 0 || (workDir != nullptr && chdir(workDir) != 0)) {
            // _exit skips the exit handlers and stdio buffers copied from the parent. Wait reports
            // this as an ordinary exit status of 127.
            _exit(127);
        }
        // execve does not search PATH, and a relative `program` is resolved against the new
        // working directory.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Signal(int signal) const {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

Finished ChildProcess::Wait(int seconds) {
    Finished done;
    if (pid_ > 0) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        pid_t ended = 0;
        struct rusage usage {};
        // WNOHANG makes wait4 return 0 while the child runs, which lets the loop check the
        // deadline every 10 ms.
        while ((ended = wait4(pid_, &status, WNOHANG, &usage)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            kill(pid_, SIGKILL);
            // Blocks until the killed child is reaped, which also fills in its CPU usage.
            wait4(pid_, &status, 0, &usage);
            done.timedOut = true;
        } else if (ended == pid_ && WIFEXITED(status)) {
            done.status = WEXITSTATUS(status);
        }
        done.cpuSeconds =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // The reaped pid may be reused by the system, so it is forgotten here; a second Wait
        // rereads the files but leaves status at -1.
        pid_ = -1;
    }
    done.out = ReadWholeFile(outPath_);
    done.err = ReadWholeFile(errPath_);
    return done;
}

std::string ChildProcess::OutSoFar() const {
    return ReadWholeFile(outPath_);
}

Finished RunChild(const std::string& program, const ChildSetup& setup, int seconds) {
    ChildProcess child(program, setup);
    return child.Wait(seconds);
}

Finished RunChild(const std::string& program, const std::vector<std::string>& args) {
    ChildSetup setup;
    setup.args = args;
    return RunChild(program, setup);
}
