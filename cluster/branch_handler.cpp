/*
 * Switches a branch at the start of its group and again at the end, through one shared path. The
 * start saves the device settings on the branch stack and prints them; the end pops them back and
 * zeroes the channel state. Both calls then check the required variables, run the script chosen by
 * access method and clear the branch variables. The stack carries the settings across the group,
 * since the variables themselves may be cleared or overwritten in between, so the pop has to come
 * before the check.
 */
#include <cstdint>

#include "cluster/branch_stack.h"
#include "cluster/group_handlers.h"
#include "cluster/group_variables.h"
#include "cluster/print_element.h"
#include "cluster/report_line.h"
#include "cluster/result_bytes.h"
#include "registry/variable_registry.h"
#include "router/output_router.h"
#include "script/script_catalogue.h"
#include "script/script_runner.h"

namespace {

constexpr int kSwitchBranchMethod = 5;
constexpr int kCouplerBranchMethod = 8;

bool AnyMissing() {
    for (DescriptorCode code : kBranchRequired) {
        if (IsVariableMissing(code) != 0) {
            return true;
        }
    }
    return false;
}

void StartBranch(int depth) {
    if (BranchStackPush() == 0) {
        OutputRouter(kTextLevel, "ERROR, exceeded 10 deep on branch stack\n");
    }
    PrintElement(TsBranch, depth - 1);
    PrintElement(Description, depth);
    PrintElement(TsNetAddress, depth);
}

// Back to the device saved at the start, with every channel of its mask off.
void EndBranch() {
    if (BranchStackPop() == 0) {
        OutputRouter(kTextLevel, "ERROR, branch post call without branch on stack\n");
    }
    const std::uint8_t allOff = 0x00;
    WriteVariable(ChannelState, &allOff, 1);
}

void SwitchBranch(int depth) {
    std::uint8_t method = 0;
    // `method` stays 0 when the variable yields nothing; 0 matches neither script and is reported
    // as unknown.
    ReadVariable(AccessMethod, &method, 1);
    const ScriptStep* script = nullptr;
    if (method == kSwitchBranchMethod) {
        script = SwitchBranchScript;
    } else if (method == kCouplerBranchMethod) {
        script = CouplerBranchScript;
    } else {
        PrintAccessMethodUnknown(depth);
        return;
    }
    std::uint8_t result[kBranchResultSize];
    if (RunScript(script, result, sizeof result) != 1) {
        return; // the runner has said why
    }
    const auto set = static_cast<std::int32_t>(ResultWord(result, sizeof result, 0));
    char out[kHandlerLineSize];
    ReportLine line(out, sizeof out, depth);
    line.Append("RESULT: (set branch) ");
    line.AppendDecimal(set);
    line.Append("\n");
    line.Print();
}

} // namespace

int BranchHandler(int flag, int depth) {
    if (flag == CallAtStart) {
        StartBranch(depth);
    } else {
        EndBranch();
    }
    if (AnyMissing()) {
        PrintMissingVariables(depth);
        return 0; // nothing cleared: the settings stay for a later call
    }
    SwitchBranch(depth);
    // Runs even when the method was unknown or the script failed, because SwitchBranch returns
    // nothing; only missing variables keep the settings.
    for (DescriptorCode code : kBranchCleared) {
        ClearVariable(code);
    }
    return 0;
}
