// Every passport against the stand-in server under the roles its rules make: every rule at 2,
// every rule at 1, and for each rule it applies (declared by its controls or applied by its own
// code) that rule at 1 or 0 with the others at 2. Under each role every page the passport shows
// can be chosen; what a rule below 2 governs cannot be edited; OK after a change of every number
// and text the role may edit is taken whole by the server; and each field the role may not write
// (a control the rule declares, or one the lowered rule made uneditable), sent past the greyed
// control, is refused by the server naming the rule.

#include "PassportMatrixFixture.h"

#include "passports/engine/PassportDecl.h"
#include "platform/remote/RemoteError.h"
#include "schemdefs/PassportServices.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace {

// A refusal of a passport's write names the write ("Ошибка записи данных", "Проблемы с записью").
bool IsWriteRefusal(const QString& text)
{
    return text.contains(QStringLiteral("запис"), Qt::CaseInsensitive);
}

// Whether the user can change the control's value.
bool Editable(const QWidget* w)
{
    if (!w->isEnabled() || !w->isVisibleTo(w->window()))
        return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(w))
        return !m->isReadOnly();
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QCheckBox*>(w);
}

} // namespace

class RoleMatrixTest : public TPassportMatrixTest
{
protected:
    // The controls bound to a field that the user can change where they are shown now.
    static void AddEditableFields(TPassportForm& f, std::set<QString>& into)
    {
        for (const TControlDecl& c : f.Decl().Controls) {
            const QWidget* w = f.Control(c.Name);
            if (w && !c.Field.isEmpty() && !qobject_cast<const QAbstractItemView*>(w) && Editable(w))
                into.insert(c.Name);
        }
    }

    // Every page shown can be chosen by its tab; the controls bound to a field that the user can
    // change on any page: the levels the passport really gave them, by its declarations and by
    // its own code alike.
    static std::set<QString> EveryPageOpens(TPassportForm& f)
    {
        std::set<QString> editable;
        AddEditableFields(f, editable);
        for (QTabBar* bar : f.findChildren<QTabBar*>())
            for (int i = 0; bar->isVisibleTo(&f) && i < bar->count(); ++i)
                if (bar->isTabVisible(i)) {
                    EXPECT_TRUE(ui_test::ClickTab(&f, bar->tabText(i)));
                    AddEditableFields(f, editable);
                }
        return editable;
    }

    // The controls a lowered rule took from the user: editable with every rule at 2, not now.
    static std::set<QString> Governed(const std::set<QString>& atFull, const std::set<QString>& now)
    {
        std::set<QString> r;
        std::set_difference(atFull.begin(), atFull.end(), now.begin(), now.end(), std::inserter(r, r.end()));
        return r;
    }

    // The controls bound to a field that declare the rule.
    static std::set<QString> DeclaredFields(TPassportForm& f, const QString& rule)
    {
        std::set<QString> r;
        for (const TControlDecl& c : f.Decl().Controls)
            if (c.Rule == rule && !c.Field.isEmpty())
                r.insert(c.Name);
        return r;
    }

    // The controls that a rule below 2 governs cannot be changed.
    static void NothingOfTheRuleEdits(TPassportForm& f, const QString& rule)
    {
        for (const TControlDecl& c : f.Decl().Controls) {
            if (c.Rule != rule)
                continue;
            const QWidget* w = f.Control(c.Name);
            if (w && !qobject_cast<const QAbstractItemView*>(w))
                EXPECT_FALSE(Editable(w)) << S(c.Name) << " of " << S(rule);
        }
    }

    // Every number the user may edit changed by one and every text and note lengthened, then OK:
    // the server takes the write whole.
    void OkAfterEveryValueIsTaken(TPassportForm& f)
    {
        for (const TControlDecl& c : f.Decl().Controls) {
            QWidget* w = f.Control(c.Name);
            if (!w || c.Field.isEmpty() || !Editable(w))
                continue;
            if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
                m->setPlainText(m->toPlainText() + QStringLiteral("ж"));
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                bool number = false;
                const double v = QLocale().toDouble(e->text(), &number);
                if (number)
                    e->setText(QLocale().toString(v + 1));
                else if (c.Kind == TCtl::Text)
                    e->setText(e->text() + QStringLiteral("ж"));
            }
        }
        Boxes.clear();
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        for (const QString& b : Boxes)
            EXPECT_FALSE(IsWriteRefusal(b)) << S(b);
    }

    // Each field of the controls, changed in its data set past the greyed control and sent on its
    // own: the server refuses it, naming the rule where it is asked to (a role that lacks every
    // rule of the kind is refused by the kind's gate).
    static void TheServerRefusesTheirFields(
        TPassportForm& f, const std::set<QString>& controls, const QString& rule, bool naming = true)
    {
        QSet<QString> sent;
        for (const TControlDecl& c : f.Decl().Controls) {
            if (!controls.count(c.Name) || c.Field.isEmpty())
                continue;
            TClientDataSet& ds = PassSet(c.Set);
            TField* field = ds.Active() && !ds.IsEmpty() ? ds.FindField(c.Field) : nullptr;
            const QString key = ds.ProviderName + QLatin1Char('.') + c.Field;
            if (!field || sent.contains(key))
                continue;
            sent.insert(key);
            if (ds.State() == TDataSetState::dsBrowse)
                ds.Edit();
            if (field->DataType() == TValueType::WideString)
                field->SetAsString(field->AsString() + QStringLiteral("ж"));
            else if (field->DataType() == TValueType::Bool16)
                field->SetAsBoolean(!field->AsBoolean());
            else
                field->SetAsFloat(field->AsFloat() + 1);
            ds.Post();
            int refused = 0;
            std::optional<QString> why; // a refused row's reason
            try {
                refused = ds.ApplyUpdates(-1);
                if (refused >= 1)
                    why = ds.LastApplyErrors().value(0).Message;
            } catch (const EServerError&) {
                refused = 1; // a provider that takes no writes at all
            }
            EXPECT_GE(refused, 1) << S(c.Name) << "." << S(c.Field) << " of " << S(rule);
            if (why && naming)
                EXPECT_TRUE(why->contains(rule)) << S(c.Name) << "." << S(c.Field) << ": " << S(*why);
            ds.CancelUpdates();
        }
    }
};

// The table of openers holds every passport that the window registry opens on an information
// click, and no other.
TEST_F(RoleMatrixTest, TheOpenersCoverEveryPassportOfTheRegistry)
{
    QStringList passports;
    for (const QString& n : ObjInfoWindowClasses())
        if (!n.contains(QLatin1String("Hint")))
            passports << n;
    QStringList openers;
    for (const auto& [key, o] : MatrixOpeners())
        openers << key;
    passports.sort();
    EXPECT_EQ(S(passports.join(QLatin1Char(' '))), S(openers.join(QLatin1Char(' '))));
}

TEST_F(RoleMatrixTest, EveryPassportUnderEveryRoleItsRulesMake)
{
    for (const auto& entry : MatrixOpeners()) {
        const QString& key = entry.first;
        SCOPED_TRACE(S(key));
        // The rules the passport applies, read from the passport itself: those its controls
        // declare and those its own code reads.
        std::set<QString> rules;
        ASSERT_TRUE(ReadRules(key, rules)) << S(Boxes.join(QLatin1Char('|')));
        rules.insert(QStringLiteral("Dat_Images"));

        SetRules(rules, 2);
        std::set<QString> atFull;
        EXPECT_TRUE(Visit(key, [&](TPassportForm& f) {
            atFull = EveryPageOpens(f);
            OkAfterEveryValueIsTaken(f);
        }));
        // The reader: every rule the role holds at 1, those of other passports too.
        std::set<QString> held;
        for (const QString& r : fServer.SqlRows(
                 QStringLiteral("SELECT ObjName FROM access_rules WHERE RoleId = %1").arg(passport_test::kRole)))
            held.insert(r);
        held.insert(rules.begin(), rules.end());
        SetRules(held, 1);
        EXPECT_TRUE(Visit(key, [&](TPassportForm& f) {
            const std::set<QString> editable = EveryPageOpens(f);
            for (const QString& r : rules) {
                NothingOfTheRuleEdits(f, r);
                TheServerRefusesTheirFields(f, DeclaredFields(f, r), r, false);
            }
            TheServerRefusesTheirFields(f, Governed(atFull, editable), {}, false);
        }));
        for (const QString& rule : rules)
            for (int level : {1, 0}) {
                SCOPED_TRACE(S(rule) + " at " + std::to_string(level));
                // The others at 2, the editor's "fn_Edit" among them.
                SetRules(held, 2, rule, level);
                EXPECT_TRUE(Visit(key, [&](TPassportForm& f) {
                    // What the rule takes from the user, by the controls' declarations and by the
                    // levels the passport gave them: the server refuses each of its fields by the
                    // rule, and takes every other.
                    const std::set<QString> governed = Governed(atFull, EveryPageOpens(f));
                    NothingOfTheRuleEdits(f, rule);
                    std::set<QString> fields = DeclaredFields(f, rule);
                    fields.insert(governed.begin(), governed.end());
                    TheServerRefusesTheirFields(f, fields, rule);
                    OkAfterEveryValueIsTaken(f);
                }));
            }
        SetRules(held, 2);
    }
}
