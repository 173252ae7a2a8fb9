// The group operations window against the stand-in server's demo town: a thousand selected
// elements moved as a preview, saved in one call and loaded again stand where the preview
// showed them, pipe ends included; a Ctrl-drag on a scheme window moves them the same way;
// a save the server refuses leaves the scheme as the server has it.

#include "SchemViewServices.h"
#include "SchemeLoadFixture.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/arrays/SchemLoader.h"
#include "scheme/objects/PolyPixObject.h"
#include "scheme/objects/TextObject.h"
#include "scheme/view/ObjActionsForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/Layers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

struct TPlace
{
    float Xo = 0, Yo = 0;
    QList<TRealPoint> Pix;
    bool operator==(const TPlace& o) const
    {
        if (Xo != o.Xo || Yo != o.Yo || Pix.size() != o.Pix.size())
            return false;
        for (int i = 0; i < Pix.size(); ++i)
            if (Pix[i].X != o.Pix[i].X || Pix[i].Y != o.Pix[i].Y)
                return false;
        return true;
    }
};

TPlace PlaceOf(const TSchemObject& o)
{
    TPlace p {o.Xo(), o.Yo(), {}};
    if (const auto* line = dynamic_cast<const TPolyPixObject*>(&o))
        for (const TRealPoint& v : line->Pix())
            p.Pix.append(v);
    return p;
}

class GroupActionsTest : public TSchemeLoadFixture
{
protected:
    // The demo's users and rules, with a generated town large enough for a thousand elements.
    GroupActionsTest()
        : TSchemeLoadFixture({QStringLiteral("--demo"), QStringLiteral("--generate-town"), QStringLiteral("3000")})
    {}
    void SetUp() override
    {
        TSchemeLoadFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The generated town is the model with the most rows.
        int most = 0;
        for (int n = 0; ModelId(n) > 0; ++n) {
            int rows = 0;
            for (int c : Counts(ModelId(n), 0))
                rows += c;
            if (rows > most)
                most = rows, ActiveObjectId = ModelId(n);
        }
        for (const char* rule : {"fn_Edit", "Dat_Elems_GroupMove"})
            fServer.SetAccess(UserRoleId, QString::fromLatin1(rule), 2);
        LoadAccessRules();
        LoadSchemFromServer(0);
        for (int layer = 0; layer < 100; ++layer)
            VisibleLayers.append(layer);
        // The network most pipes belong to is shown, as the user would choose it.
        QHash<int, int> pipes;
        for (int i = 0; i < SchemArrayLength(obTruba); ++i)
            ++pipes[SchemArrayObjectAt(obTruba, i)->IdNetwork()];
        for (auto it = pipes.cbegin(); it != pipes.cend(); ++it)
            if (it.value() > pipes.value(ActiveNetwork.Id))
                ActiveNetwork.Id = it.key();
    }
    void TearDown() override
    {
        VisibleLayers.clear();
        TSchemeLoadFixture::TearDown();
    }
    // Selects up to n scheme rows (texts apart), kind by kind; the places by (kind, id).
    QHash<QPair<int, int>, TPlace> SelectElements(int n)
    {
        QHash<QPair<int, int>, TPlace> placed;
        for (TObjType kind : SchemArraysOrder) {
            if (kind == obTxt)
                continue;
            for (int i = 0; i < SchemArrayLength(kind) && placed.size() < n; ++i) {
                TSchemObject* o = SchemArrayObjectAt(kind, i);
                o->SetIsSelected(true);
                if (o->IsSelected())
                    placed.insert({int(kind), o->Id()}, PlaceOf(*o));
            }
        }
        FillOpersAll();
        return placed;
    }
    QHash<QPair<int, int>, TPlace> Places(const QHash<QPair<int, int>, TPlace>& keys)
    {
        QHash<QPair<int, int>, TPlace> now;
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            if (TSchemObject* o = SchemArrayFind(TObjType(it.key().first), it.key().second))
                now.insert(it.key(), PlaceOf(*o));
        return now;
    }
    void Preview(TObjActionsForm& form, const QString& x, const QString& y)
    {
        form.DoMoveBtn->click(); // the first press only resets the offsets
        for (auto [edit, text] : {std::pair {form.XMoveEdit, x}, std::pair {form.YMoveEdit, y}}) {
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        form.DoMoveBtn->click();
    }
    // Saves the pending preview, loads the scheme again from the server and counts the
    // elements that stand where the preview showed them.
    int SaveReloadAndCountUnmoved(TObjActionsForm& form, const QHash<QPair<int, int>, TPlace>& preview)
    {
        form.SaveBtn->click();
        EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Сохранение прошло успешно!"));
        EXPECT_FALSE(form.Pending());
        form.close();
        ClearAll();
        LoadSchemFromServer(0);
        const QHash<QPair<int, int>, TPlace> reloaded = Places(preview);
        EXPECT_EQ(reloaded.size(), preview.size());
        int same = 0;
        for (auto it = preview.cbegin(); it != preview.cend(); ++it)
            same += reloaded.value(it.key()) == it.value() ? 1 : 0;
        return same;
    }
    // A scheme window at 100 percent scrolled to the origin: window pixels are scheme units.
    static std::unique_ptr<TSchemForm> OpenSchemeWindow()
    {
        auto scheme = std::make_unique<TSchemForm>();
        scheme->resize(400, 300);
        scheme->show();
        scheme->SetScaleAt(100, QPoint(0, 0));
        scheme->SetHorzPos(0);
        scheme->SetVertPos(0);
        return scheme;
    }
    TDialogRecorder fBoxes;
};

TEST_F(GroupActionsTest, AThousandMovedElementsSaveAndReloadWhereThePreviewShowedThem)
{
    const QHash<QPair<int, int>, TPlace> before = SelectElements(1000);
    ASSERT_EQ(before.size(), 1000);
    TObjActionsForm form;
    form.show();
    Preview(form, QStringLiteral("37"), QStringLiteral("-12"));
    ASSERT_TRUE(form.Pending());
    const QHash<QPair<int, int>, TPlace> preview = Places(before);
    ASSERT_EQ(preview.size(), 1000);
    int moved = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        moved += preview[it.key()] == it.value() ? 0 : 1;
    EXPECT_EQ(moved, 1000);

    // No keeps the preview pending; Yes saves.
    fBoxes.Script = {TDialogAnswer::No()};
    form.SaveBtn->click();
    EXPECT_TRUE(form.Pending());
    EXPECT_EQ(SaveReloadAndCountUnmoved(form, preview), 1000);
}

TEST_F(GroupActionsTest, ACtrlDragOnTheSchemeMovesTheSelectionAndSavesWhereItShowed)
{
    const QHash<QPair<int, int>, TPlace> before = SelectElements(200);
    ASSERT_EQ(before.size(), 200);
    TSchemWindowsRegistration windows;
    const std::unique_ptr<TSchemForm> scheme = OpenSchemeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scheme.get()));
    TObjActionsForm form;
    form.show();
    ASSERT_EQ(form.GroupElemsPG->currentWidget(), form.MoveTS);
    // A typed value is dropped when the drag starts.
    form.XMoveEdit->clear();
    QTest::keyClicks(form.XMoveEdit, QStringLiteral("5"));
    ASSERT_EQ(form.XMoveMark, 1);

    QWidget* area = scheme->SBox->viewport();
    QTest::mousePress(area, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    EXPECT_EQ(form.XMoveEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(form.YMoveEdit->text(), QStringLiteral("0"));
    EXPECT_FALSE(form.Pending());
    // Mouse moves with the left button and Ctrl held: 100 percent, so pixels are scheme units.
    QTest::mouseEvent(QTest::MouseMove, area, Qt::NoButton, Qt::ControlModifier, QPoint(120, 95));
    EXPECT_TRUE(form.Pending());
    QTest::mouseEvent(QTest::MouseMove, area, Qt::NoButton, Qt::ControlModifier, QPoint(137, 88));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::ControlModifier, QPoint(137, 88));
    EXPECT_EQ(form.XMoveEdit->text(), QStringLiteral("37"));
    EXPECT_EQ(form.YMoveEdit->text(), QStringLiteral("-12"));
    EXPECT_EQ(form.XMoveMark, 2);
    EXPECT_EQ(form.YMoveMark, 2);
    EXPECT_TRUE(form.XMoveEdit->isReadOnly());
    EXPECT_TRUE(form.YMoveEdit->isReadOnly());

    // Every element but the pipes, whose ends follow what they are bound to, moved by the drag
    // exactly once.
    const QHash<QPair<int, int>, TPlace> preview = Places(before);
    ASSERT_EQ(preview.size(), 200);
    int points = 0, shifted = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key().first == int(obTruba))
            continue;
        ++points;
        const TPlace& now = preview[it.key()];
        shifted += now.Xo == it.value().Xo + 37 && now.Yo == it.value().Yo - 12 ? 1 : 0;
    }
    ASSERT_GT(points, 0);
    EXPECT_EQ(shifted, points);

    // The button's reset gives the fields back to typing.
    form.DoMoveBtn->click();
    EXPECT_FALSE(form.XMoveEdit->isReadOnly());
    EXPECT_FALSE(form.YMoveEdit->isReadOnly());
    EXPECT_EQ(SaveReloadAndCountUnmoved(form, preview), 200);
}

TEST_F(GroupActionsTest, ACtrlDragMovesNothingOffTheMovePage)
{
    const QHash<QPair<int, int>, TPlace> before = SelectElements(20);
    TSchemWindowsRegistration windows;
    const std::unique_ptr<TSchemForm> scheme = OpenSchemeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(scheme.get()));
    TObjActionsForm form;
    form.show();
    form.GroupElemsPG->setCurrentWidget(form.ScaleTS);
    QWidget* area = scheme->SBox->viewport();
    QTest::mousePress(area, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, area, Qt::NoButton, Qt::ControlModifier, QPoint(137, 88));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::ControlModifier, QPoint(137, 88));
    EXPECT_FALSE(form.Pending());
    EXPECT_EQ(form.XMoveMark, 0);
    EXPECT_EQ(Places(before), before);
    form.close();
}

TEST_F(GroupActionsTest, ARefusedSaveLeavesTheSchemeAsTheServerHasIt)
{
    const QHash<QPair<int, int>, TPlace> before = SelectElements(50);
    ASSERT_EQ(before.size(), 50);
    TObjActionsForm form;
    form.show();
    Preview(form, QStringLiteral("100"), QStringLiteral("100"));
    // One element is gone behind the client's back: the server writes nothing.
    const QPair<int, int> gone = before.cbegin().key();
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM scheme_rows WHERE Id = %1").arg(gone.second)));
    form.SaveBtn->click();
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!")));
    EXPECT_FALSE(form.Pending());
    QHash<QPair<int, int>, TPlace> now = Places(before);
    int same = 0;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key() != gone)
            same += now[it.key()] == it.value() ? 1 : 0;
    EXPECT_EQ(same, 49);
    form.close();
}

TEST_F(GroupActionsTest, ATextsNewFillColourIsStoredThroughItsOwnRowOrNotReportedSaved)
{
    ASSERT_NE(TextObjectArr, nullptr);
    ASSERT_GE(TextObjectArr->Length(), 2);
    fServer.SetAccess(UserRoleId, QStringLiteral("Dat_Elems_GroupColor"), 2);
    LoadAccessRules();
    const auto storedColour = [this](int id) {
        return fServer.SqlRows(QStringLiteral("SELECT FontColor FROM texts WHERE Id = %1").arg(id)).value(0).toInt();
    };
    const auto recolour = [&](TObjActionsForm& form, TTextObject& text, TColor colour) {
        ClearOpersAll();
        UnSelectAll();
        text.SetIsSelected(true);
        ASSERT_TRUE(text.IsSelected());
        FillOpersAll();
        form.ShapeColor = colour;
        form.SetBgndColorBtn->click();
        EXPECT_EQ(text.FontColor(), colour);
        EXPECT_TRUE(form.Pending());
    };
    TTextObject& first = *TextObjectArr->GetObj(0);
    TTextObject& second = *TextObjectArr->GetObj(1);
    TObjActionsForm form;
    form.show();

    recolour(form, first, 0x00112233);
    form.SaveBtn->click();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Сохранение прошло успешно!"));
    EXPECT_EQ(storedColour(first.Id()), 0x00112233);

    // The text's row is gone behind the client's back: its colour is not stored, and no
    // success is reported.
    recolour(form, second, 0x00445566);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM texts WHERE Id = %1").arg(second.Id())));
    const int boxes = fBoxes.Texts.size();
    form.SaveBtn->click();
    const QStringList said = fBoxes.Texts.mid(boxes);
    EXPECT_FALSE(said.contains(QStringLiteral("Сохранение прошло успешно!")));
    EXPECT_TRUE(said.contains(QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!")));
    EXPECT_FALSE(form.Pending());
    form.close();
}

TEST_F(GroupActionsTest, ScalingWithoutOperationElementsFindsNoCorner)
{
    ClearOpersAll();
    fServer.SetAccess(UserRoleId, QStringLiteral("Dat_Elems_GroupScale"), 2);
    LoadAccessRules();
    TObjActionsForm form;
    form.show();
    form.DoScaleBtn->click();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Не найдена крайняя точка!"));
    EXPECT_TRUE(form.Pending());
    // Pending: closing is refused until the changes are saved or cancelled.
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Сперва закончите операции над элементами!"));
    form.CancelBtn->click();
    EXPECT_FALSE(form.Pending());
    form.close();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
