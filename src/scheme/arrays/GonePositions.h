#pragma once

// Positions in an array that elements were taken out of, kept in the terms of the positions
// before those erases (a sorted list of the gone ones), so that caches of positions need not
// renumber every later entry at each erase.

#include <algorithm>
#include <cstddef>
#include <vector>

// The position before the erases of the element now at index: index plus the gone positions
// before it. gone[k] - k (the kept positions before gone[k]) does not decrease, and gone[k]
// lies before the element exactly when that count is at most index.
inline int PositionBeforeErases(const std::vector<int>& gone, int index)
{
    std::size_t lo = 0;
    std::size_t hi = gone.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (gone[mid] - int(mid) <= index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return index + int(lo);
}

// The position now of an element kept at position stored before the erases; -1 when that
// position is one of the gone ones.
inline int PositionAfterErases(const std::vector<int>& gone, int stored)
{
    const auto below = std::lower_bound(gone.begin(), gone.end(), stored);
    if (below != gone.end() && *below == stored)
        return -1;
    return stored - int(below - gone.begin());
}
