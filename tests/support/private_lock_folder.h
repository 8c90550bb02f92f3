// One folder of port locks per test process, so test processes running in parallel never wait
// for each other's port.
#pragma once

#include <gtest/gtest.h>

// A test environment that points the simulated network's port locks at a fresh folder of this
// process before the first test and removes the folder after the last. Register it once per test
// program: ::testing::AddGlobalTestEnvironment(NewPrivateLockFolderEnvironment()).
::testing::Environment* NewPrivateLockFolderEnvironment();
