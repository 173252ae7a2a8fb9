#pragma once
// What the tests of the graph and profile windows and of the result tables do on the scheme as
// the user does: a route point picked with Ctrl in the scheme window, a list item chosen by
// typing its text; and a recorder of the objects a window shows on the scheme.

#include "UserActions.h"

#include "scheme/objects/SchemObject.h"
#include "scheme/view/SchemForm.h"
#include "shell/SchemWindowService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace route_test {

inline QPoint CentreOf(TSchemObject* o)
{
    const TIntRect r = o->GetRect();
    return SchemForm->WindowPointOf(float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2).toPoint();
}

// A Ctrl press on the object in the scheme window while route picking is on.
inline void PickOnScheme(TSchemObject* o, TObjType kind)
{
    ASSERT_EQ(SchemForm->ShowObject(o->Id(), kind), o->Id());
    QTest::mouseClick(SchemForm->SBox->viewport(), Qt::LeftButton, Qt::ControlModifier, CentreOf(o));
}

// Chooses the list's item whose code is given by typing its text.
inline bool Choose(QComboBox* box, const QString& code)
{
    const int i = box->findData(code);
    return i >= 0 && ui_test::TypeInto(box->lineEdit(), box->itemText(i));
}

// Records what a window shows on the scheme.
class TShownObjects : public ISchemWindowService
{
public:
    int ShowObject(int id, TObjType type) override
    {
        Shown.append({id, int(type)});
        return id;
    }
    QList<QPair<int, int>> Shown;
};

} // namespace route_test
