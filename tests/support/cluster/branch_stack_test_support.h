// The program never resets the branch stack; a test that walks branches starts from an empty one
// with this. Compiled into the tests only (library cluster_test_support).
#pragma once

// Count 0 and every entry zero, as at process start.
void ResetBranchStackForTests();
