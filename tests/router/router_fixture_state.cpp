/*
 * Resets the router at both ends of the fixture's life.
 */
#include "router_fixture_state.h"

RouterFixtureState::RouterFixtureState() {
    ResetOutputRouter();
}

RouterFixtureState::~RouterFixtureState() {
    SetProcessMessagesCallback(nullptr);
    ResetOutputRouter();
}
