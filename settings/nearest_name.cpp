/*
 * Finds the known name closest to a mistyped one and lists known names for messages. NearestName
 * folds both sides, measures their edit distance and keeps the smallest one within the candidate's
 * limit. Folded copies serve only the comparison; the pointer returned is the caller's own entry,
 * in its original spelling.
 */
#include "settings/nearest_name.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A name longer than any of ours is compared no further: a typo of a 20-letter name is not 200.
constexpr std::size_t kMaxComparedLength = 64;

// Cutting to 64 bytes bounds the distance table however long the input is; names that differ only
// beyond that compare as equal.
std::string Folded(std::string_view name) {
    std::string folded(name.substr(0, kMaxComparedLength));
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c == '-') {
            c = '_';
        }
    }
    return folded;
}

// Edit distance with swaps of neighbours (optimal string alignment).
std::size_t Distance(const std::string& a, const std::string& b) {
    const std::size_t width = b.size() + 1;
    // Cell (i, j) holds the distance between the first i characters of a and the first j of b.
    std::vector<std::size_t> d((a.size() + 1) * width);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            // Two crossed neighbours cost one edit, not two changes: "lisetn" is at distance 1
            // from "listen".
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

} // namespace

const char* NearestName(std::string_view name, std::span<const char* const> known) {
    const std::string folded = Folded(name);
    const char* nearest = nullptr;
    std::size_t best = 0;
    for (const char* candidate : known) {
        const std::string other = Folded(candidate);
        // Integer division: a 6-letter name allows 2 edits, and a 2-letter name would allow 0 but
        // is raised to 1.
        const std::size_t allowed = std::max<std::size_t>(1, other.size() / 3);
        const std::size_t distance = Distance(folded, other);
        // The strict comparison keeps the earlier candidate on a tie.
        if (distance <= allowed && (nearest == nullptr || distance < best)) {
            nearest = candidate;
            best = distance;
        }
    }
    return nearest;
}

std::string ListedNames(std::span<const char* const> known, const char* before, const char* after) {
    std::string text;
    for (const char* name : known) {
        text += (text.empty() ? "" : ", ") + std::string(before) + name + after;
    }
    return text;
}
