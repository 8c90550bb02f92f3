/*
 * Creates a uniquely named temporary folder, writes files into it and deletes it with its contents
 * on destruction. A folder that could not be made leaves path_ empty, which also tells the
 * destructor to remove nothing.
 */
#include "tests/support/scratch_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

ScratchFolder::ScratchFolder(const std::string& prefix) {
    std::string pattern = std::filesystem::temp_directory_path() / (prefix + "-XXXXXX");
    // mkdtemp replaces the six X characters in place, so pattern holds the real name only after it
    // succeeds.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out ? path : std::string();
}

std::string ScratchFolder::WriteBytes(const std::string& name,
                                      const std::vector<std::uint8_t>& bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return out ? path : std::string();
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
