#pragma once
// Values by object id, for the objects of an array to find the rows of one answer by.

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

// The values of an answer's rows by object id. The objects of an array are then walked once in
// their order, each finding its row by its id with one look-up: a search of the array's id index
// per row would cost a walk down the index and a jump to an object far from the last one. A
// model's ids lie close together, so the look-up is mostly a plain table indexed by id; ids
// spread far apart go to a hash. A row repeated for one id counts with its last values.
template <class V> class TById
{
public:
    void Reserve(int n) { fRows.reserve(std::size_t(std::max(0, n))); }
    void Add(int id, V value) { fRows.push_back({id, std::move(value)}); }
    // Makes the look-up once every row is in.
    void Index()
    {
        fAt.clear();
        fHash.clear();
        if (fRows.empty())
            return;
        const auto [lo, hi] = std::minmax_element(
            fRows.cbegin(), fRows.cend(), [](const TRow& a, const TRow& b) { return a.first < b.first; });
        fMin = lo->first;
        const qint64 span = qint64(hi->first) - qint64(fMin) + 1;
        if (span <= qint64(fRows.size()) * 4 + 1024) {
            fAt.assign(std::size_t(span), 0);
            for (std::size_t i = 0; i < fRows.size(); ++i)
                fAt[std::size_t(fRows[i].first - fMin)] = int(i) + 1;
        } else {
            fHash.reserve(qsizetype(fRows.size()));
            for (std::size_t i = 0; i < fRows.size(); ++i)
                fHash.insert(fRows[i].first, int(i));
        }
    }
    bool IsEmpty() const { return fRows.empty(); }
    // The values of the object with that id; nullptr when no row names it.
    const V* Find(int id) const
    {
        if (!fAt.empty()) {
            const qint64 at = qint64(id) - qint64(fMin);
            if (at < 0 || at >= qint64(fAt.size()) || fAt[std::size_t(at)] == 0)
                return nullptr;
            return &fRows[std::size_t(fAt[std::size_t(at)] - 1)].second;
        }
        const auto it = fHash.constFind(id);
        return it == fHash.cend() ? nullptr : &fRows[std::size_t(*it)].second;
    }
    bool Contains(int id) const { return Find(id) != nullptr; }
    // Every row's values, in the answer's order.
    template <class Fn> void EachValue(Fn fn) const
    {
        for (const TRow& r : fRows)
            fn(r.second);
    }

private:
    using TRow = std::pair<int, V>;
    std::vector<TRow> fRows;
    std::vector<int> fAt; // by id - fMin: one past the row's position, 0 for none
    int fMin = 0;
    QHash<int, int> fHash; // id -> the row's position, when the ids spread too far for fAt
};
