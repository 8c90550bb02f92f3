#include "tests/service/service_process.h"

#include <cstdlib>
#include <sstream>

ChildSetup InFolder(const ScratchFolder& folder, const std::vector<std::string>& args,
                    const std::vector<std::string>& settings) {
    ChildSetup setup;
    setup.args = args;
    setup.workDir = folder.Path();
    setup.inheritEnvironment = false;
    setup.set = {
        std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + folder.Path(),
        "XDG_RUNTIME_DIR=" + folder.Path(),
        "XDG_DATA_HOME=" + folder.Path() + "/data",
        "TZ=UTC",
        "LC_ALL=C",
    };
    setup.set.insert(setup.set.end(), settings.begin(), settings.end());
    return setup;
}

Finished RunToEnd(const std::string& program, const std::vector<std::string>& args,
                  const ScratchFolder& folder, const std::vector<std::string>& settings) {
    return RunChild(program, InFolder(folder, args, settings));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}
