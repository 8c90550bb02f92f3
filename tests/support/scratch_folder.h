// A fresh folder for the files of one test, removed with the object; and reading a file back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder {
  public:
    // Made under the system's temporary folder as `<prefix>-XXXXXX`; Path() is empty when that
    // failed.
    explicit ScratchFolder(const std::string& prefix = "tressel-test");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Write `text` or `bytes` into the file `name` of the folder; give back its path, or
    // an empty one when it could not be written.
    std::string Write(const std::string& name, const std::string& text) const;
    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  private:
    std::string path_;
};

// The whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
