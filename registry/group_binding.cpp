/*
 * Installs handlers straight into the writable rows; a nonzero maxLength marks a variable row,
 * which is refused.
 */
#include "registry/group_binding.h"

#include "registry/registry_rows.h"

int BindGroupHandler(DescriptorCode code, GroupHandler handler) {
    RegistryEntry* row = FindRegistryRow(code);
    if (row == nullptr || row->maxLength != 0) {
        return 0;
    }
    row->handler = handler;
    return 1;
}
