// The contour window against the stand-in server: the tree with its counts, layers and closed
// contours, the contour dialog for new, nested and edited contours, deleting with the server's
// answers, moving by drop and to the root, the path of a contour, going to a contour, and the
// main window's contour box that opens the window through the service registry.

#include "ClientStart.h"
#include "UserActions.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/grid/SearchVST.h"
#include "scheme/view/KonEditForm.h"
#include "scheme/view/KontursForm.h"
#include "shell/ParamSet.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/view/KontPrintForm.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/Kontur.h"
#include "shell/PreviewForm.h"

#include <QRegularExpression>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

constexpr int kDistrict = 901; // "Район 1", layer 2
constexpr int kQuarter3 = 902; // under the district, no layer, holds an element
constexpr int kQuarter4 = 903; // under the district, a layer the model does not have
constexpr int kClosed = 904; // another role's, closed to this one
constexpr int kOrphan = 905; // its parent is not in the list

class KontursFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), 17, 2);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE users SET AllKontursAllowed = 0 WHERE Id = 17")));
        for (const char* rule :
            {"Dat_Kont_New", "Dat_Kont_Del", "Dat_Kont_Edit", "Dat_Kont_New_Acc", "Layers", "Dat_Obj_New"})
            fServer.SetAccess(2, QString::fromLatin1(rule), 2);
        fClient = std::make_unique<TClientStart>(fServer, QStringLiteral("ivanov"));
        ASSERT_FALSE(fClient->Start().has_value());
        ASSERT_FALSE(AllKontursAllowed);
        LoadAccessRules();
        // A model of its own, so that the town's contours stay out of the counts.
        int none = 0;
        fModel = Dm->SConnection1
                     ->Call(QStringLiteral("DB_Objects"),
                         {TArg::Ref(none), 1, 0, QStringLiteral("Контуры"), QString(), TRemoteValue::Bool16(false), 1})
                     .ToInt();
        ASSERT_GT(fModel, 1);
        ActiveObjectId = fModel;
        const QString insert = QStringLiteral("INSERT INTO konturs (Id, IdObject, IdFrom, Caption, IdLayer, "
                                              "AccessScope, IdRole) VALUES (%1, %2, %3, '%4', %5, %6, %7)");
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO layers (IdObject, Id, Caption) VALUES (%1, 2, 'Проект')").arg(fModel)));
        ASSERT_TRUE(
            fServer.Sql(insert.arg(kDistrict).arg(fModel).arg(0).arg(QStringLiteral("Район 1")).arg(2).arg(2).arg(2)));
        ASSERT_TRUE(fServer.Sql(
            insert.arg(kQuarter3).arg(fModel).arg(kDistrict).arg(QStringLiteral("Квартал 3")).arg(0).arg(2).arg(2)));
        ASSERT_TRUE(fServer.Sql(
            insert.arg(kQuarter4).arg(fModel).arg(kDistrict).arg(QStringLiteral("Квартал 4")).arg(77).arg(2).arg(2)));
        ASSERT_TRUE(
            fServer.Sql(insert.arg(kClosed).arg(fModel).arg(0).arg(QStringLiteral("Район 2")).arg(0).arg(0).arg(99)));
        ASSERT_TRUE(
            fServer.Sql(insert.arg(kOrphan).arg(fModel).arg(999).arg(QStringLiteral("Сирота")).arg(0).arg(2).arg(2)));
        ASSERT_TRUE(fServer.Sql(QStringLiteral(
            "UPDATE scheme_rows SET IdObject = %1, IdKontur = %2 WHERE Id = (SELECT MIN(Id) FROM scheme_rows)")
                                    .arg(fModel)
                                    .arg(kQuarter3)));
        ActiveKontur.Id = kQuarter3;
    }
    void TearDown() override
    {
        if (fClient)
            fClient->Stop();
        ActiveObjectId = -1;
        ActiveKontur.Id = -1;
        DynamicLoading = false;
        AccRules.clear();
    }

    int KonturCalls()
    {
        return fServer.CallLog(QStringLiteral("ivanov")).split(QLatin1Char(',')).count(QStringLiteral("Konturs"));
    }
    QString Row(int id)
    {
        const QStringList rows =
            fServer.SqlRows(QStringLiteral("SELECT IdFrom, Caption, IdLayer FROM konturs WHERE Id = %1").arg(id));
        return rows.value(0);
    }
    int IdByCaption(const QString& caption)
    {
        return fServer.SqlRows(QStringLiteral("SELECT Id FROM konturs WHERE Caption = '%1'").arg(caption))
            .value(0)
            .toInt();
    }
    // The dialog that the next modal form is: fills in its caption and layer and presses "Готово".
    void AnswerDialog(const QString& caption, int layer = 0)
    {
        fClient->Boxes.OnModal = [caption, layer](QDialog& d) {
            auto* dlg = qobject_cast<TKonEditForm*>(&d);
            ASSERT_NE(dlg, nullptr);
            dlg->CaptionEdit->setText(caption);
            dlg->SetLayer(layer);
            dlg->OkBtn->click();
        };
    }

    TDevServer fServer {{5000, {QStringLiteral("--generate-town"), QStringLiteral("40")}}};
    std::unique_ptr<TClientStart> fClient;
    int fModel = -1;
};

TEST_F(KontursFormTest, TreeShowsNestingCountsLayersAndClosedContours)
{
    TKontursForm form;
    form.show();
    QTreeWidget* tree = form.KontTree;
    EXPECT_EQ(form.StatusLabel->text(), QStringLiteral("Всего контуров: 4"));
    EXPECT_EQ(form.ItemOf(kOrphan), nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* district = form.ItemOf(kDistrict);
    ASSERT_NE(district, nullptr);
    EXPECT_EQ(district->childCount(), 2);
    EXPECT_EQ(district->text(1), QStringLiteral("Проект"));
    EXPECT_EQ(form.ItemOf(kQuarter3)->text(1), QStringLiteral("Не задан"));
    EXPECT_EQ(form.ItemOf(kQuarter4)->text(1), QStringLiteral("Не задан"));
    // The active contour is focused at once.
    EXPECT_EQ(tree->currentItem(), form.ItemOf(kQuarter3));
    EXPECT_EQ(form.Tag(), kQuarter3);

    // A closed contour can be focused, but not chosen, edited or deleted.
    tree->setCurrentItem(form.ItemOf(kClosed));
    EXPECT_FALSE(form.SelectBtn->isEnabled());
    EXPECT_FALSE(form.EditBtn->isEnabled());
    EXPECT_FALSE(form.DelBtn->isEnabled());
    EXPECT_EQ(form.PickedKontur(), -1);
    EXPECT_EQ(form.GetFocuseName(), QStringLiteral("Район 2"));

    // The layer column sorts by layer id, the first click descending.
    tree->header()->sectionClicked(1);
    EXPECT_EQ(TKontursForm::Node(tree->topLevelItem(0)).Id, kDistrict);
    tree->header()->sectionClicked(1);
    EXPECT_EQ(TKontursForm::Node(tree->topLevelItem(0)).Id, kClosed);
}

TEST_F(KontursFormTest, SearchPanelUnderTheTreeFindsNestedContours)
{
    TKontursForm form;
    form.show();
    TSearchVSTFrame& search = *form.SearchVSTFrame;
    EXPECT_TRUE(search.isVisible());
    ASSERT_EQ(search.ColumnCBox->count(), 2);
    EXPECT_EQ(search.ColumnCBox->itemText(0), QStringLiteral("Наименование"));
    // From the active contour down to the next one of that name, in its collapsed branch.
    form.KontTree->collapseAll();
    search.SearchEdit->setText(QStringLiteral("квартал 4"));
    search.SearchDownBtnClick();
    EXPECT_EQ(form.KontTree->currentItem(), form.ItemOf(kQuarter4));
    EXPECT_EQ(form.Tag(), kQuarter4);
    // The layer column.
    search.ColumnCBox->setCurrentIndex(1);
    search.SearchEdit->setText(QStringLiteral("Проект"));
    search.SearchUpBtnClick();
    EXPECT_EQ(form.KontTree->currentItem(), form.ItemOf(kDistrict));
}

TEST_F(KontursFormTest, NewNestedAndEditedContoursGoThroughTheDialog)
{
    TKontursForm form;
    form.show();
    QTreeWidget* tree = form.KontTree;
    struct TCase
    {
        const char* Caption;
        bool Nested;
        int Focused; // 0: nothing focused
        int Parent;
    } cases[] = {{"Новый рядом", false, kQuarter3, kDistrict}, {"Новый вложенный", true, kQuarter3, kQuarter3},
        {"Вложенный без фокуса", true, 0, 0}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Caption);
        tree->setCurrentItem(k.Focused ? form.ItemOf(k.Focused) : nullptr);
        AnswerDialog(QString::fromUtf8(k.Caption), 2);
        form.NewKontur(k.Nested);
        const int id = IdByCaption(QString::fromUtf8(k.Caption));
        ASSERT_GT(id, 0);
        EXPECT_EQ(Row(id), QStringLiteral("%1|%2|2").arg(k.Parent).arg(QString::fromUtf8(k.Caption)));
        QTreeWidgetItem* item = form.ItemOf(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(tree->currentItem(), item);
        EXPECT_EQ(TKontursForm::Node(item->parent()).Id, k.Parent);
        EXPECT_EQ(item->text(1), QStringLiteral("Проект"));
    }

    // An empty caption keeps the dialog open with its message; nothing is sent.
    const int calls = KonturCalls();
    fClient->Boxes.OnModal = [](QDialog& d) {
        auto* dlg = qobject_cast<TKonEditForm*>(&d);
        dlg->CaptionEdit->setText(QStringLiteral("   "));
        dlg->OkBtn->click();
        EXPECT_TRUE(dlg->isVisible());
    };
    fClient->Boxes.Script = {TDialogAnswer::OK(), TDialogAnswer::Cancel()};
    form.NewKontur(false);
    EXPECT_TRUE(fClient->Boxes.Texts.contains(QStringLiteral("Не задано наименование контура!")));
    EXPECT_EQ(KonturCalls(), calls);
    fClient->Boxes.Script.clear();

    // Editing renames the contour and stores its layer; the active contour's title follows.
    tree->setCurrentItem(form.ItemOf(kQuarter3));
    AnswerDialog(QStringLiteral("Квартал 3а"), 2);
    form.EditKontur();
    EXPECT_EQ(Row(kQuarter3), QStringLiteral("%1|Квартал 3а|2").arg(kDistrict));
    EXPECT_EQ(form.ItemOf(kQuarter3)->text(0), QStringLiteral("Квартал 3а"));
    EXPECT_EQ(fClient->Form()->KonturEdit->text(), QStringLiteral("Квартал 3а"));
}

TEST_F(KontursFormTest, DeletingFollowsTheServersAnswers)
{
    TKontursForm form;
    form.show();
    QTreeWidget* tree = form.KontTree;
    TDialogRecorder& boxes = fClient->Boxes;
    struct TCase
    {
        int Id;
        const char* Message; // nullptr: asked and deleted
    } cases[] = {{kQuarter3, "Данный контур содержит элементы схемы! Удаление не возможно!"},
        {kDistrict, "Данный контур содержит вложенные контура! Удаление невозможно!"}, {kQuarter4, nullptr}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Id);
        tree->setCurrentItem(form.ItemOf(k.Id));
        form.DeleteKontur();
        if (k.Message) {
            EXPECT_EQ(boxes.Texts.last(), QString::fromUtf8(k.Message));
            EXPECT_FALSE(Row(k.Id).isEmpty());
            EXPECT_NE(form.ItemOf(k.Id), nullptr);
        } else {
            EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Удалить контур - Квартал 4?"));
            EXPECT_TRUE(Row(k.Id).isEmpty());
            EXPECT_EQ(form.ItemOf(k.Id), nullptr);
            EXPECT_EQ(tree->currentItem(), form.ItemOf(kDistrict));
            EXPECT_EQ(form.StatusLabel->text(), QStringLiteral("Всего контуров: 3"));
        }
    }
}

TEST_F(KontursFormTest, DropsAndMovesToTheRoot)
{
    TKontursForm form;
    form.show();
    TDialogRecorder& boxes = fClient->Boxes;
    // On its own nested contour: refused, nothing sent.
    int calls = KonturCalls();
    form.DropKontur(form.ItemOf(kDistrict), form.ItemOf(kQuarter3));
    EXPECT_EQ(boxes.Texts.last(),
        QStringLiteral("Перемещение в дочерний контур запрещено ввиду нарушения структуры дерева контуров!"));
    EXPECT_EQ(KonturCalls(), calls);
    EXPECT_FALSE(form.AcceptsDrop(form.ItemOf(kDistrict), form.ItemOf(kDistrict)));

    form.DropKontur(form.ItemOf(kQuarter4), form.ItemOf(kQuarter3));
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Перемещение контура Квартал 4! Продолжить?"));
    EXPECT_TRUE(Row(kQuarter4).startsWith(QStringLiteral("%1|").arg(kQuarter3)));
    EXPECT_EQ(form.ItemOf(kQuarter4)->parent(), form.ItemOf(kQuarter3));

    // Declined: nothing moves.
    calls = KonturCalls();
    boxes.Script = {TDialogAnswer::No()};
    form.KontTree->setCurrentItem(form.ItemOf(kQuarter4));
    form.MoveToRoot();
    EXPECT_EQ(KonturCalls(), calls);
    form.MoveToRoot();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Перемещение контура Квартал 4 в корень дерева. Продолжить?"));
    EXPECT_TRUE(Row(kQuarter4).startsWith(QStringLiteral("0|")));
    EXPECT_EQ(form.ItemOf(kQuarter4)->parent(), nullptr);
    EXPECT_EQ(form.KontTree->indexOfTopLevelItem(form.ItemOf(kQuarter4)), form.KontTree->topLevelItemCount() - 1);
}

// With the edit right a closed (grey) contour is a contour like any other for the tree's
// structure: it is dragged, dropped on and moved to the root by the tree's pop-up menu.
TEST_F(KontursFormTest, AClosedContourIsMovedLikeAnyOtherWithTheEditRight)
{
    TKontursForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TDialogRecorder& boxes = fClient->Boxes;
    QTreeWidget* tree = form.KontTree;
    EXPECT_TRUE(form.CanDrag(form.ItemOf(kClosed)));
    EXPECT_TRUE(form.AcceptsDrop(form.ItemOf(kQuarter4), form.ItemOf(kClosed)));
    EXPECT_FALSE(form.AcceptsDrop(form.ItemOf(kClosed), form.ItemOf(kClosed)));

    // Quarter 4 dropped on the closed district, then the closed district on the open one.
    form.DropKontur(form.ItemOf(kQuarter4), form.ItemOf(kClosed));
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Перемещение контура Квартал 4! Продолжить?"));
    EXPECT_TRUE(Row(kQuarter4).startsWith(QStringLiteral("%1|").arg(kClosed))) << S(Row(kQuarter4));
    EXPECT_EQ(form.ItemOf(kQuarter4)->parent(), form.ItemOf(kClosed));
    form.DropKontur(form.ItemOf(kClosed), form.ItemOf(kDistrict));
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Перемещение контура Район 2! Продолжить?"));
    EXPECT_TRUE(Row(kClosed).startsWith(QStringLiteral("%1|").arg(kDistrict))) << S(Row(kClosed));
    EXPECT_EQ(form.ItemOf(kClosed)->parent(), form.ItemOf(kDistrict));

    // Back to the root: a click on the grey contour, then the pop-up menu's item.
    tree->expandAll();
    const QRect closed = tree->visualItemRect(form.ItemOf(kClosed));
    ASSERT_FALSE(closed.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, closed.center());
    ASSERT_EQ(tree->currentItem(), form.ItemOf(kClosed));
    ASSERT_TRUE(ui_test::Trigger(ui_test::FindAction(&form, QStringLiteral("Перенести в корень"))));
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Перемещение контура Район 2 в корень дерева. Продолжить?"));
    EXPECT_TRUE(Row(kClosed).startsWith(QStringLiteral("0|"))) << S(Row(kClosed));
    EXPECT_EQ(form.ItemOf(kClosed)->parent(), nullptr);
    EXPECT_EQ(form.ItemOf(kQuarter4)->parent(), form.ItemOf(kClosed)) << "its nested contour goes with it";
}

TEST_F(KontursFormTest, PathsAndGoingToAContour)
{
    EXPECT_EQ(GetKonturPath(kQuarter3), QStringLiteral("Район 1 > Квартал 3"));
    EXPECT_EQ(GetKonturPath(kDistrict), QStringLiteral("Район 1"));
    EXPECT_EQ(GetKonturPath(12345), QString());

    ActiveKontur.Id = 0;
    const int calls = KonturCalls();
    EXPECT_FALSE(GoToKontur(0));
    EXPECT_EQ(KonturCalls(), calls);

    EXPECT_TRUE(GoToKontur(kQuarter3));
    EXPECT_EQ(ActiveKontur.Id, kQuarter3);
    EXPECT_EQ(fClient->Form()->KonturEdit->text(), QStringLiteral("Квартал 3"));
    EXPECT_TRUE(fClient->Form()->windowTitle().endsWith(QStringLiteral("Контуры > Район 1 > Квартал 3")));
    // A contour closed to the role is not offered.
    EXPECT_FALSE(GoToKontur(kClosed));
    EXPECT_EQ(ActiveKontur.Id, kQuarter3);

    DynamicLoading = true;
    fClient->Boxes.Script = {TDialogAnswer::No()};
    EXPECT_FALSE(GoToKontur(kDistrict));
    EXPECT_EQ(fClient->Boxes.Texts.last(),
        QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?"));
    EXPECT_EQ(ActiveKontur.Id, kQuarter3);
}

TEST_F(KontursFormTest, PrintShowsTheTreeDepthFirstInThePreview)
{
    TKontursForm form;
    form.show();
    form.PrintBtn->click();
    QPointer<TPreviewForm> preview = PreviewForm;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Структура контуров"));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->PageCount(), 1);

    // The pages read back as text: the title with the model, then every contour the list holds
    // in tree order (a contour before its nested ones), indented by its level; the orphan,
    // whose parent is not listed, is left out.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("konturs.txt"));
    ASSERT_TRUE(preview->SaveTo(path, 5));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("СТРУКТУРА КОНТУРОВ"))) << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Наименование объекта:"))) << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Контуры"))) << S(text);
    // The date and time as every print writes them, to the minute.
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("Распечатано: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d(?![:\\d])"))))
        << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("ВЕЛТ \"Ведомир\""))) << S(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Страница: 1"))) << S(text);
    EXPECT_FALSE(text.contains(QStringLiteral("Сирота"))) << S(text);
    const QStringList expected = {QStringLiteral("   | Район 1"), QStringLiteral("   |    | Квартал 3"),
        QStringLiteral("   |    | Квартал 4"), QStringLiteral("   | Район 2")};
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('|')))
            lines.append(line.trimmed());
    QStringList trimmed;
    for (const QString& e : expected)
        trimmed.append(e.trimmed());
    EXPECT_EQ(lines, trimmed) << S(text);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull());
}

// The contour window runs modally; its preview is a window of the application beside it: not
// modal, usable while the contour window waits, and still open after it has gone.
TEST_F(KontursFormTest, ThePreviewStandsFreeBesideTheModalContourWindow)
{
    QPointer<TPreviewForm> preview;
    fClient->Boxes.OnModal = [&preview](QDialog& d) {
        // As the program runs it: modal over the whole application.
        d.hide();
        d.setWindowModality(Qt::ApplicationModal);
        d.show();
        ASSERT_TRUE(ui_test::Click(ui_test::FindButton(&d, QStringLiteral("Печать"))));
        preview = PreviewForm;
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isWindow());
        EXPECT_EQ(preview->parentWidget(), nullptr) << "a window of the application";
        EXPECT_EQ(preview->windowModality(), Qt::NonModal);
        EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
        // The user pages and zooms while the contour window waits.
        const int zoom = preview->Zoom();
        ASSERT_TRUE(ui_test::Click(preview->Zoom_plusBtn));
        EXPECT_EQ(preview->Zoom(), zoom + 50);
    };
    fClient->Boxes.Script = {TDialogAnswer::Reject()};
    {
        TKontursForm form;
        ExecModal(form);
    }
    fClient->Boxes.OnModal = nullptr;
    ASSERT_FALSE(preview.isNull()) << "the preview outlives the contour window";
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Структура контуров"));
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(preview.isNull()) << "closing frees it";
}

TEST_F(KontursFormTest, PrintedLevelsTakeTheirContourLevelFonts)
{
    const QList<TKontView> savedViews = KontViews;
    const bool savedLevels = ParamSet.PrintOpt.KontLevels;
    KontViews = {TKontView {1, 0x000000FF, 14, QStringLiteral("Times")}};
    ParamSet.PrintOpt.KontLevels = true;
    TKontPrintForm print(GetMaxKontFontSize());
    print.Build();
    const TReport levels = print.Report();
    ASSERT_EQ(levels.RowCount, 4);
    // "Район 1" is a top-level contour: the first level's font; "Квартал 3" one level down,
    // where the list has no font: black Arial 10.
    const TReportCell top = levels.DetailBand(0).Cells.value(0);
    EXPECT_EQ(top.FontName, QStringLiteral("Times"));
    EXPECT_EQ(top.FontSize, 14);
    EXPECT_EQ(top.Color, qRgb(255, 0, 0));
    const TReportCell nested = levels.DetailBand(1).Cells.value(0);
    EXPECT_EQ(nested.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(nested.FontSize, 10);
    EXPECT_EQ(nested.Color, qRgb(0, 0, 0));
    // Without the option every line keeps the detail font.
    ParamSet.PrintOpt.KontLevels = false;
    const TReportCell plain = print.Report().DetailBand(0).Cells.value(0);
    EXPECT_TRUE(plain.FontName.isEmpty());
    EXPECT_EQ(plain.FontSize, print.Report().DetailFontSize);
    KontViews = savedViews;
    ParamSet.PrintOpt.KontLevels = savedLevels;
}

TEST_F(KontursFormTest, ContourBoxOpensTheWindowAndTheChoiceBecomesCurrent)
{
    TServiceRegistration<IKontursFormService> reg(&KontursFormServiceInstance());
    fClient->Boxes.OnModal = [](QDialog& d) {
        auto* form = qobject_cast<TKontursForm*>(&d);
        ASSERT_NE(form, nullptr);
        form->KontTree->setCurrentItem(form->ItemOf(kDistrict));
        form->SelectBtn->click();
    };
    TMainCForm* main = fClient->Form();
    main->show();
    QTest::mouseClick(main->KonturEdit, Qt::LeftButton);
    EXPECT_EQ(ActiveKontur.Id, kDistrict);
    EXPECT_EQ(main->KonturEdit->text(), QStringLiteral("Район 1"));

    // In picker mode the window only closes; the caller reads the focused contour.
    fClient->Boxes.OnModal = [](QDialog& d) {
        auto* form = qobject_cast<TKontursForm*>(&d);
        form->KontTree->setCurrentItem(form->ItemOf(kQuarter4));
        form->SelectBtn->click();
    };
    TKontursForm picker;
    picker.SetPickerMode(true);
    ExecModal(picker);
    EXPECT_EQ(picker.PickedKontur(), kQuarter4);
    EXPECT_EQ(picker.GetFocuseName(), QStringLiteral("Квартал 4"));
    EXPECT_EQ(ActiveKontur.Id, kDistrict);
}

} // namespace

// A read-only session sees the tree and may choose, but writes nothing.
TEST(KontursFormReadOnlyTest, WritingCommandsAreOff)
{
    TDevServer server {{5000, {QStringLiteral("--generate-town"), QStringLiteral("10")}}};
    ASSERT_TRUE(server.Started()) << S(server.Error());
    server.AddUser(QStringLiteral("sidorov"), 18, 2, /*readOnly=*/true);
    for (const char* rule : {"Dat_Kont_New", "Dat_Kont_Del", "Dat_Kont_Edit"})
        server.SetAccess(2, QString::fromLatin1(rule), 2);
    TClientStart client(server, QStringLiteral("sidorov"));
    ASSERT_FALSE(client.Start().has_value());
    ActiveObjectId = 1;
    LoadAccessRules();
    {
        TKontursForm form;
        form.show();
        ASSERT_GT(form.KontTree->topLevelItemCount(), 0);
        form.KontTree->setCurrentItem(form.KontTree->topLevelItem(0));
        for (QPushButton* b : {form.NewBtn, form.NestedBtn, form.EditBtn, form.DelBtn})
            EXPECT_FALSE(b->isEnabled()) << S(b->text());
        EXPECT_TRUE(form.SelectBtn->isEnabled());
        EXPECT_FALSE(form.CanDrag(form.KontTree->topLevelItem(0)));
        form.MoveToRoot();
        EXPECT_EQ(client.Boxes.Texts.last(), QStringLiteral("Данная функция закрыта администратором!"));
    }
    client.Stop();
    ActiveObjectId = -1;
    AccRules.clear();
}
