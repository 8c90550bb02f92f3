/*
 * Keeps one scratch folder alive for the whole test program and has the simulated network put its
 * port locks there.
 */
#include "tests/support/private_lock_folder.h"

#include "platform/zolt/sim/sim_control.h"
#include "tests/support/scratch_folder.h"

#include <memory>

namespace {

class PrivateLockFolder : public ::testing::Environment {
  public:
    void SetUp() override {
        folder_ = std::make_unique<ScratchFolder>("tressel-test-locks");
        if (!folder_->Path().empty()) {
            SimSetLockDirectory(folder_->Path().c_str());
        }
    }
    void TearDown() override {
        // The lock directory is changed first, because reset() deletes the folder and frees the
        // string whose characters SetUp passed on.
        SimSetLockDirectory(nullptr);
        folder_.reset();
    }

  private:
    std::unique_ptr<ScratchFolder> folder_;
};

} // namespace

::testing::Environment* NewPrivateLockFolderEnvironment() {
    return new PrivateLockFolder;
}
