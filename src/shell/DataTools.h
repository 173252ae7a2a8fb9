#pragma once
// The data maintenance tools that change server rows in bulk through
// ClientQuery. The statements are built only through SqlFormat.h.

#include "shell/SqlFormat.h"

// A writing tool may run: not read-only and full access to "fn_Edit".
bool WritingToolAllowed();

// Sends a batch with ClientQuery (cdsDop closed first); an empty batch is not
// sent. Errors of the call are passed on.
void SendClientQuery(const TSqlBatch& batch);

// "Геодезия": asks "Назначить геодезию. Продолжить?"; on Yes, with one
// network active, gives each object the height of its nearest mark (objects
// in the order given) in one batch, the wait window up while it works and
// hidden on every path. Says "Анализ закончен!" in every case. Refused with a
// message in a read-only session or without the edit right.
void RunGeodesy(const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, bool singleNetwork);
