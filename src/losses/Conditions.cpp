/*
 * Holds the access rule, the captions and the system tables shared by the condition windows. The
 * tables are tied together by position, so a change of order in one has to be followed in what
 * indexes it.
 */
#include "losses/Conditions.h"

#include <QLocale>

bool ConditionEditable(int access, int owner, int ownerRole, int user, int role)
{
    // At level 2 the owner's role counts too: owner 7 with role 3 is refused while working in role
    // 4. An unknown level refuses everyone.
    switch (access) {
    case 0:
    case 1:
    case 3:
        return owner == user;
    case 2:
        return owner == user && ownerRole == role;
    case 4:
        return true;
    default:
        return false;
    }
}

const QStringList& AccessTexts()
{
    // The position is the access code, so new texts belong at the end.
    static const QStringList texts = {QStringLiteral("Текущий пользователь"), QStringLiteral("Текущая роль (просмотр)"),
        QStringLiteral("Текущая роль (изменение)"), QStringLiteral("Для всех (просмотр)"),
        QStringLiteral("Для всех (измеение)")};
    return texts;
}

const std::array<TCondSystem, kCondSystemCount> kCondSystems = {{
    {"Q_Zav", "Отопление - ", "- отопление", "Отопление"},
    {"Q_GVSpar", "ГВС парал. включения - ", "- ГВС парал. включения", "ГВС парал. включения"},
    {"Q_GVS2s", "ГВС 2-ступ. смешанная - ", "- ГВС 2-ступ. смешанная", "ГВС 2-ступ. смешанная"},
    {"Q_GVSo", "ГВС открытая - ", "- ГВС открытая", "ГВС открытая"},
    {"Q_GVS2sp", "ГВС 2-ст. посл.+Зав. с.о. - ", "- ГВС 2-ст. посл. + З.с.о.", "ГВС 2-ст. посл.+ЗСО"},
    {"Q_GVSpred", "ГВС 1-ст. пред.+Зав. с.о. - ", "- ГВС 1-ст. пред. + З.с.о.", "ГВС 1-ст. пред.+ЗСО"},
    {"Q_Vnv", "Вентиляция НВ - ", "- вентиляция НВ", "Вентиляция НВ"},
    {"Q_Vvv", "Вентиляция ВВ - ", "- вентиляция ВВ", "Вентиляция ВВ"},
}};

// Only the last two places differ from kCondSystems: "Q_Vvv" (7) comes before "Q_Vnv" (6).
const std::array<int, kCondSystemCount> kCondPrintOrder = {0, 1, 2, 3, 4, 5, 7, 6};

QString PlannedField(const TCondSystem& s)
{
    return QString::fromLatin1(s.Field) + QStringLiteral("_P");
}

QString ActualField(const TCondSystem& s)
{
    return QString::fromLatin1(s.Field) + QStringLiteral("_F");
}

QString ZeroCoefficient()
{
    // With a decimal comma this gives "0,00".
    return QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("00");
}
