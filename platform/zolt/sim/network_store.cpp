/*
 * Keeps the process's one network behind a three-state store. The first CurrentNetwork call tries
 * to load, and the outcome sticks: success hands out the stored network, failure gives null until
 * a network is installed or forgotten. Installing, forgetting and a failed load each raise the
 * generation, which sessions compare with the value they remember.
 */
#include "platform/zolt/sim/network_store.h"

#include "platform/os/os_clock.h"
#include "platform/zolt/sim/network_loader.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace zolt {

namespace {

enum class StoreState { NotLoaded, Loaded, Failed };

struct Store {
    StoreState state = StoreState::NotLoaded;
    SimNetwork network;
    // Starts at 1, so it differs from the 0 a new backend holds.
    std::uint32_t generation = 1;
};

Store& TheStore() {
    static Store store;
    return store;
}

bool LoadFromEnvironment(SimNetwork* network, std::string* error) {
    const char* path = std::getenv("ZOLT_NETWORK");
    // An empty variable counts as unset and selects the demo.
    if (path != nullptr && path[0] != '\0') {
        return LoadNetworkFile(path, network, error);
    }
    return LoadBuiltInDemo(network, error);
}

} // namespace

SimNetwork* CurrentNetwork() {
    Store& store = TheStore();
    if (store.state == StoreState::NotLoaded) {
        SimNetwork network;
        std::string error;
        bool loaded = false;
        try {
            loaded = LoadFromEnvironment(&network, &error);
        } catch (const std::bad_alloc&) {
            error = "out of memory while loading the network";
        }
        if (!loaded) {
            std::fprintf(stderr, "zolt: network not loaded: %s\n", error.c_str());
            store.state = StoreState::Failed;
            ++store.generation;
            return nullptr;
        }
        InstallNetwork(std::move(network));
    }
    return store.state == StoreState::Loaded ? &store.network : nullptr;
}

SimNetwork* LoadedNetwork() {
    Store& store = TheStore();
    return store.state == StoreState::Loaded ? &store.network : nullptr;
}

void InstallNetwork(SimNetwork&& network) {
    Store& store = TheStore();
    store.network = std::move(network);
    // Stamped after the move, which would otherwise overwrite it with the epoch of the incoming
    // network.
    store.network.epochMs = OsMilliseconds();
    store.state = StoreState::Loaded;
    ++store.generation;
}

void ForgetNetwork() {
    Store& store = TheStore();
    store.network = SimNetwork{};
    store.state = StoreState::NotLoaded;
    ++store.generation;
}

std::uint32_t NetworkGeneration() {
    return TheStore().generation;
}

} // namespace zolt
