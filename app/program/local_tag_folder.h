// Where the local tag files TAGD.0 to TAGD.99 are looked for: the working directory unless the
// command line names another folder (--tags). The texts printed about them keep the bare names.
#pragma once

#include <string>

// Empty: the working directory.
void SetLocalTagFolder(const std::string& folder);
// `name` ("TAGD.3") inside the folder.
std::string LocalTagPath(const char* name);
