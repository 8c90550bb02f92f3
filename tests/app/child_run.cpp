/*
 * Runs a program in a forked child and collects its exit status and standard error. The child
 * prepares its own environment, streams and folder before exec, so the test process stays
 * unchanged, while the parent polls for the end and then reads the error file.
 */
#include "child_run.h"

#include "app_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Far beyond any run of these tests; only a program that never ends gets here.
constexpr int kHangLimitSeconds = 120;

} // namespace

ChildRun RunChild(const std::string& program, const std::string& workDir,
                  const std::vector<std::string>& set, const std::vector<std::string>& unset) {
    const std::string errPath = workDir + "/child-stderr.txt";
    ChildRun run;
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string& name : unset) {
            unsetenv(name.c_str());
        }
        // The program keeps a history by default: in the work folder, never the user's home.
        setenv("XDG_DATA_HOME", workDir.c_str(), 1);
        // Its settings (alarms, window places) too.
        setenv("XDG_CONFIG_HOME", workDir.c_str(), 1);
        // Comes after the two defaults, so a test can override them. Only the first equals sign
        // splits, so a value may contain more.
        for (const std::string& setting : set) {
            const std::size_t equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        // Opened before chdir, so that a relative `workDir` still leads to the same file.
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (err < 0 || in < 0 || dup2(err, 2) < 0 || dup2(in, 0) < 0 ||
            chdir(workDir.c_str()) != 0) {
            // _exit skips the exit handlers and buffered output copied from the test process.
            _exit(127);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) {
        return run;
    }
    int status = 0;
    int waited = 0;
    pid_t done = 0;
    // Polls every 100 ms, so 1200 turns make up the limit.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && waited < kHangLimitSeconds * 10) {
        usleep(100000);
        ++waited;
    }
    if (done == 0) {
        kill(child, SIGKILL);
        // Reaps the killed child; `status` in the result stays -1.
        waitpid(child, &status, 0);
        run.timedOut = true;
    } else if (done == child && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    const std::vector<std::uint8_t> err = ReadFileBytes(errPath);
    run.err.assign(err.begin(), err.end());
    return run;
}
