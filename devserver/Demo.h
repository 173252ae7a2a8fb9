#pragma once
// The demo data set of `devserver --demo`.

#include <QString>

class TStorage;

// Fills a new database with demo roles, access rules and users.
void CreateDemoData(TStorage& db);

// Maps an operating-system user to the demo administrator (role 1, keep-alive
// every 30 s), adding the user when missing.
void MapDemoUser(TStorage& db, const QString& osLogin);
