// Shared by the widget test programs. They need one QApplication for the whole process, on the
// offscreen platform unless another is asked for, and settings in a folder of this process so that
// window places of other runs (or the user's own) never leak in. Listing the tests (done at build
// time) needs none.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() /
        ("tressel-" + std::filesystem::path(argv[0]).filename().string() + "-" +
         std::to_string(getpid()));
    std::filesystem::create_directories(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(config);
    return result;
}
