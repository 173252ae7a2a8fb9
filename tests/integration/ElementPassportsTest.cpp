// The element passports against the stand-in server, one case per declared passport: each
// opens through its scheme object's request with the real passport service, governs its
// controls by its rules, answers the dialog keys, refuses a long or duplicate name and
// reports a refused write at each of its steps with what stayed written.

#include "PassportFixture.h"

using namespace passport_test;

class ElementPassportsTest : public TPassportServerTest, public ::testing::WithParamInterface<QString>
{
protected:
    void SetUp() override
    {
        Use(GetParam());
        TPassportServerTest::SetUp();
    }

    // The first control of the data set that the user can type into on this form.
    const TControlDecl* TypedControl(TPassSet set, TPassportForm& f) const
    {
        for (const TControlDecl& c : Decl().Controls) {
            QWidget* w = f.Control(c.Name);
            if (c.Set == set && !c.Field.isEmpty() && w->isVisibleTo(&f) && w->isEnabled() &&
                (c.Kind == TCtl::Text || c.Kind == TCtl::Memo || c.Kind == TCtl::Number) &&
                c.Name != QLatin1String("NameEdit"))
                return &c;
        }
        return nullptr;
    }

    // Types into one control of each data set the passport writes; what was typed, by set.
    std::map<TPassSet, const TControlDecl*> TypeIntoEachStep(
        TPassportForm& f, const std::function<QString(const TControlDecl&)>& text)
    {
        std::map<TPassSet, const TControlDecl*> typed;
        for (const TWriteStep& s : Decl().Steps)
            if (const TControlDecl* c = TypedControl(s.Set, f)) {
                Type(f, c->Name, text(*c));
                typed[s.Set] = c;
            }
        return typed;
    }

    static QString TypedText(const TControlDecl& c)
    {
        return c.Kind == TCtl::Number ? QStringLiteral("7,5") : QStringLiteral("pravka");
    }
};

TEST_P(ElementPassportsTest, OpensWithItsRowsAndEscDiscards)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    int result = -1;
    OnForm = [&](TPassportForm& f) {
        EXPECT_EQ(f.objectName(), GetParam());
        TypeIntoEachStep(f, TypedText);
        // Shift+Esc and Enter alone leave the passport open; Esc alone cancels.
        QTest::keyClick(&f, Qt::Key_Escape, Qt::ShiftModifier);
        QTest::keyClick(&f, Qt::Key_Return);
        EXPECT_EQ(f.result(), 0);
        QTest::keyClick(&f, Qt::Key_Escape);
        result = f.result();
    };
    Open(obj);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(result, Decl().CancelResult);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

// An element whose rows are gone (deleted by another user) opens no form: the opening says
// which data it did not find.
TEST_P(ElementPassportsTest, WithoutItsRowsTheOpeningSaysSoAndShowsNoForm)
{
    if (Opener().NoRows.isEmpty())
        GTEST_SKIP() << "this kind opens on an empty row";
    SetAllRules(2);
    TSchemObject* obj = Object();
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM scheme_rows WHERE Id = %1").arg(obj->Id())));
    Open(obj);
    EXPECT_EQ(Shown, 0);
    EXPECT_EQ(Boxes, QStringList({Opener().NoRows}));
}

// The kinds whose opening does not stop on a missing row show their form on no row, with
// no error.
TEST_P(ElementPassportsTest, WithoutItsRowsAKindThatDoesNotStopOpensEmpty)
{
    if (!Opener().NoRows.isEmpty())
        GTEST_SKIP() << "this kind stops without its rows";
    SetAllRules(2);
    TSchemObject* obj = Object();
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM scheme_rows WHERE Id = %1").arg(obj->Id())));
    OnForm = [](TPassportForm& f) { QTest::keyClick(&f, Qt::Key_Escape); };
    Open(obj);
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

TEST_P(ElementPassportsTest, EveryRuledControlFollowsItsLevel)
{
    TSchemObject* obj = Object();
    for (int level : {0, 1, 2}) {
        SetAllRules(level);
        OnForm = [&](TPassportForm& f) {
            for (const TControlDecl& c : Decl().Controls) {
                if (c.Rule.isEmpty() || c.Kind == TCtl::Button)
                    continue;
                QWidget* w = f.Control(c.Name);
                const bool editable = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
                SCOPED_TRACE(S(c.Name) + " level " + std::to_string(level));
                // Level 2 leaves the design state, which a kind's own rule may change.
                if (level < 2)
                    EXPECT_TRUE(TPassportForm::IsGrey(w));
                if (level == 0 || (level == 1 && !editable))
                    EXPECT_FALSE(w->isEnabled());
                if (level == 1 && editable) {
                    const bool ro = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->isReadOnly()
                                                                : qobject_cast<QPlainTextEdit*>(w)->isReadOnly();
                    EXPECT_TRUE(ro);
                }
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
    }
    EXPECT_EQ(Shown, 3);
}

TEST_P(ElementPassportsTest, CtrlEnterWritesEveryStep)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    int result = -1;
    std::map<TPassSet, const TControlDecl*> typed;
    OnForm = [&](TPassportForm& f) {
        typed = TypeIntoEachStep(f, TypedText);
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.result(), 0);
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        result = f.result();
        if (f.isVisible())
            QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);
    EXPECT_EQ(result, Decl().SuccessResult) << S(Boxes.join(QLatin1Char('|')));
    for (const auto& [set, c] : typed) {
        const QVariant v = Stored(obj, set, c->Field);
        if (c->Kind == TCtl::Number)
            EXPECT_DOUBLE_EQ(v.toDouble(), 7.5) << S(c->Field);
        else
            EXPECT_EQ(v.toString(), QStringLiteral("pravka")) << S(c->Field);
    }
}

TEST_P(ElementPassportsTest, ARefusedStepIsReportedAndWhatWasWrittenStays)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    const QList<TWriteStep>& steps = Decl().Steps;
    for (int refused = 0; refused < steps.size(); ++refused) {
        SCOPED_TRACE("refused step " + std::to_string(refused));
        Boxes.clear();
        QString mark = QStringLiteral("%1").arg(refused + 1);
        bool openAfter = false;
        std::map<TPassSet, const TControlDecl*> typed;
        OnForm = [&](TPassportForm& f) {
            typed = TypeIntoEachStep(f,
                [&](const TControlDecl& c) { return c.Kind == TCtl::Number ? mark : QStringLiteral("zapis ") + mark; });
            if (!typed.count(steps[refused].Set)) {
                // Nothing of this data set changed, so nothing of it is sent to be refused.
                QTest::keyClick(&f, Qt::Key_Escape);
                return;
            }
            Dm->SConnection1->Call(QStringLiteral("Test_RefuseApply"), {PassSet(steps[refused].Set).ProviderName, 1});
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            openAfter = f.result() == 0;
            if (openAfter)
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        if (!typed.count(steps[refused].Set))
            continue;
        QString message = steps[refused].Refused;
        // The name stays as it was; the scheme row's written name is the object's caption.
        message.replace(QStringLiteral("{name}"), Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString());
        EXPECT_TRUE(Boxes.contains(message)) << S(Boxes.join(QLatin1Char('|')));
        EXPECT_EQ(openAfter, steps[refused].StopOnRefusal && !Decl().CloseAnyway);
        for (int i = 0; i < steps.size(); ++i) {
            if (!typed.count(steps[i].Set) || steps[i].Set == steps[refused].Set)
                continue;
            const TControlDecl* c = typed.at(steps[i].Set);
            const bool written = i < refused || !steps[refused].StopOnRefusal;
            const QVariant v = Stored(obj, steps[i].Set, c->Field);
            const QString want = c->Kind == TCtl::Number ? mark : QStringLiteral("zapis ") + mark;
            EXPECT_EQ(v.toString() == want, written) << S(c->Field) << " " << S(v.toString());
        }
    }
}

TEST_P(ElementPassportsTest, ALongOrDuplicateNameIsRefusedBeforeWriting)
{
    if (!Decl().LengthCheck && Decl().Duplicate.isEmpty())
        GTEST_SKIP() << "no name checks";
    SetAllRules(2);
    TSchemObject* obj = Object();
    TSchemObject* other = Object();
    const QString original = Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString();
    auto tryName = [&](const QString& name) {
        Boxes.clear();
        int result = -1;
        OnForm = [&](TPassportForm& f) {
            f.NameEdit()->selectAll();
            f.NameEdit()->insert(name);
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
            result = f.result();
            if (result == 0)
                QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(obj);
        return result;
    };
    if (Decl().LengthCheck) {
        EXPECT_EQ(tryName(QString(16, QLatin1Char('Z'))), 0);
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Длина наименования не должна превышать 15 символов")}));
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString(), original);
    }
    if (!Decl().Duplicate.isEmpty()) {
        ParamSet.CheckNames = true;
        EXPECT_EQ(tryName(Stored(other, TPassSet::Schema, QStringLiteral("Cod")).toString()), 0);
        EXPECT_EQ(Boxes, QStringList({Decl().Duplicate}));
        EXPECT_EQ(Stored(obj, TPassSet::Schema, QStringLiteral("Cod")).toString(), original);
        // Both objects carry the same name; once the other is renamed, the unchanged name
        // counts the object itself only and passes.
        SetRow(other->Id(),
            [](TClientDataSet& ds) { ds.FieldByName(QStringLiteral("Cod"))->SetAsString(QStringLiteral("Другой")); });
        EXPECT_EQ(tryName(original), Decl().SuccessResult) << S(Boxes.join(QLatin1Char('|')));
    }
}

INSTANTIATE_TEST_SUITE_P(Declared, ElementPassportsTest, ::testing::ValuesIn([] {
    std::vector<QString> keys;
    for (const TPassportDecl& d : ElementPassports())
        keys.push_back(d.Key);
    return keys;
}()),
    [](const ::testing::TestParamInfo<QString>& i) { return i.param.toStdString(); });

// The chamber and the two valve passports share the engine's behaviour with the others.
INSTANTIATE_TEST_SUITE_P(ChamberAndValves, ElementPassportsTest,
    ::testing::Values(QStringLiteral("TTkDatForm"), QStringLiteral("TZadDatForm"), QStringLiteral("TZadHydroDatForm")),
    [](const ::testing::TestParamInfo<QString>& i) { return i.param.toStdString(); });
