#pragma once
// Writes a client's delta into the provider's table.

#include "storage/Provider.h"
#include "storage/Storage.h"

#include "platform/remote/DataPacket.h"

// Applies deletes, then updates, then inserts (so that a row deleted and
// entered again with the same unique values is accepted). Each refused row
// is reported and counted. When the count exceeds maxErrors (maxErrors >= 0)
// the rest is not attempted and every row left is reported as refused too, so
// that the client keeps it pending instead of taking it as stored.
// A read-only session, and a provider with a WriteRefusal, get every row refused.
TApplyResult ApplyDelta(
    TStorage& db, const TPreparedProvider& provider, const TDelta& delta, int maxErrors, bool readOnlySession);

extern const QString kReadOnlySessionMessage;

// Keeps in provider.AsRead what its prepared rows hold now in the columns an update may change,
// so that its applies refuse to overwrite what another session has changed since (a column that
// the apply does not change is not compared). Throws EStorageError when the provider names no
// table or key that can be written.
// written: what the session's applies write, shared by all of its providers.
void KeepRowsAsRead(
    TStorage& db, TPreparedProvider& provider, std::shared_ptr<QHash<QString, TRowsAsRead::TValues>> written);
