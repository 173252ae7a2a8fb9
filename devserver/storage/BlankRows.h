#pragma once
// Rows made empty for a client to fill: a new object's scheme row, a text, a configuration gets
// its server id at once, and the client's next apply writes it. Until then the row is listed in
// the file itself, so that neither a client that drops nor a server that is killed in between
// leaves a blank object for the next scheme load to show.

#include <QString>

class TStorage;

// Lists the row (table, id) as made empty. The listing goes with the row, however the row goes
// (a trigger of the table), so that an id given again to another row is never taken for it.
void MarkBlankRow(TStorage& db, const QString& table, int id);
// The row is written (or deleted) by its client: it is no longer listed.
void UnmarkBlankRow(TStorage& db, const QString& table, int id);
// Removes the row when it is still listed as made empty, and its listing.
void RemoveBlankRow(TStorage& db, const QString& table, int id);
// Removes every row still listed: at the start of the server, whatever a stopped server left.
// Answers how many were removed.
int RemoveBlankRowsLeft(TStorage& db);
