// FOR TESTS ONLY. The program never resets the branch stack; a test that walks branches starts
// from an empty one with this.
#pragma once

// Count 0 and every entry zero, as at process start.
void ResetBranchStackForTests();
