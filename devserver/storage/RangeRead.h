#pragma once
// A long read of rows in id order made as several reads of id ranges side by side, each on a
// reading connection of its own: a view of a million-object model reads half a million rows
// through two joins, which one connection reads in about a second.
//
// The reads are one state of the file: each begins its transaction before any of them reads,
// and a connection of its own sees that nothing was committed from before the first of them
// began to after the last did (PRAGMA data_version). Where something was, the caller reads on
// its own connection as it would have without the ranges.

#include "storage/Storage.h"

#include <functional>
#include <vector>

// The rows of sql over each id range (after, upTo]: sql takes the values of params and then
// the range's two ids, in that order, before those of paramsAfter. bounds holds the ranges'
// edges: n + 1 ids for n ranges. take gets the rows of each range on the calling thread, in the
// order of the ranges, each as soon as it is read. False, with nothing taken, when the ranges
// could not be read as one state or a reading connection could not be opened; a failed read
// throws EStorageError, after the ranges before it were taken.
bool SelectEncodedInRanges(const QString& file, const QString& sql, const QVariantList& params,
    const QVariantList& paramsAfter, const QList<TFieldDef>& fields, const std::vector<qint64>& bounds,
    const std::function<void(std::size_t range, TStorage::TEncodedRows&& rows)>& take);

// The edges of at most n ranges of about the same width that together hold every id from
// first to last.
std::vector<qint64> EvenIdRanges(qint64 first, qint64 last, int n);
