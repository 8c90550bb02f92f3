#include "tests/support/private_lock_folder.h"

#include "platform/zolt/sim/sim_control.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateLockFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tressel-test-locks-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            SimSetLockDirectory(path_.c_str());
        }
    }
    void TearDown() override {
        SimSetLockDirectory(nullptr);
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }

  private:
    std::string path_;
};

} // namespace

::testing::Environment* NewPrivateLockFolderEnvironment() {
    return new PrivateLockFolder;
}
