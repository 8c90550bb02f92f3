// The window of each tag, by tag index; empty until the first output for that tag.
#pragma once

#include "app/cluster_form.h"
#include "router/output_router.h"

extern TClusterForm* TagWindows[kTagWindowCount];

// The window of `tag`, or null when it has none or the index is out of range.
TClusterForm* TagWindowAt(int tag);

// Hides the window of `tag` when it has one and it is visible (a superseded tag's window).
void HideVisibleTagWindow(int tag);

// Closes and deletes every tag window and empties the slots.
void DeleteTagWindows();
