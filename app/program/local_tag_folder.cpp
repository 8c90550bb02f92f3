/*
 * Keeps one process-wide folder, empty until set, and joins tag file names onto it when asked.
 */
#include "app/program/local_tag_folder.h"

namespace {

std::string folderPath;

} // namespace

void SetLocalTagFolder(const std::string& folder) {
    folderPath = folder;
}

std::string LocalTagPath(const char* name) {
    if (folderPath.empty()) {
        return name;
    }
    return folderPath.back() == '/' ? folderPath + name : folderPath + "/" + name;
}
