#pragma once
// The demo data set of `devserver --demo` and the generated towns of
// `devserver --generate-town N`.

#include <QString>

class TStorage;

// Fills a new database with demo roles, access rules and users, the demo
// town (a base model and two variants) and the users' last model and contour.
void CreateDemoData(TStorage& db);

// Only the demo roles, access rules and users.
void CreateDemoAccounts(TStorage& db);

// Maps an operating-system user to the demo administrator (role 1, keep-alive
// every 30 s), adding the user when missing.
void MapDemoUser(TStorage& db, const QString& osLogin);

// Generates a town as a new base model open to every role and answers its id:
// exactly `elements` scheme elements (boiler houses, CTPs, consumers, pipes,
// chambers, valves, channel sections, nodes, water and wastewater wells,
// pumping stations, treatment plants), with pipe and section labels and texts
// besides, in districts (top-level contours holding their own elements, each
// with two nested quarters). The same arguments give the same town. With
// `waterServices` the houses that drain into a wastewater main also get a
// cold-water service pipe each, beyond the `elements` (the demo town's).
int GenerateTown(TStorage& db, int elements, const QString& caption, bool waterServices = false);

// Gives every user who has no last model the first base model and its first
// top-level contour, so that the client opens it.
void SetDemoPlace(TStorage& db);
