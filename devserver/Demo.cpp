#include "Demo.h"

#include "Storage.h"

namespace {

constexpr int kAdminRole = 1;
constexpr int kViewerRole = 2;

// Rules the client asks for; the administrator has full access to each, the
// viewer reads.
const char* const kRules[] = {
    "fn_Edit",
    "Dat_Obj_Edit",
    "Dat_Obj_Versions",
    "Dat_Obj_Del",
    "Dat_Potr_Caption",
    "Dat_Elems_GroupRed",
    "Ish_Import_Excel",
    "Spravochnik_Diams",
    "Spravochnik_Elevators",
    "Spravochnik_Prin",
    "Spravochnik_Nazn",
    "Spravochnik_Otvet",
    "Spravochnik_Armat",
    "Spravochnik_Isolation",
    "Spravochnik_NormTempTepl",
    "Spravochnik_NormTeplPoteri",
    "Spravochnik_TeploPribor",
    "Spravochnik_Plotnost",
    "Spravochnik_SARZ",
    "Spravochnik_Periods",
};

void AddRole(TStorage& db, int id, const QString& caption) {
  db.Exec(QStringLiteral("INSERT OR IGNORE INTO roles (Id, Caption) VALUES (?, ?)"), {id, caption});
}

}  // namespace

void CreateDemoData(TStorage& db) {
  db.Begin();
  try {
    AddRole(db, kAdminRole, QStringLiteral("Администратор"));
    AddRole(db, kViewerRole, QStringLiteral("Просмотр"));
    for (const char* rule : kRules) {
      const QString name = QString::fromLatin1(rule);
      db.Exec(QStringLiteral("INSERT OR IGNORE INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, 2)"),
              {kAdminRole, name});
      db.Exec(QStringLiteral("INSERT OR IGNORE INTO access_rules (RoleId, ObjName, AccessType) VALUES (?, ?, 1)"),
              {kViewerRole, name});
    }
    const QString insertUser = QStringLiteral(
        "INSERT OR IGNORE INTO users (Id, OsLogin, FIO, RoleId, ReadOnly, AllKontursAllowed, DynamicLoading, "
        "CanEditBase, PingInterval, IdUserRes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    db.Exec(insertUser, {1, QStringLiteral("admin"), QStringLiteral("Иванов Иван Иванович"), kAdminRole, 0, 1, 0, 1, 30000, 0});
    db.Exec(insertUser, {2, QStringLiteral("engineer"), QStringLiteral("Петров Пётр Петрович"), kAdminRole, 0, 1, 1, 0, 30000, 1});
    db.Exec(insertUser, {3, QStringLiteral("viewer"), QStringLiteral("Сидорова Анна Сергеевна"), kViewerRole, 1, 0, 0, 0, 60000, 0});
    db.Commit();
  } catch (...) {
    db.Rollback();
    throw;
  }
}

void MapDemoUser(TStorage& db, const QString& osLogin) {
  AddRole(db, kAdminRole, QStringLiteral("Администратор"));
  db.Exec(QStringLiteral("INSERT INTO users (OsLogin, FIO, RoleId, ReadOnly, PingInterval) VALUES (?, ?, ?, 0, 30000) "
                         "ON CONFLICT(OsLogin) DO UPDATE SET RoleId = excluded.RoleId, ReadOnly = 0, PingInterval = 30000"),
          {osLogin, osLogin, kAdminRole});
}
