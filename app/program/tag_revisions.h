// Dropping the tags that a better revision of the same cluster has superseded.
#pragma once

#include <functional>

class TagTable;

// Hides the window of `tag` when it has one and it is visible.
using HideTagWindowFn = std::function<void(int tag)>;

// Two valid tags with cluster ids of equal length and bytes are revisions of one cluster: the
// higher revision wins, among equal ones the lower index. Each loser is marked invalid and its
// window hidden through `hideWindow` (may be empty). Tags whose id is not found yet take no part.
void CheckTagRevs(TagTable& table, const HideTagWindowFn& hideWindow);
