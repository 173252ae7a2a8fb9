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
// every 30 s), adding the user when missing; with `readOnly` to the demo's
// "Просмотр" role (role 2, every rule at level 1) in a read-only session instead.
void MapDemoUser(TStorage& db, const QString& osLogin, bool readOnly = false);

// Generates a town as a new base model open to every role and answers its id:
// exactly `elements` scheme elements (boiler houses, CTPs, consumers, pipes,
// chambers, valves, channel sections, nodes, water and wastewater wells,
// pumping stations, treatment plants), with pipe and section labels and texts
// besides, in districts (top-level contours holding their own elements, each
// with two nested quarters). The same arguments give the same town. With
// `waterServices` the houses that drain into a wastewater main also get a
// cold-water service pipe each, beyond the `elements` (the demo town's).
//
// A dense town is built as a built-up district is drawn: in each district a row of quarters
// along its street, each with its chamber on the heat main and 185 houses in rows behind it,
// every house fed by its own service pipe from that chamber (no water or wastewater networks).
enum class TTownDensity { Sparse, Dense };
int GenerateTown(TStorage& db, int elements, const QString& caption, bool waterServices = false,
    TTownDensity density = TTownDensity::Sparse);

// Gives every user who has no last model the first base model and its first
// top-level contour, so that the client opens it.
void SetDemoPlace(TStorage& db);
