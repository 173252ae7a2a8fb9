// The demo town printed and exported the user's way: the print window opened by its command,
// printed to a PDF file (the printer of a machine without one) and into metafiles; the export
// window opened by its button, written in both DXF versions and read back by ezdxf and by our
// own reader.

#include "DemoClientFixture.h"
#include "DialogRecorder.h"
#include "ExternalReaders.h"
#include "UserActions.h"

#include "output/ExportSchemForm.h"
#include "output/PrintSchemForm.h"
#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ParamSet.h"

#include <QComboBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ui_test;

// ezdxf's reading of an exported drawing (scripts/dxf_facts.py export); empty without ezdxf.
QJsonObject ExportFacts(const QString& path)
{
    const QString py = PythonWith(QStringLiteral("ezdxf"));
    if (py.isEmpty())
        return {};
    QProcess p;
    p.start(py, {QStringLiteral(VD_SOURCE_DIR "/scripts/dxf_facts.py"), QStringLiteral("export"), path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

class SchemOutputTest : public TDemoClientTest
{
protected:
    void SetUp() override
    {
        TDemoClientTest::SetUp();
        fPrintOpt = ParamSet.PrintOpt;
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override
    {
        ParamSet.PrintOpt = fPrintOpt;
        TDemoClientTest::TearDown();
    }
    // The print window's command run with the window handled by use.
    void WithPrintWindow(TMainCForm* f, TDialogRecorder& rec, const std::function<void(TPrintSchemForm&)>& use)
    {
        bool seen = false;
        rec.OnModal = [&](QDialog& d) {
            if (auto* form = dynamic_cast<TPrintSchemForm*>(&d); form && !seen) {
                seen = true;
                use(*form);
            }
        };
        ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("acPrintSchem"))));
        EXPECT_TRUE(seen) << "the print window opened";
    }
    // The live position of every loaded object, to see that nothing moved.
    static std::vector<std::pair<float, float>> Positions()
    {
        std::vector<std::pair<float, float>> out;
        for (int k = 1; k < ObjTypeCount; ++k) {
            for (int i = 0; i < SchemArrayLength(TObjType(k)); ++i) {
                if (TSchemObject* o = SchemArrayObjectAt(TObjType(k), i))
                    out.emplace_back(o->Xo(), o->Yo());
            }
        }
        return out;
    }

    TPrintOpt fPrintOpt;
    QTemporaryDir fDir;
};

TEST_F(SchemOutputTest, TheDemoTownPrintsOnePdfPagePerSheetEachWithItsNumber)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    ParamSet.PrintOpt.PrintFile = false;
    ParamSet.PrintOpt.PrintSel = false;
    ParamSet.PrintOpt.PrintCurrentKontur = false;
    ParamSet.PrintOpt.Schem = true;
    ParamSet.PrintOpt.BW = false;
    const auto before = Positions();
    ASSERT_FALSE(before.empty());
    const QString pdf = fDir.filePath(QStringLiteral("town.pdf"));
    TDialogRecorder rec;
    int cols = 0;
    int rows = 0;
    int firstCol = 1;
    int firstRow = 1;
    QImage preview;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        EXPECT_TRUE(form.Layout().Found());
        // A smaller print scale, typed: fewer sheets.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("25")));
        EXPECT_EQ(form.PrnScale(), 25);
        cols = form.Layout().SheetCols();
        rows = form.Layout().SheetRows();
        firstCol = form.Layout().FirstSheetCol();
        firstRow = form.Layout().FirstSheetRow();
        EXPECT_GT((cols - firstCol + 1) * (rows - firstRow + 1), 1);
        EXPECT_LT((cols - firstCol + 1) * (rows - firstRow + 1), 30);
        form.resize(900, 700);
        QTest::qWait(50);
        preview = Picture(&form);
        SaveArtefact(preview, QStringLiteral("print-window.png"));
        // Printing on the PDF printer: the question, then the file.
        rec.Script = {TDialogAnswer::Yes(), TDialogAnswer::File(pdf)};
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Печать"))));
        // The live scheme stays where it is while the window is open.
        EXPECT_EQ(Positions(), before);
    });
    const int sheets = (cols - firstCol + 1) * (rows - firstRow + 1);
    ASSERT_TRUE(rec.Texts.contains(QStringLiteral("Распечатать всю схему? (Количество листов: %1)").arg(sheets)))
        << rec.Texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Positions(), before) << "closing the window leaves every object where it was";
    ASSERT_TRUE(QFile::exists(pdf));
    const auto text = PdfText(pdf);
    if (!text)
        GTEST_SKIP() << "pdftotext is not installed";
    const QStringList pages = text->split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    EXPECT_EQ(pages.size(), sheets);
    int page = 0;
    for (int r = firstRow; r <= rows; ++r) {
        for (int c = firstCol; c <= cols; ++c, ++page) {
            if (page < pages.size())
                EXPECT_TRUE(pages[page].contains(QStringLiteral("%1, %2").arg(r).arg(c))) << "sheet " << r << "," << c;
        }
    }
    const QString png = ArtefactsDir() + QStringLiteral("/print-sheet-1.png");
    ASSERT_TRUE(PdfPageToPng(pdf, 1, png));
    QImage sheet(png);
    ASSERT_FALSE(sheet.isNull());
    int inked = 0;
    for (int y = 0; y < sheet.height(); y += 2)
        for (int x = 0; x < sheet.width(); x += 2)
            inked += qGray(sheet.pixel(x, y)) < 250;
    EXPECT_GT(inked, 50) << "the first sheet shows the town";
}

TEST_F(SchemOutputTest, MetafilesComeOnePerSheetInRowMajorOrderAndShowTheObjects)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    ParamSet.PrintOpt.PrintFile = true;
    ParamSet.PrintOpt.OnPages = true;
    ParamSet.PrintOpt.PrintSel = false;
    ParamSet.PrintOpt.PrintCurrentKontur = false;
    ParamSet.PrintOpt.Schem = true;
    const QString name = fDir.filePath(QStringLiteral("plan.emf"));
    TDialogRecorder rec;
    int sheets = 0;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("PrnScaleEdit")), QStringLiteral("25")));
        const TPrintLayout& l = form.Layout();
        sheets = (l.SheetCols() - l.FirstSheetCol() + 1) * (l.SheetRows() - l.FirstSheetRow() + 1);
        rec.Script = {TDialogAnswer::File(name), TDialogAnswer::Yes()};
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Печать"))));
    });
    ASSERT_GT(sheets, 1);
    for (int i = 1; i <= sheets; ++i)
        EXPECT_TRUE(QFile::exists(fDir.filePath(QStringLiteral("plan_%1.EMF").arg(i)))) << i;
    EXPECT_FALSE(QFile::exists(fDir.filePath(QStringLiteral("plan_%1.EMF").arg(sheets + 1))));
    EXPECT_FALSE(QFile::exists(name));
    QProcess conv;
    const QString svg = fDir.filePath(QStringLiteral("plan_1.svg"));
    conv.start(QStringLiteral("emf2svg-conv"),
        {QStringLiteral("-i"), fDir.filePath(QStringLiteral("plan_1.EMF")), QStringLiteral("-o"), svg});
    if (!conv.waitForStarted())
        GTEST_SKIP() << "emf2svg-conv is not installed";
    ASSERT_TRUE(conv.waitForFinished(60000));
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    QFile::remove(ArtefactsDir() + QStringLiteral("/print-sheet-1.svg"));
    QFile::copy(svg, ArtefactsDir() + QStringLiteral("/print-sheet-1.svg"));
    const QByteArray body = s.readAll();
    // The sheet's marks and the objects: far more than the frame's few shapes.
    EXPECT_GT(body.count("<path") + body.count("<polygon") + body.count("<polyline") + body.count("<rect"), 20);
    EXPECT_TRUE(body.contains("1, 1"));
}

TEST_F(SchemOutputTest, AWrongOffsetSaysSoAndChangesNothing)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    ParamSet.PrintOpt.PrintSel = false;
    ParamSet.PrintOpt.PrintCurrentKontur = false;
    TDialogRecorder rec;
    WithPrintWindow(f, rec, [&](TPrintSchemForm& form) {
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("XEdit")), QStringLiteral("12")));
        EXPECT_EQ(form.Layout().OriginX(), 12);
        const int first = form.Layout().FirstSheetCol();
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("XEdit")), QStringLiteral("12a")));
        EXPECT_TRUE(rec.Texts.contains(QStringLiteral("Некорректное значение смещения по Х координате!")));
        EXPECT_EQ(form.Layout().OriginX(), 12);
        EXPECT_EQ(form.Layout().FirstSheetCol(), first);
        // A right arrow held in the Y edit moves the X offset down, a step a tick.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("XEdit")), QStringLiteral("100")));
        EXPECT_EQ(form.Layout().OriginX(), 100);
        QLineEdit* y = Find<QLineEdit>(&form, QStringLiteral("YEdit"));
        y->setFocus();
        QTest::keyPress(y, Qt::Key_Right);
        for (int i = 0; i < 250 && form.Layout().OriginX() == 100; ++i)
            QTest::qWait(20);
        QTest::keyRelease(y, Qt::Key_Right);
        const double moved = form.Layout().OriginX();
        EXPECT_LT(moved, 100);
        QTest::qWait(120);
        EXPECT_EQ(form.Layout().OriginX(), moved) << "the release stops the repeat";
        EXPECT_EQ(Find<QLineEdit>(&form, QStringLiteral("XEdit"))->text().toInt(), int(moved));
        // A screen scale outside 5..500 is ignored.
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("ScrScaleEdit")), QStringLiteral("4")));
        EXPECT_EQ(form.Scale(), 100);
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("ScrScaleEdit")), QStringLiteral("50")));
        EXPECT_EQ(form.Scale(), 50);
    });
}

TEST_F(SchemOutputTest, TheDemoTownExportsInBothVersionsWithItsLayersAndCyrillicCaptions)
{
    TMainCForm* f = ShowActiveClient();
    ASSERT_TRUE(f);
    // The demo starts on all networks; the export needs one network: the heating one.
    f->NetworksCB->setCurrentIndex(1);
    f->NetworksCBChange();
    ASSERT_EQ(ActiveNetwork.Id, 1);
    for (const bool r14 : {true, false}) {
        SCOPED_TRACE(r14 ? "R14" : "R2000");
        const QString chosen = fDir.filePath(r14 ? QStringLiteral("town14") : QStringLiteral("town2000.dxf"));
        const QString written = r14 ? chosen + QStringLiteral(".dxf") : chosen;
        TDialogRecorder rec;
        bool seen = false;
        rec.OnModal = [&](QDialog& d) {
            auto* form = dynamic_cast<TExportSchemForm*>(&d);
            if (!form || seen)
                return;
            seen = true;
            QPushButton* exportBtn = Find<QPushButton>(form, QStringLiteral("ExportBtn"));
            EXPECT_FALSE(exportBtn->isEnabled()) << "no file chosen yet";
            EXPECT_FALSE(Find<QCheckBox>(form, QStringLiteral("CurrVectFileCB"))->isEnabled());
            QListWidget* layers = Find<QListWidget>(form, QStringLiteral("LayersCLB"));
            EXPECT_EQ(layers->count(), 15);
            // No fill for chambers.
            layers->setCurrentRow(7);
            EXPECT_EQ(layers->currentItem()->text(), QStringLiteral("Тепловая камера"));
            ASSERT_TRUE(Click(Find<QCheckBox>(form, QStringLiteral("FillCB"))));
            EXPECT_FALSE(form->Layers()[7].isFill);
            if (r14)
                ASSERT_TRUE(Click(Find<QCheckBox>(form, QStringLiteral("cbAutoCADVer"))));
            if (!r14)
                SaveArtefact(Picture(form), QStringLiteral("export-window.png"));
            rec.Script = {TDialogAnswer::File(chosen)};
            ASSERT_TRUE(Click(Find<QWidget>(form, QStringLiteral("FileBroseSB"))));
            EXPECT_EQ(form->ExportFileName(), written);
            ASSERT_TRUE(Click(exportBtn));
        };
        ASSERT_TRUE(Trigger(FindAction(f, QStringLiteral("ExportVectorBtn"))));
        ASSERT_TRUE(seen);
        EXPECT_FALSE(rec.Texts.contains(QStringLiteral("Экспорт данных не удался!")));
        ASSERT_TRUE(QFile::exists(written)) << rec.Texts.join(QLatin1Char('|')).toStdString();

        // Our own reader.
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        TCadDrawing drawing;
        QString error;
        ASSERT_TRUE(ReadDxf(file.readAll(), drawing, &error)) << error.toStdString();
        EXPECT_FALSE(drawing.Prims.empty());

        const QJsonObject facts = ExportFacts(written);
        if (facts.isEmpty())
            GTEST_SKIP() << "python3-ezdxf is not installed";
        EXPECT_EQ(
            facts[QStringLiteral("acadver")].toString(), r14 ? QStringLiteral("AC1014") : QStringLiteral("AC1015"));
        EXPECT_EQ(facts[QStringLiteral("codepage")].toString(), QStringLiteral("ANSI_1251"));
        EXPECT_TRUE(facts[QStringLiteral("errors")].toArray().isEmpty())
            << QJsonDocument(facts[QStringLiteral("errors")].toArray()).toJson().toStdString();
        QStringList layerNames;
        for (const auto& l : facts[QStringLiteral("layers")].toArray()) {
            layerNames << l.toObject()[QStringLiteral("name")].toString();
            EXPECT_EQ(l.toObject()[QStringLiteral("color")].toInt(), 7) << "every layer black";
        }
        for (const char* n : {"0", "Линия_Полигон", "Надпись", "Потребитель", "Трубопровод", "Тепловая камера",
                 "Счетчик", "Метка трубопровода"})
            EXPECT_TRUE(layerNames.contains(QString::fromUtf8(n))) << n;
        const QJsonObject entities = facts[QStringLiteral("entities")].toObject();
        EXPECT_EQ(entities[QStringLiteral("0")].toObject()[QStringLiteral("POINT")].toInt(), 1);
        const QJsonObject chambers = entities[QStringLiteral("Тепловая камера")].toObject();
        EXPECT_GT(chambers[QStringLiteral("LWPOLYLINE")].toInt(), 0);
        EXPECT_FALSE(chambers.contains(QStringLiteral("HATCH"))) << "fill switched off";
        const QJsonObject consumers = entities[QStringLiteral("Потребитель")].toObject();
        EXPECT_GT(consumers[QStringLiteral("HATCH")].toInt(), 0);
        EXPECT_EQ(consumers[QStringLiteral("HATCH")].toInt(), consumers[QStringLiteral("LWPOLYLINE")].toInt());
        EXPECT_GT(entities[QStringLiteral("Трубопровод")].toObject()[QStringLiteral("LWPOLYLINE")].toInt(), 0);
        EXPECT_FALSE(entities.contains(QStringLiteral("Счетчик")));
        // Captions in Cyrillic, intact.
        bool cyrillic = false;
        for (const auto& t : facts[QStringLiteral("texts")].toArray()) {
            const QString s = t.toString();
            cyrillic = cyrillic ||
                std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x410 && c.unicode() <= 0x44F; });
        }
        EXPECT_TRUE(cyrillic);
        // The extents are the scheme's, Y turned up: every visible pipe lies inside them.
        const QJsonArray ext = facts[QStringLiteral("extents")].toArray();
        ASSERT_EQ(ext.size(), 4);
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (int i = 0; i < SchemArrayLength(obTruba); ++i) {
            TSchemObject* o = SchemArrayObjectAt(obTruba, i);
            if (!o || !o->IsVisible())
                continue;
            const TIntRect r = o->GetRect();
            minX = std::min(minX, double(r.Left));
            maxX = std::max(maxX, double(r.Right));
            minY = std::min(minY, -double(r.Bottom));
            maxY = std::max(maxY, -double(r.Top));
        }
        EXPECT_LE(ext[0].toDouble(), minX + 1);
        EXPECT_GE(ext[2].toDouble(), maxX - 1);
        EXPECT_LE(ext[1].toDouble(), minY + 1);
        EXPECT_GE(ext[3].toDouble(), maxY - 1);
    }
}

} // namespace
