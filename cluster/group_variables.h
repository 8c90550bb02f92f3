// The variables each group handler reads and clears, as the handlers and `tressel-tag check` both
// take them.
#pragma once

#include "core/descriptor_code.h"

// TsCluster: what it needs at its start (nothing is cleared while one is missing), and what its
// heading shows, in this order; the same seven are cleared after every call.
inline constexpr DescriptorCode kClusterRequired[] = {ClusterNum, ClusterRev};
inline constexpr DescriptorCode kClusterVariables[] = {
    Description, ClusterNum, ClusterRev, Manufacturer, ManufacturerCode, Enum, SecondsSince1970,
};

// TsBranch: what it needs at its start and end, and what it clears after switching.
inline constexpr DescriptorCode kBranchRequired[] = {TsNetAddress, ChannelState, ChannelMask,
                                                     AccessMethod};
inline constexpr DescriptorCode kBranchCleared[] = {TsNetAddress, AccessMethod, Description,
                                                    ChannelMask, ChannelState};

// TsSensor: cleared after every call, whatever happened, so that the next sensor starts clean.
inline constexpr DescriptorCode kSensorCleared[] = {TsNetAddress, AccessMethod, Description,
                                                    InitState,    ChannelMask,  ChannelState,
                                                    ScaleFactorM, ScaleFactorD, UnitName};
