// Compiles only where the registry's folder is visible, i.e. in a target that links `registry`.
#include "registry/variable_registry.h"

int RegistryRowCount() {
    return kRegistryRows;
}
