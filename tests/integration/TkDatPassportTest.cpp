// The heat chamber passport: its fittings tree built from the server (rows without a record in
// grey, closed valves in red), sorted by a header click that flips the direction, its buttons
// by row kind with the fitting dialog, and the checks and answers of its OK.

#include "CraftedDrawings.h"
#include "DxfText.h"
#include "ExternalReaders.h"
#include "PassportFixture.h"

#include "passports/elements/ArmatTree.h"
#include "passports/elements/TkDatForm.h"
#include "platform/remote/RemoteError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace passport_test;

class TkDatPassportTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        Use(QStringLiteral("TTkDatForm"));
        TPassportServerTest::SetUp();
        SetAllRules(2);
        SetRule(QStringLiteral("Dat_Zad_Techn"), 2);
        SetRule(QStringLiteral("Dat_Zad_Cap"), 2);
        SetRule(QStringLiteral("Dat_Zad_DopInfo"), 2);
        Chamber = Object();
        Other = Object();
        // Two sections enter the chamber: one from it to the other chamber, one into it.
        for (const auto& [from, to] : {std::pair {Chamber->Id(), Other->Id()}, std::pair {Other->Id(), Chamber->Id()}})
            NewRow(2, [&, from = from, to = to](TClientDataSet& ds) {
                ds.FieldByName(QStringLiteral("Nusel"))->SetAsInteger(from);
                ds.FieldByName(QStringLiteral("Kusel"))->SetAsInteger(to);
                ds.FieldByName(QStringLiteral("IdNetwork"))->SetAsInteger(kNetwork);
            });
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE scheme_rows SET Cod = 'ТК-Б' WHERE Id = %1").arg(Other->Id())));
    }

    static TArmatTree& Tree(TPassportForm& f) { return *ArmatTreeOf(f); }
    static QString Cell(TPassportForm& f, int row, int col)
    {
        return Tree(f).model()->index(row, col).data().toString();
    }
    static QColor Colour(TPassportForm& f, int row, int col)
    {
        return Tree(f).model()->index(row, col).data(Qt::ForegroundRole).value<QColor>();
    }
    static void Focus(TPassportForm& f, int row) { Tree(f).setCurrentIndex(Tree(f).model()->index(row, 0)); }
    // A drawing of the chamber, as a file's picture.
    static QImage PlanPicture()
    {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        return picture;
    }

    TSchemObject* Chamber = nullptr;
    TSchemObject* Other = nullptr;
};

TEST_F(TkDatPassportTest, AFittingIsAddedEditedAndDeletedFromTheTreesButtons)
{
    int fittingDialogs = 0;
    OnForm = [&](TPassportForm& f) {
        if (f.objectName() == QLatin1String("TTKZadDatForm")) {
            ++fittingDialogs;
            // The first dialog is cancelled, the second saves a closed supply valve of 250 mm.
            if (fittingDialogs == 1) {
                EXPECT_EQ(f.Edit(QStringLiteral("NaprEdit"))->text(), QStringLiteral("ТК-1 | ТК-Б"));
                Click(f, QStringLiteral("CancelBtn"));
                return;
            }
            if (fittingDialogs == 2) {
                Type(f, QStringLiteral("NameEdit"), QStringLiteral("З-7"));
                Type(f, QStringLiteral("DiamPEdit"), QStringLiteral("250"));
                Choose(f, QStringLiteral("ZakrPCBox"), 1);
                f.CheckBox(QStringLiteral("ObrCBox"))->click();
                Click(f, QStringLiteral("OkBtn"));
                EXPECT_EQ(f.result(), mrYes) << S(Boxes.join(QLatin1Char('|')));
                return;
            }
            Click(f, QStringLiteral("CancelBtn"));
            return;
        }
        TArmatTree& tree = Tree(f);
        ASSERT_EQ(tree.model()->rowCount(), 2);
        // Sections without a record: only the direction, in grey.
        for (int row = 0; row < 2; ++row) {
            EXPECT_TRUE(Cell(f, row, 1).isEmpty());
            EXPECT_EQ(Colour(f, row, 0), QColor(Qt::gray));
        }
        Focus(f, 0);
        // Editing or deleting a row without a record does nothing.
        Click(f, QStringLiteral("EditBtn"));
        Click(f, QStringLiteral("DelBtn"));
        EXPECT_EQ(fittingDialogs, 0);
        // A new record whose dialog is cancelled is not kept.
        Click(f, QStringLiteral("NewBtn"));
        EXPECT_EQ(fittingDialogs, 1);
        EXPECT_EQ(tree.model()->rowCount(), 2);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(Colour(f, row, 0), QColor(Qt::gray));
        Focus(f, 0);
        Click(f, QStringLiteral("NewBtn"));
        EXPECT_EQ(fittingDialogs, 2);
        // The record comes first, in black, its closed supply valve in red; no return valve.
        ASSERT_EQ(tree.model()->rowCount(), 2);
        EXPECT_EQ(Cell(f, 0, 0), QStringLiteral("ТК-1 | ТК-Б"));
        EXPECT_EQ(Cell(f, 0, 1), QStringLiteral("250"));
        EXPECT_EQ(Cell(f, 0, 2), QStringLiteral("закр"));
        EXPECT_EQ(Colour(f, 0, 2), QColor(Qt::red));
        EXPECT_EQ(Colour(f, 0, 0), QColor(Qt::black));
        EXPECT_TRUE(Cell(f, 0, 3).isEmpty());
        EXPECT_TRUE(Cell(f, 0, 4).isEmpty());
        EXPECT_EQ(Colour(f, 1, 0), QColor(Qt::gray));
        // The return side without a valve was stored closed, its working flag kept.
        EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Cap, StepP, StepO, Obr, IsWorkO FROM tk_fittings WHERE "
                                                 "IdTKam = %1")
                                      .arg(Chamber->Id())),
            QStringList({QStringLiteral("З-7|1.0|1.0|0|1")}));
        // "Добавить" on a row with a record does nothing; "Редактировать" opens its dialog.
        Focus(f, 0);
        Click(f, QStringLiteral("NewBtn"));
        EXPECT_EQ(fittingDialogs, 2);
        Click(f, QStringLiteral("EditBtn"));
        EXPECT_EQ(fittingDialogs, 3);
        EXPECT_EQ(Cell(f, 0, 1), QStringLiteral("250"));
        // Deleting asks first: No keeps it, Yes deletes it.
        Answers = {TDialogAnswer::No(), TDialogAnswer::Yes()};
        Focus(f, 0);
        Click(f, QStringLiteral("DelBtn"));
        EXPECT_EQ(Cell(f, 0, 1), QStringLiteral("250"));
        Focus(f, 0);
        Click(f, QStringLiteral("DelBtn"));
        EXPECT_EQ(Boxes.count(QStringLiteral("Продолжить удаление запорной арматуры?")), 2);
        EXPECT_TRUE(Cell(f, 0, 1).isEmpty());
        EXPECT_EQ(Colour(f, 0, 0), QColor(Qt::gray));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_EQ(Shown, 4);
}

TEST_F(TkDatPassportTest, AHeaderClickSortsDescendingFirstAndEveryFurtherClickFlips)
{
    OnForm = [&](TPassportForm& f) {
        f.show();
        TArmatTree& tree = Tree(f);
        QHeaderView* h = tree.header();
        auto clickHeader = [&](int column) {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
        };
        // Server order: "ТК-1 | ТК-Б" then "ТК-Б | ТК-1".
        ASSERT_EQ(tree.model()->rowCount(), 2);
        EXPECT_EQ(Cell(f, 0, 0), QStringLiteral("ТК-1 | ТК-Б"));
        clickHeader(0);
        EXPECT_EQ(tree.SortOrder(), Qt::DescendingOrder);
        EXPECT_EQ(Cell(f, 0, 0), QStringLiteral("ТК-Б | ТК-1"));
        clickHeader(0);
        EXPECT_EQ(tree.SortOrder(), Qt::AscendingOrder);
        EXPECT_EQ(Cell(f, 0, 0), QStringLiteral("ТК-1 | ТК-Б"));
        // Another column flips too.
        clickHeader(1);
        EXPECT_EQ(tree.SortColumn(), 1);
        EXPECT_EQ(tree.SortOrder(), Qt::DescendingOrder);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_EQ(Shown, 1);
}

// A header sort keeps the fitting the user focused: "Редактировать" then opens that fitting,
// wherever the sort put its row; the arrow keys move the focus from there.
TEST_F(TkDatPassportTest, ASortKeepsTheFocusedFittingForTheButtons)
{
    QStringList directions; // the direction each fitting dialog opened with
    OnForm = [&](TPassportForm& f) {
        if (f.objectName() == QLatin1String("TTKZadDatForm")) {
            directions << f.Edit(QStringLiteral("NaprEdit"))->text();
            if (directions.size() <= 2) {
                Type(f, QStringLiteral("NameEdit"), QStringLiteral("З-%1").arg(directions.size()));
                Click(f, QStringLiteral("OkBtn"));
            } else {
                Click(f, QStringLiteral("CancelBtn"));
            }
            return;
        }
        f.show();
        TArmatTree& tree = Tree(f);
        ASSERT_EQ(tree.model()->rowCount(), 2);
        const auto clickRow = [&](int row) {
            QTest::mouseClick(
                tree.viewport(), Qt::LeftButton, {}, tree.visualRect(tree.model()->index(row, 0)).center());
        };
        const auto rowOf = [&](const QString& direction) {
            for (int row = 0; row < tree.model()->rowCount(); ++row)
                if (Cell(f, row, 0) == direction)
                    return row;
            return -1;
        };
        const QString into = QStringLiteral("ТК-Б | ТК-1");
        const QString out = QStringLiteral("ТК-1 | ТК-Б");
        // Both sections get a fitting, the second through its row.
        clickRow(rowOf(into));
        Click(f, QStringLiteral("NewBtn"));
        ASSERT_EQ(directions, QStringList {into});
        clickRow(rowOf(out));
        Click(f, QStringLiteral("NewBtn"));
        ASSERT_EQ(directions, QStringList({into, out}));

        clickRow(rowOf(into));
        const int before = rowOf(into);
        QHeaderView* h = tree.header();
        // One direction or the other moves the row.
        for (int clicks = 0; clicks < 2 && rowOf(into) == before; ++clicks)
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                QPoint(h->sectionViewportPosition(0) + h->sectionSize(0) / 2, h->height() / 2));
        ASSERT_NE(rowOf(into), before) << "the sort moved the row";
        EXPECT_EQ(tree.currentIndex().row(), rowOf(into));
        EXPECT_EQ(tree.Focused()->Napr, into);
        // The arrows move on from the focused fitting and back.
        const bool first = rowOf(into) == 0;
        QTest::keyClick(&tree, first ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(tree.Focused()->Napr, out);
        QTest::keyClick(&tree, first ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(tree.Focused()->Napr, into);
        Click(f, QStringLiteral("EditBtn"));
        EXPECT_EQ(directions.value(2), into);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
}

TEST_F(TkDatPassportTest, TheRowComparisonFollowsEachColumnsKind)
{
    TArmatNode a, b;
    a.Napr = QStringLiteral("a | x");
    b.Napr = QStringLiteral("B | x");
    a.DiamP = 100;
    b.DiamP = 50;
    a.StepO = 0;
    b.StepO = 1;
    EXPECT_EQ(CompareArmatNodes(a, b, 1), 1);
    EXPECT_EQ(CompareArmatNodes(a, b, 4), -1);
    EXPECT_EQ(CompareArmatNodes(a, a, 0), 0);
    EXPECT_EQ(CompareArmatNodes(a, b, 0), -CompareArmatNodes(b, a, 0));
}

TEST_F(TkDatPassportTest, OkRefusesAnEmptyNameAndTheUnderscoreAndAnswersTheType)
{
    StoreValues(Chamber, TPassSet::UchInfo, {{QStringLiteral("IdType"), 2}, {QStringLiteral("Street"), 1}});
    int result = -1;
    OnForm = [&](TPassportForm& f) {
        f.show();
        QLineEdit* name = f.NameEdit();
        name->clear();
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(f.result(), 0);
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Введите наименование объекта!")}));
        // '_' is refused as typed.
        Boxes.clear();
        for (const QChar ch : QStringLiteral("ТК_5"))
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(name->text(), QStringLiteral("ТК5"));
        EXPECT_EQ(Boxes, QStringList({QStringLiteral("Данный символ не допустим в использовании!")}));
        // No type and no street chosen.
        f.Combo(QStringLiteral("TypeCBox"))->setCurrentIndex(-1);
        f.Combo(QStringLiteral("StreetsCBox"))->setCurrentIndex(-1);
        Click(f, QStringLiteral("OkBtn"));
        result = f.result();
    };
    TElemPassport p;
    p.Kind = TElemPassport::TKind::TkDat;
    p.CurrObjId = Chamber->Id();
    p.IdKontur = kRowKontur;
    p.NameEdit = QStringLiteral("ТК-1");
    {
        int id = Chamber->Id(), model = ActiveObjectId, kontur = kRowKontur;
        for (TPassSet s : {TPassSet::Schema, TPassSet::UchInfo})
            PassSet(s).Close();
        TSchemObject::DoQuery(id, model, TArg::Ref(kontur), 0, 300);
        PassSet(TPassSet::Schema).Open();
        PassSet(TPassSet::UchInfo).Open();
    }
    ShowTkDatPassport(p);
    EXPECT_EQ(result, mrYes);
    EXPECT_EQ(p.NewType, -1);
    EXPECT_EQ(p.NameEdit, QStringLiteral("ТК5"));
    EXPECT_EQ(Stored(Chamber, TPassSet::UchInfo, QStringLiteral("IdType")).toInt(), 2);
    EXPECT_EQ(Stored(Chamber, TPassSet::UchInfo, QStringLiteral("Street")).toInt(), -1);
    EXPECT_EQ(Stored(Chamber, TPassSet::Schema, QStringLiteral("Cod")).toString(), QStringLiteral("ТК5"));
}

// Below full access to the list's rule the buttons are off, and the server refuses a record
// added or deleted past them.
TEST_F(TkDatPassportTest, TheFittingButtonsFollowTheirRule)
{
    SetRule(QStringLiteral("Dat_TK_Armat"), 1);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO tk_fittings (Id, IdTKam, IdUch, Cap) SELECT 1, %1, Id, 'З-1' "
                                           "FROM scheme_rows WHERE Tip = 2 AND Nusel = %1")
                                .arg(Chamber->Id())));
    OnForm = [&](TPassportForm& f) {
        for (const char* b : {"NewBtn", "EditBtn", "DelBtn"})
            EXPECT_FALSE(f.Control(QLatin1String(b))->isEnabled()) << b;
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_EQ(Shown, 1);
    const QStringList sections =
        fServer.SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = 2 AND Kusel = %1").arg(Chamber->Id()));
    ASSERT_EQ(sections.size(), 1);
    for (const auto& [op, x] : {std::pair {1, sections[0].toInt()}, std::pair {5, 1}}) {
        SCOPED_TRACE("op " + std::to_string(op));
        int chamber = Chamber->Id(), arg = x;
        QString why;
        try {
            Dm->SConnection1->Call(QStringLiteral("TKarm"), {TArg::Ref(chamber), TArg::Ref(arg), op});
        } catch (const EServerError& e) {
            why = e.Message();
        }
        EXPECT_TRUE(why.contains(QStringLiteral("Dat_TK_Armat"))) << S(why);
    }
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Id FROM tk_fittings WHERE IdTKam = %1").arg(Chamber->Id())),
        QStringList({QStringLiteral("1")}));
}

// A fitting record is written field by field under the valve's rules: below full access to the
// technical rule its notes are taken whole on OK and its state (a valve half open) stays as
// stored, while a diameter sent past the greyed edit is refused by the server.
TEST_F(TkDatPassportTest, AFittingRecordIsWrittenUnderItsFieldsRules)
{
    SetRule(QStringLiteral("Dat_Zad_Techn"), 1);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO tk_fittings (Id, IdTKam, IdUch, Cap, StepP) SELECT 1, %1, "
                                           "Id, 'З-1', 0.5 FROM scheme_rows WHERE Tip = 2 AND Nusel = %1")
                                .arg(Chamber->Id())));
    int refused = 0;
    OnForm = [&](TPassportForm& f) {
        if (f.objectName() == QLatin1String("TTKZadDatForm")) {
            EXPECT_FALSE(
                f.Edit(QStringLiteral("DiamPEdit"))->isEnabled() && !f.Edit(QStringLiteral("DiamPEdit"))->isReadOnly());
            TClientDataSet& ds = PassSet(TPassSet::PotrInfo);
            ds.FieldByName(QStringLiteral("DiamP"))->SetAsInteger(300);
            ds.Post();
            refused = ds.ApplyUpdates(-1);
            ds.CancelUpdates();
            ds.Edit();
            Type(f, QStringLiteral("InfoPMemo"), QStringLiteral("у стены"));
            Boxes.clear();
            Click(f, QStringLiteral("OkBtn"));
            EXPECT_EQ(f.result(), mrYes) << S(Boxes.join(QLatin1Char('|')));
            return;
        }
        Focus(f, 0);
        Click(f, QStringLiteral("EditBtn"));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_EQ(Shown, 2);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(fServer.SqlRows(
                  QStringLiteral("SELECT DiamP, StepP, InfoP FROM tk_fittings WHERE IdTKam = %1").arg(Chamber->Id())),
        QStringList({QStringLiteral("0|0.5|у стены")}));
}

// The drawing page: DXF, BMP and JPEG files load, show and reach the server on OK; an
// extension in capitals is refused and a stored one opens without a drawing and silently.
TEST_F(TkDatPassportTest, DrawingsLoadByTheirExactExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = PlanPicture();
    const QString bmp = dir.filePath(QStringLiteral("plan.bmp"));
    const QString jpg = dir.filePath(QStringLiteral("plan.jpg"));
    const QString upper = dir.filePath(QStringLiteral("plan.JPG"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    ASSERT_TRUE(picture.save(jpg, "JPEG"));
    ASSERT_TRUE(QFile::copy(jpg, upper));
    const QString dxf = dir.filePath(QStringLiteral("plan.dxf"));
    {
        QFile f(dxf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LineDxf(0, 0, 100, 50));
    }
    auto image = [](TPassportForm& f) { return f.findChild<QWidget*>(QStringLiteral("SchemImage")); };
    auto shows = [&](TPassportForm& f) {
        QWidget* w = image(f);
        w->resize(200, 150);
        const QImage shot = w->grab().toImage();
        // Something other than the white background is painted.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    for (const QString& file : {dxf, bmp, jpg}) {
        SCOPED_TRACE(S(file));
        Boxes.clear();
        OnForm = [&](TPassportForm& f) {
            EXPECT_FALSE(shows(f));
            Answers = {TDialogAnswer::File(file)};
            Click(f, QStringLiteral("AddImageBtn"));
            EXPECT_TRUE(shows(f));
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        };
        Open(Chamber);
        EXPECT_EQ(Stored(Chamber, TPassSet::UchInfo, QStringLiteral("PictureExt")).toString(),
            QLatin1Char('.') + QFileInfo(file).suffix());
        // Opened again it shows the stored drawing; cleared, it is gone.
        OnForm = [&](TPassportForm& f) {
            EXPECT_TRUE(shows(f));
            Click(f, QStringLiteral("ClearBtn"));
            EXPECT_FALSE(shows(f));
            QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
        };
        Open(Chamber);
        EXPECT_EQ(Stored(Chamber, TPassSet::UchInfo, QStringLiteral("PictureExt")).toString(), QString());
    }
    // A file whose extension is in capitals is not taken.
    Boxes.clear();
    OnForm = [&](TPassportForm& f) {
        Answers = {TDialogAnswer::File(upper)};
        Click(f, QStringLiteral("AddImageBtn"));
        EXPECT_FALSE(shows(f));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_TRUE(Boxes.contains(QStringLiteral("Данный формат не поддерживается!"))) << S(Boxes.join(QLatin1Char('|')));
    // A drawing stored with ".JPG" opens as none, with no message.
    QFile in(jpg);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    StoreValues(Chamber, TPassSet::UchInfo,
        {{QStringLiteral("PictureExt"), QStringLiteral(".JPG")}, {QStringLiteral("Picture"), in.readAll()}});
    Boxes.clear();
    OnForm = [&](TPassportForm& f) {
        EXPECT_FALSE(shows(f));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
}

// A new variant of the model carries the chamber's record, drawing and fittings: the copy's
// passport shows the same tree and drawing, and the parent keeps its own.
TEST_F(TkDatPassportTest, AVariantOfTheModelKeepsTheChambersFittingsAndDrawing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = PlanPicture();
    const QString bmp = dir.filePath(QStringLiteral("plan.bmp"));
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    const auto cells = [](TPassportForm& f) {
        QStringList rows;
        QAbstractItemModel* m = Tree(f).model();
        for (int row = 0; row < m->rowCount(); ++row) {
            QStringList line;
            for (int col = 0; col < m->columnCount(); ++col)
                line << Cell(f, row, col) << Colour(f, row, col).name();
            rows << line.join(QLatin1Char('|'));
        }
        return rows;
    };
    QStringList tree;
    OnForm = [&](TPassportForm& f) {
        if (f.objectName() == QLatin1String("TTKZadDatForm")) {
            Type(f, QStringLiteral("NameEdit"), QStringLiteral("З-9"));
            Type(f, QStringLiteral("DiamPEdit"), QStringLiteral("200"));
            Choose(f, QStringLiteral("ZakrPCBox"), 1);
            Click(f, QStringLiteral("OkBtn"));
            return;
        }
        Focus(f, 1);
        Click(f, QStringLiteral("NewBtn"));
        Answers = {TDialogAnswer::File(bmp)};
        Click(f, QStringLiteral("AddImageBtn"));
        tree = cells(f);
        QTest::keyClick(&f, Qt::Key_Return, Qt::ControlModifier);
    };
    Open(Chamber);
    ASSERT_EQ(tree.size(), 2);
    ASSERT_TRUE(tree.join(QLatin1Char(' ')).contains(QStringLiteral("200"))) << S(tree.join(QLatin1Char('/')));
    const QVariant drawing = Stored(Chamber, TPassSet::UchInfo, QStringLiteral("Picture"));
    ASSERT_FALSE(drawing.toByteArray().isEmpty());

    // The variant, made by the call the models window makes.
    SetRule(QStringLiteral("Dat_Obj_Versions"), 2);
    int parent = ActiveObjectId;
    int kontur = -1;
    QString networks = QStringLiteral("1,2,3");
    const int variant = ServerCalls::MakeVariantByKontur(
        *Dm->SConnection1, parent, QStringLiteral("Вариант с камерами"), 0, QString(), 0, kontur, false, 1, networks);
    ASSERT_GT(variant, 0);
    const QStringList found = fServer.SqlRows(
        QStringLiteral("SELECT Id, IdKontur FROM scheme_rows WHERE IdObject = %1 AND Tip = 3 AND Cod = 'ТК-1'")
            .arg(variant));
    ASSERT_EQ(found.size(), 1) << S(found.join(QLatin1Char('/')));
    TObjPtr<TTKam> copy(new TTKam);
    copy->SetId(found[0].section(QLatin1Char('|'), 0, 0).toInt());
    copy->SetCaption(QStringLiteral("ТК-1"));
    ActiveObjectId = variant;
    ActiveKontur.Id = found[0].section(QLatin1Char('|'), 1, 1).toInt();
    QStringList copied;
    bool shown = false;
    OnForm = [&](TPassportForm& f) {
        copied = cells(f);
        const QImage shot = f.findChild<QWidget*>(QStringLiteral("SchemImage"))->grab().toImage();
        for (int y = 0; y < shot.height() && !shown; ++y)
            for (int x = 0; x < shot.width() && !shown; ++x)
                shown = shot.pixelColor(x, y) != QColor(Qt::white);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(copy.get());
    EXPECT_EQ(copied, tree);
    EXPECT_TRUE(shown);
    EXPECT_EQ(Stored(copy.get(), TPassSet::UchInfo, QStringLiteral("Picture")), drawing);
    // Each model has a fitting record of its own.
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM tk_fittings WHERE IdTKam IN (%1, %2)")
                                  .arg(Chamber->Id())
                                  .arg(copy->Id())),
        QStringList({QStringLiteral("2")}));
}

// Pictures for review (artefacts/): the chamber's drawing page with a DXF plan, its fittings
// tree with a record, and the fitting dialog.
TEST_F(TkDatPassportTest, PicturesOfTheDrawingTheTreeAndTheFittingDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dxf = dir.filePath(QStringLiteral("kamera.dxf"));
    {
        QFile f(dxf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LineDxf(0, 0, 120, 80));
    }
    const QString out = ArtefactsDir();
    ASSERT_TRUE(QDir().mkpath(out));
    int saved = 0;
    OnForm = [&](TPassportForm& f) {
        f.show();
        f.layout()->activate();
        if (f.objectName() == QLatin1String("TTKZadDatForm")) {
            Type(f, QStringLiteral("NameEdit"), QStringLiteral("З-12"));
            saved += f.grab().save(QDir(out).filePath(QStringLiteral("passport-TTKZadDatForm.png")));
            Click(f, QStringLiteral("OkBtn"));
            return;
        }
        auto page = [&](const QString& caption) {
            for (auto* pages : f.findChildren<QTabWidget*>())
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->tabText(i) == caption)
                        pages->setCurrentIndex(i);
        };
        page(QStringLiteral("Схема"));
        Answers = {TDialogAnswer::File(dxf)};
        Click(f, QStringLiteral("AddImageBtn"));
        EXPECT_TRUE(f.Control(QStringLiteral("AddImageBtn"))->isVisible());
        saved += f.grab().save(QDir(out).filePath(QStringLiteral("passport-TTkDatForm-drawing.png")));
        page(QStringLiteral("Параметры"));
        Focus(f, 0);
        Click(f, QStringLiteral("NewBtn"));
        saved += f.grab().save(QDir(out).filePath(QStringLiteral("passport-TTkDatForm-fittings.png")));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_EQ(saved, 3);
}

// A stored drawing crafted to expand past any memory (nested arrays of an empty block or of
// circles, a count of points dxflib would make room for): the passport opens at once, its
// drawing page says in Russian why the drawing is not drawn, and closed untouched it stores
// nothing (artefacts/passport-TTkDatForm-crafted.png).
TEST_F(TkDatPassportTest, ACraftedStoredDrawingOpensAtOnceSayingWhyItIsNotDrawn)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr qint64 kSecondMs = 60000; // the checked build runs the same bounded work far slower
#else
    constexpr qint64 kSecondMs = 1000;
#endif
#else
    constexpr qint64 kSecondMs = 1000;
#endif
    const std::vector<TCraftedDrawing> kinds = CraftedDrawings();
    int saved = 0;
    for (const char* name :
        {"empty block, three levels of 100 x 100", "circles, four levels of 10 x 10", "LEADER of 2^31-1 vertices"}) {
        SCOPED_TRACE(name);
        const auto kind = std::find_if(
            kinds.begin(), kinds.end(), [&](const TCraftedDrawing& c) { return QByteArray(c.Name) == name; });
        ASSERT_NE(kind, kinds.end());
        StoreValues(Chamber, TPassSet::UchInfo,
            {{QStringLiteral("PictureExt"), QStringLiteral(".dxf")}, {QStringLiteral("Picture"), kind->Bytes}});
        Boxes.clear();
        QElapsedTimer clock;
        qint64 opened = -1;
        QString why;
        OnForm = [&](TPassportForm& f) {
            opened = clock.elapsed();
            f.show();
            for (auto* pages : f.findChildren<QTabWidget*>())
                for (int i = 0; i < pages->count(); ++i)
                    if (pages->tabText(i) == QStringLiteral("Схема"))
                        pages->setCurrentIndex(i);
            f.layout()->activate();
            QWidget* image = f.findChild<QWidget*>(QStringLiteral("SchemImage"));
            ASSERT_TRUE(image);
            EXPECT_TRUE(image->isVisible());
            why = image->toolTip();
            // The reason is painted where the drawing would be.
            const QImage shot = image->grab().toImage();
            int inked = 0;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    inked += shot.pixelColor(x, y) != QColor(Qt::white);
            EXPECT_GT(inked, 20);
            if (name[0] == 'c') {
                ASSERT_TRUE(QDir().mkpath(ArtefactsDir()));
                saved +=
                    f.grab().save(QDir(ArtefactsDir()).filePath(QStringLiteral("passport-TTkDatForm-crafted.png")));
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        clock.start();
        Open(Chamber);
        EXPECT_GE(opened, 0);
        EXPECT_LT(opened, kSecondMs);
        EXPECT_TRUE(why.startsWith(QStringLiteral("Схема не показана: "))) << S(why);
        EXPECT_TRUE(why.contains(QRegularExpression(QStringLiteral("(велик|сложен|повреждён)")))) << S(why);
        EXPECT_TRUE(Boxes.isEmpty()) << S(Boxes.join(QLatin1Char('|')));
        // Closed untouched, the stored drawing stays as it was.
        EXPECT_EQ(Stored(Chamber, TPassSet::UchInfo, QStringLiteral("Picture")).toByteArray(), kind->Bytes);
    }
    EXPECT_EQ(saved, 1);
}

// Each directory button ("...") stands at the right of its list, in the list's row
// (artefacts/passport-TTkDatForm-lists.png).
TEST_F(TkDatPassportTest, TheDirectoryButtonsStandBesideTheirLists)
{
    OnForm = [&](TPassportForm& f) {
        f.show();
        f.layout()->activate();
        for (const auto& [list, button] :
            {std::pair {"StreetsCBox", "StreetBtn"}, std::pair {"MatCBox", "MaterialsBtn"},
                std::pair {"OtvetCBox", "OtvetsBtn"}, std::pair {"PrinCBox", "PrinsBtn"}}) {
            SCOPED_TRACE(button);
            QWidget* l = f.Control(QString::fromLatin1(list));
            QWidget* b = f.Control(QString::fromLatin1(button));
            ASSERT_TRUE(l && b);
            const QRect lr(l->mapTo(&f, QPoint(0, 0)), l->size());
            const QRect br(b->mapTo(&f, QPoint(0, 0)), b->size());
            EXPECT_GT(br.left(), lr.right());
            EXPECT_LT(br.left() - lr.right(), 10);
            EXPECT_TRUE(lr.top() <= br.center().y() && br.center().y() <= lr.bottom());
            EXPECT_LT(br.width(), lr.width() / 3);
        }
        ASSERT_TRUE(QDir().mkpath(ArtefactsDir()));
        EXPECT_TRUE(f.grab().save(QDir(ArtefactsDir()).filePath(QStringLiteral("passport-TTkDatForm-lists.png"))));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(Chamber);
    EXPECT_EQ(Shown, 1);
}

TEST_F(TkDatPassportTest, TheDrawingPageFollowsItsRule)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        SetRule(QStringLiteral("Dat_TK_Schem"), level);
        OnForm = [&](TPassportForm& f) {
            EXPECT_EQ(f.PageShown(QStringLiteral("Схема")), level > 0);
            if (level > 0) {
                EXPECT_EQ(f.Control(QStringLiteral("AddImageBtn"))->isEnabled(), level == 2);
                EXPECT_EQ(f.Control(QStringLiteral("ClearBtn"))->isEnabled(), level == 2);
            }
            QTest::keyClick(&f, Qt::Key_Escape);
        };
        Open(Chamber);
    }
    EXPECT_EQ(Shown, 3);
}
