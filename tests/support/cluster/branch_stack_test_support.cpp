#include "cluster/branch_stack_test_support.h"

#include "cluster/branch_stack.h"

void ResetBranchStackForTests() {
    // The stack itself is not const (only the view the program reads through), so the test may
    // write it back to its process-start state.
    const_cast<BranchStackState&>(BranchStack) = {};
}
