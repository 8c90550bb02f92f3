/*
 * Holds the registry as one mutable array, filled from a constant table and looked up by code. The
 * lookups here go through FindRegistryRow, a linear scan that stops at the row with code 0, so
 * that row must stay last. Other code sees the same array read-only through VariableRegistry. A
 * maxLength of 0 tells group rows from variable rows, and variable buffers stay null until
 * AllocateVariableBuffers has run.
 */
#include "registry/variable_registry.h"

#include "registry/registry_rows.h"

namespace {

// The group handlers live above the registry and are bound at start-up (group_binding.h); until
// then the group rows have none and get no calls.
constexpr RegistryEntry kInitialRows[kRegistryRows + 1] = {
    {TsBranch, nullptr, nullptr, 0, CallAtStart | CallAtEnd},
    {TsSensor, nullptr, nullptr, 0, CallAtEnd},
    {TsActuator, nullptr, nullptr, 0, CallAtEnd},
    {TsCluster, nullptr, nullptr, 0, CallAtStart | CallAtEnd},
    {ParseData, nullptr, nullptr, 0, CallAtEnd},
    {ChannelMask, nullptr, nullptr, 4, VariableRow},
    {ChannelState, nullptr, nullptr, 4, VariableRow},
    {Description, nullptr, nullptr, 255, VariableRow},
    {Location, nullptr, nullptr, 255, VariableRow},
    {UnitName, nullptr, nullptr, 255, VariableRow},
    {InitState, nullptr, nullptr, 255, VariableRow},
    {ScaleFactorM, nullptr, nullptr, 4, VariableRow},
    {ScaleFactorD, nullptr, nullptr, 4, VariableRow},
    {AccessMethod, nullptr, nullptr, 4, VariableRow},
    {TsNetAddress, nullptr, nullptr, 8, VariableRow},
    {ClusterNum, nullptr, nullptr, 10, VariableRow},
    {ClusterRev, nullptr, nullptr, 4, VariableRow},
    {Manufacturer, nullptr, nullptr, 255, VariableRow},
    {ManufacturerCode, nullptr, nullptr, 8, VariableRow},
    {Enum, nullptr, nullptr, 4, VariableRow},
    {SecondsSince1970, nullptr, nullptr, 4, VariableRow},
    {0, nullptr, nullptr, 0, 0},
};

// The end row is compared too, so a real row with code 0, which would cut the scans short, fails
// as well. So does a table with rows left out, since those are filled with code 0.
template <int N> constexpr bool CodesAreUnique(const RegistryEntry (&rows)[N]) {
    for (int i = 0; i < N; ++i) {
        for (int j = i + 1; j < N; ++j) {
            if (rows[i].code == rows[j].code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(CodesAreUnique(kInitialRows), "registry codes must be unique");

} // namespace

// Copied element by element because an array cannot be initialized from another array. A new row
// must be added here too: the assertion above looks only at kInitialRows.
RegistryEntry RegistryRows[kRegistryRows + 1] = {
    kInitialRows[0],  kInitialRows[1],  kInitialRows[2],  kInitialRows[3],  kInitialRows[4],
    kInitialRows[5],  kInitialRows[6],  kInitialRows[7],  kInitialRows[8],  kInitialRows[9],
    kInitialRows[10], kInitialRows[11], kInitialRows[12], kInitialRows[13], kInitialRows[14],
    kInitialRows[15], kInitialRows[16], kInitialRows[17], kInitialRows[18], kInitialRows[19],
    kInitialRows[20], kInitialRows[21],
};

const RegistryEntry (&VariableRegistry)[kRegistryRows + 1] = RegistryRows;

void RestoreInitialGroupBindings() {
    for (int i = 0; i < kRegistryRows; ++i) {
        // Only handlers of group rows are put back; buffers already allocated into variable rows
        // stay.
        if (kInitialRows[i].maxLength == 0) {
            RegistryRows[i].handler = kInitialRows[i].handler;
        }
    }
}

RegistryEntry* FindRegistryRow(DescriptorCode code) {
    // Code 0 finds nothing, as the loop ends before comparing the end row.
    for (RegistryEntry* row = RegistryRows; row->code != 0; ++row) {
        if (row->code == code) {
            return row;
        }
    }
    return nullptr;
}

const RegistryEntry* FindRegistryEntry(DescriptorCode code) {
    return FindRegistryRow(code);
}

int IsRegistered(DescriptorCode code) {
    return FindRegistryRow(code) != nullptr ? 1 : 0;
}

std::uint8_t* VariableBuffer(DescriptorCode code) {
    const RegistryEntry* entry = FindRegistryRow(code);
    if (entry == nullptr || entry->maxLength == 0) {
        return nullptr;
    }
    return entry->buffer;
}
