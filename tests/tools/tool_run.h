// Runs a tool as a child process and collects what it printed and its exit status.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

// A fresh directory for the files of one test, removed with the object.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Writes `bytes` into a file of that name in the directory; returns its path.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};
