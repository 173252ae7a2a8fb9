// What the method table says each row writes, over every row: a row that writes a model's rows or
// rows in no model names the gate the dispatcher runs before its handler; a row that writes
// nothing names none.

#include "handlers/Handlers.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(MethodTableWrites, EveryRowThatWritesDeclaresItsGate)
{
    const QList<TMethodDef> rows = AllRows().Rows();
    ASSERT_GT(rows.size(), 300);
    int gated = 0;
    for (const TMethodDef& def : rows) {
        SCOPED_TRACE(RowName(def).toStdString());
        switch (def.Writes) {
        case TWrites::ModelRows:
        case TWrites::OutsideModels:
            EXPECT_TRUE(static_cast<bool>(def.WriteGate)) << "writes without a gate";
            ++gated;
            break;
        case TWrites::Nothing:
            EXPECT_FALSE(static_cast<bool>(def.WriteGate)) << "a gate on a row that writes nothing is never run";
            break;
        case TWrites::OwnSettings:
        case TWrites::Results:
            break;
        }
    }
    EXPECT_GT(gated, 20);
}
