#pragma once
// What the windows of the saved operating conditions share: a row of the list, who may change
// a condition, the access levels, and the eight kinds of heat-use system whose planned and
// actual loads a condition carries.

#include <QString>
#include <QStringList>

#include <array>

// One condition of the list (the tree's row).
struct TUslNode
{
    int Id = 0;
    int IdUser = 0;
    int IdRole = 0;
    int Access = 0; // index of kAccessTexts
    QString Cap; // "FullCap"
    QString Prim;
    quint8 Usl = 0; // the comparison slot that holds it: 0 none, 1 or 2
    bool isEdit = false; // the current user may change it
};

// Whether the user may change a condition of that owner, role and access level: its owner at
// levels 0, 1 and 3, its owner in the same role at 2, anyone at 4.
bool ConditionEditable(int access, int owner, int ownerRole, int user, int role);

// The access levels, by the code stored in "Access".
const QStringList& AccessTexts();

// A kind of heat-use system: its load fields ("Q_Zav_P", "Q_Zav_F") and its captions in the
// condition windows.
struct TCondSystem
{
    const char* Field; // without the "_P" / "_F" suffix
    const char* Label; // the table window and the condition print: "Отопление - "
    const char* Row; // the comparison's rows: "- отопление"
    const char* Title; // the load chart's series: "Отопление"
};
inline constexpr int kCondSystemCount = 8;
// In the order of the table window's rows.
extern const std::array<TCondSystem, kCondSystemCount> kCondSystems;
// The order of the printed rows, the comparison's rows and the load chart's series (indices
// into kCondSystems): the indoor-air ventilation comes before the outdoor-air one there.
extern const std::array<int, kCondSystemCount> kCondPrintOrder;

QString PlannedField(const TCondSystem& s);
QString ActualField(const TCondSystem& s);

// "0" with the locale's decimal separator and "00": the coefficient of a system without a
// planned load.
QString ZeroCoefficient();
