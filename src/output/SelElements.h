#pragma once
// The model of the selection of elements by parameters: the 18 element kinds, each with its
// fixed list of parameters the user can filter on (caption, value type, database column or
// expression), the values and flags of each parameter, and the one SELECT statement a kind's
// ticked parameters make for the server.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The kind of a parameter's value; the ordinals are stored in parameter-set files.
enum TType : std::uint8_t { tpInt, tpFloat, tpBool, tpDate, tpStrId, tpString, tpArrStr };
inline constexpr int kTypeCount = 7;

// The directory a tpStrId parameter picks from.
enum TStrIdType : std::uint8_t { siStreets, siPrin, siNazn, siIsol };

// The element kinds, in the order the parameter-set files and the kind tree use.
enum TElemType : std::uint8_t {
    etPotr,
    etZSO,
    etNSO,
    etGvsPar,
    etGvsSmesh,
    etGvsElev,
    etGvsPosl,
    etVentNV,
    etVentVV,
    etPipe,
    etKot,
    etCTP,
    etPNS,
    etTk,
    etReg,
    etZad,
    etPerem,
    etShaiba
};
inline constexpr int kElemTypeCount = 18;

// Longest name or text a parameter keeps (single-byte characters).
inline constexpr int kMaxParamText = 51;

struct TStrID
{
    QString name;
    int Id = 0; // 0 or less: no entry chosen
    TStrIdType siType = siStreets;
};

struct TArrStr
{
    std::uint8_t N = 0;
    QStringList StrValues;
};

struct aValue
{
    TType aType = tpInt;
    bool aBool = false;
    qint32 aIntMax = 100;
    qint32 aIntMin = 0;
    double aFloatMax = 100.0;
    double aFloatMin = 0.0;
    QString aString;
    TStrID aStrId;
    QDate aDateMax;
    QDate aDateMin;
    bool NoValue = false;
    QString aCap;
    QString aFieldCap;
    QString aAliesField;
    QString TableName;
    double IzmKoef = 1.0;
    TArrStr aArrStr;
    bool inZapr = false;
    bool isVisible = true;
    bool isResult = false;

    // The name of the answer field that carries the value.
    QString AnswerField() const { return aAliesField.isEmpty() ? aFieldCap : aAliesField; }
    // The column or expression as it stands in the statement: table prefix and field.
    QString FieldRef() const { return TableName.isEmpty() ? aFieldCap : TableName + QLatin1Char('.') + aFieldCap; }
};

// What a statement needs besides the element: the loaded model, the network type shown, the
// user whose results are read and the contour list ("3,5", or "0" for none).
struct TSelContext
{
    int ObjectId = 0;
    int NetworkId = 0;
    int ResultUserId = 0;
    QString Konturs = QStringLiteral("0");
};

// The heat unit that load captions end in, and its factor to Mcal/h.
struct TLoadUnit
{
    QString Cap;
    double Koef = 1.0;
};
// The unit of the setting (0 Mcal/h, 1 Gcal/h).
TLoadUnit LoadUnit(int edIzm);

class TElement
{
public:
    // The kind's list with its defaults; heat loads in the unit.
    TElement(TElemType gType, const TLoadUnit& unit);
    // The same in the unit of the setting edIzm.
    TElement(TElemType gType, int edIzm);

    std::vector<aValue> Values;
    TElemType aType;
    QString Cap;
    bool InZapr = false;
    QString StrZapr;
    std::uint8_t GridInd = 0;

    QString BuildSQL(const TSelContext& c) const;
    QString GetSelectList() const;
    QString GetFromClause(const TSelContext& c) const;
    QString GetSystemJoin(const TSelContext& c) const;
    QString GetWhereClause(const TSelContext& c) const;

private:
    void InitValues(const TLoadUnit& unit);
};

// Captions of the kinds (ElemCaps) and their parameter counts.
extern const std::array<const char*, kElemTypeCount> ElemCaps;
int ParamCount(TElemType t);

// A date literal of the statement: CAST('2014-3-5 00:00:00.000' AS DateTime); the end of the
// day when startOfDay is false.
QString DateToSQL(bool startOfDay, const QDate& date);

using TElemsArr = std::array<std::unique_ptr<TElement>, kElemTypeCount>;
// The 18 elements in kind order, heat loads in the unit, or in the unit of the setting edIzm.
TElemsArr CreateElements(const TLoadUnit& unit);
TElemsArr CreateElements(int edIzm);
