// The registry is one process-wide instance that the program never resets; these give a test a
// known state. Compiled into the tests only (library registry_test_support).
#pragma once

// Every variable without value (stored length 0, value bytes zeroed), buffers kept; the group
// rows bound as at process start.
void ClearVariableRegistryForTests();

// Releases every buffer, back to the process-start state in which no variable has one. The walker
// allocates only at its first walk of a process, so a test that walks must not call this.
void ReleaseVariableBuffersForTests();

// While `fail` is non-zero, every variable buffer allocation fails.
void FailVariableAllocationForTests(int fail);
