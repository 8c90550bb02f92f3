// The router at its start state with a fresh recorder as its target; put back on destruction.
#pragma once

#include "tests/support/router_recorder.h"

class RouterFixtureState {
  public:
    RouterFixtureState();
    ~RouterFixtureState();
    RouterRecorder target; // the router's target from here on
};
