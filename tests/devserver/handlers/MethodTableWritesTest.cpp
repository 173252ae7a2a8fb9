// What the method table says each row writes, over every row: a row says what it writes where it
// is added, and cannot leave it out; a row that writes a model's rows, rows in no model, shared
// rows or results names the gate the dispatcher runs before its handler; a row that reads only names
// none.

#include "handlers/Handlers.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

THandlerTable AllRows()
{
    THandlerTable t;
    RegisterAllHandlers(t, true);
    return t;
}

QString RowName(const TMethodDef& def)
{
    QStringList code;
    for (int v : def.Code)
        code << QString::number(v);
    return code.isEmpty() ? def.Name : def.Name + QLatin1Char(' ') + code.join(QLatin1Char(','));
}

// Whether a row can be added without saying what it writes, by either form of THandlerTable::Add
// (with a code and without).
template <typename Table>
constexpr bool AddsWithoutWrites = requires(
    Table& t, const QString& name, QList<int> code, QList<TParamSpec> params, THandlerFn fn)
{
    t.Add(name, params, fn, name);
}
|| requires(Table& t, const QString& name, QList<int> code, QList<TParamSpec> params, THandlerFn fn)
{
    t.Add(name, code, params, fn, name);
};
// Whether what a row writes can be made up without the functions that name its kind (and give a
// gated kind its gate): from nothing, or from the kind alone.
constexpr bool WritesMadeUp = std::is_default_constructible_v<TRowWrites> ||
    std::is_constructible_v<TRowWrites, TWrites> || std::is_constructible_v<TRowWrites, TWrites, TWriteGateFn>;
// Whether what a row writes can be said apart from the row, by a call after it is added.
template <typename Table>
constexpr bool SaidApart = requires(Table& t, const QString& name, QList<QList<int>> codes, TWriteGateFn gate)
{
    t.Writes(name, TWrites::Nothing, gate);
}
|| requires(Table& t, const QString& name, QList<QList<int>> codes, TWriteGateFn gate)
{
    t.Writes(name, codes, TWrites::Nothing, gate);
};

} // namespace

TEST(MethodTableWrites, NoRowIsAddedWithoutSayingWhatItWrites)
{
    EXPECT_FALSE(AddsWithoutWrites<THandlerTable>) << "a row added without its write kind writes \"nothing\"";
    EXPECT_FALSE(SaidApart<THandlerTable>) << "a row's write kind said by a second call, or left unsaid";
    EXPECT_FALSE(WritesMadeUp) << "a write kind made up without its gate";
}

TEST(MethodTableWrites, EveryRowThatWritesDeclaresItsGate)
{
    const QList<TMethodDef> rows = AllRows().Rows();
    ASSERT_GT(rows.size(), 300);
    int gated = 0;
    for (const TMethodDef& def : rows) {
        SCOPED_TRACE(RowName(def).toStdString());
        // A test hook is no client's call, and only a test hook is one.
        EXPECT_EQ(def.Writes == TWrites::TestHook, def.Name.startsWith(QLatin1String("Test_")));
        switch (def.Writes) {
        case TWrites::ModelRows:
        case TWrites::OutsideModels:
        case TWrites::SharedRows:
        case TWrites::Results:
            EXPECT_TRUE(static_cast<bool>(def.WriteGate)) << "writes without a gate";
            ++gated;
            break;
        case TWrites::Nothing:
        case TWrites::TestHook:
            EXPECT_FALSE(static_cast<bool>(def.WriteGate)) << "a gate on a row that writes nothing is never run";
            break;
        case TWrites::OwnSettings:
            break;
        }
    }
    EXPECT_GT(gated, 20);
}
