// The DXF writer: what it writes read back by our own reader and by ezdxf, in both versions.

#include "platform/cad/CadDrawing.h"
#include "platform/cad/DxfReader.h"
#include "platform/cad/DxfWriter.h"

#include "ExternalReaders.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Builds the one drawing that the reading tests below share, so their expected counts, layers and
// extents all follow from the entities added here. The layer is a state of the writer: each entity
// goes to the layer set last, so moving a SetLayer call changes the per-layer counts that the
// tests compare.
QByteArray Drawing(TDxfVersion version)
{
    TDxfWriter w(version);
    EXPECT_TRUE(w.IsOpen());
    w.AddLineType(QStringLiteral("_SOLID"), {5, 0});
    // Positive lengths are strokes and negative ones gaps: 5 drawn, 2 empty, 2 drawn, 2 empty.
    w.AddLineType(QStringLiteral("_DASHDOT"), {5, -2, 2, -2});
    w.SetLayer(QStringLiteral("0"));
    w.AddPoint({0, 0}, 7);
    w.SetLayer(QStringLiteral("Тепловая камера"), NearestAciColor(Qt::red));
    w.AddHatch({{0, 0}, {10, 0}, {10, -10}, {0, -10}}, 3);
    w.AddPolyline({{0, 0}, {10, 0}, {10, -10}, {0, -10}}, true, 0.1, 7);
    w.SetLayer(QStringLiteral("Узел"), NearestAciColor(Qt::blue));
    w.AddCircleHatch({20, 20}, 3.5, 5);
    w.AddCircle({20, 20}, 3.5, 5, 0.1, QStringLiteral("_SOLID"));
    w.AddLine({0, 0}, {5, 5}, 1, 0.1, QStringLiteral("_SOLID"));
    // The ∑ has no place in code page 1251, which is why the tests compare this text only up to
    // the closing quote.
    w.AddText(QStringLiteral("ТК-1 «Южная» ∑"), {1, 1}, 7, 30, true, true);
    // The slash is here on purpose: the readers must find this layer as "Линия_Полигон".
    w.SetLayer(QStringLiteral("Линия/Полигон"));
    w.AddLine({1, 1}, {4, 4}, 7, 0.1, QStringLiteral("_SOLID"));
    // A wide slanting polyline: it reaches half its width beyond its ends, across its length.
    w.AddPolyline({{-5, -20}, {-15, -30}}, false, 2, 7);
    QBuffer out;
    // The buffer has to be open for writing before Save, which reports failure by its result.
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(w.Save(out));
    return out.data();
}

TEST(DxfWriterTest, ColoursGoToTheNearestPaletteIndex)
{
    EXPECT_EQ(NearestAciColor(Qt::black), 7);
    // Index 7 is taken by black, so pure white goes to 255, the end of the greys.
    EXPECT_EQ(NearestAciColor(Qt::white), 255);
    EXPECT_EQ(NearestAciColor(Qt::red), 1);
    EXPECT_EQ(NearestAciColor(Qt::yellow), 2);
    EXPECT_EQ(NearestAciColor(Qt::green), 3);
    EXPECT_EQ(NearestAciColor(Qt::blue), 5);
    EXPECT_EQ(NearestAciColor(QColor(128, 128, 128)), 8);
    // No exact match is needed: (250, 2, 1) is only 5, 2 and 1 away from pure red, so it takes
    // index 1.
    EXPECT_EQ(NearestAciColor(QColor(250, 2, 1)), 1);
}

TEST(DxfWriterTest, OurReaderReadsBothVersionsWithTheirLayersAndCyrillicTexts)
{
    for (const TDxfVersion v : {TDxfVersion::R14, TDxfVersion::R2000}) {
        const QByteArray bytes = Drawing(v);
        // AC1014 and AC1015 are the marks by which a DXF header names R14 and R2000.
        EXPECT_TRUE(bytes.contains(v == TDxfVersion::R14 ? "AC1014" : "AC1015"));
        EXPECT_TRUE(bytes.contains("ANSI_1251"));
        TCadDrawing d;
        QString error;
        // A failed read ends the whole test, since the checks below would look into a half-filled
        // drawing.
        ASSERT_TRUE(ReadDxf(bytes, d, &error)) << error.toStdString();
        QStringList layers;
        for (const TCadLayer& l : d.Layers)
            layers << l.Name;
        EXPECT_TRUE(layers.contains(QStringLiteral("Тепловая камера")));
        EXPECT_TRUE(layers.contains(QStringLiteral("Узел")));
        EXPECT_TRUE(layers.contains(QStringLiteral("Линия_Полигон"))) << "a '/' is no character of a layer name";
        EXPECT_FALSE(layers.contains(QStringLiteral("Линия/Полигон")));
        bool text = false;
        int fills = 0;
        for (const TCadPrim& p : d.Prims) {
            text = text || p.Text.startsWith(QStringLiteral("ТК-1 «Южная»"));
            fills += p.Kind == TCadPrim::pkFill;
        }
        EXPECT_TRUE(text);
        // One fill comes from the square's AddHatch and one from AddCircleHatch; outlines and
        // lines add none.
        EXPECT_EQ(fills, 2);
    }
}

// The test drawing of the version written into the folder and read by scripts/dxf_facts.py:
// "export" (ezdxf's reading) or "raw" (the file's own group codes).
QJsonObject DrawingFacts(const QString& py, const QTemporaryDir& dir, TDxfVersion v, const QString& command)
{
    const QString path = dir.filePath(QStringLiteral("d.dxf"));
    // Both versions use the same name in the folder; opening for writing empties the file, so
    // nothing of the first version remains under the second.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Drawing(v));
    // Closing flushes the buffered bytes, so the script started next finds the whole file.
    f.close();
    QProcess p;
    p.start(py, {QStringLiteral(VD_SOURCE_DIR "/scripts/dxf_facts.py"), command, path});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not JSON gives an empty object here, and the callers' comparisons of version
    // or sections then fail.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST(DxfWriterTest, EzdxfReadsAndAuditsBothVersions)
{
    const QString py = PythonWith(QStringLiteral("ezdxf"));
    if (py.isEmpty())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    for (const TDxfVersion v : {TDxfVersion::R14, TDxfVersion::R2000}) {
        const QJsonObject facts = DrawingFacts(py, dir, v, QStringLiteral("export"));
        EXPECT_EQ(facts[QStringLiteral("acadver")].toString(),
            v == TDxfVersion::R14 ? QStringLiteral("AC1014") : QStringLiteral("AC1015"));
        EXPECT_TRUE(facts[QStringLiteral("errors")].toArray().isEmpty());
        EXPECT_EQ(facts[QStringLiteral("fixes")].toInt(), 0) << "nothing for ezdxf to repair";
        const QJsonObject chamber =
            facts[QStringLiteral("entities")].toObject()[QStringLiteral("Тепловая камера")].toObject();
        EXPECT_EQ(chamber[QStringLiteral("HATCH")].toInt(), 1);
        EXPECT_EQ(chamber[QStringLiteral("LWPOLYLINE")].toInt(), 1);
        EXPECT_EQ(facts[QStringLiteral("entities")]
                      .toObject()[QStringLiteral("Линия_Полигон")]
                      .toObject()[QStringLiteral("LINE")]
                      .toInt(),
            1);
        const QJsonArray texts = facts[QStringLiteral("texts")].toArray();
        // The count is asserted because the next line takes element 0; the drawing holds a single
        // text.
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].toString().startsWith(QStringLiteral("ТК-1 «Южная»")));
        const QJsonArray ext = facts[QStringLiteral("extents")].toArray();
        ASSERT_EQ(ext.size(), 4);
        // The extents come as left, bottom, right, top. Right and top are the circle's: centre 20
        // plus radius 3.5 is 23.5, and the 0.1 passed with it adds nothing.
        EXPECT_NEAR(ext[2].toDouble(), 23.5, 0.01);
        EXPECT_NEAR(ext[3].toDouble(), 23.5, 0.01);
        // Left and bottom come from the wide polyline's end at (-15, -30). Half its width of 2 is
        // 1, laid across a 45 degree slope, so each axis moves by sqrt(0.5), about 0.707: left is
        // -15.707 at one corner, bottom -30.707 at the other.
        EXPECT_NEAR(ext[0].toDouble(), -15 - std::sqrt(0.5), 0.01);
        EXPECT_NEAR(ext[1].toDouble(), -30 - std::sqrt(0.5), 0.01);
        // The header states the extents the entities have.
        const QJsonArray header = facts[QStringLiteral("header_extents")].toArray();
        ASSERT_EQ(header.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(header[i].toDouble(), ext[i].toDouble(), 1e-6) << i;
        for (const auto& l : facts[QStringLiteral("layers")].toArray()) {
            const QJsonObject o = l.toObject();
            // The layer was set with blue, which the palette search turns into index 5.
            if (o[QStringLiteral("name")].toString() == QStringLiteral("Узел"))
                EXPECT_EQ(o[QStringLiteral("color")].toInt(), 5);
        }
    }
}

// The file's own group codes, read without ezdxf (which repairs what is missing as it reads):
// each version carries the structures it requires, nothing points nowhere.
TEST(DxfWriterTest, EachVersionCarriesWhatItRequiresInItsOwnGroupCodes)
{
    const QString py = PythonWith(QStringLiteral("ezdxf"));
    if (py.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    for (const TDxfVersion v : {TDxfVersion::R14, TDxfVersion::R2000}) {
        SCOPED_TRACE(v == TDxfVersion::R14 ? "R14" : "R2000");
        const QJsonObject facts = DrawingFacts(py, dir, v, QStringLiteral("raw"));
        // Compared with an empty array rather than by a flag, so that a failure prints the
        // problems themselves.
        EXPECT_EQ(facts[QStringLiteral("problems")].toArray(), QJsonArray())
            << QJsonDocument(facts[QStringLiteral("problems")].toArray()).toJson().toStdString();
        EXPECT_TRUE(facts[QStringLiteral("vport_active")].toBool());
        // Arrays compare element by element, so the order of the sections is checked as well as
        // their presence.
        EXPECT_EQ(facts[QStringLiteral("sections")].toArray(),
            QJsonArray({QStringLiteral("HEADER"), QStringLiteral("CLASSES"), QStringLiteral("TABLES"),
                QStringLiteral("BLOCKS"), QStringLiteral("ENTITIES"), QStringLiteral("OBJECTS")}));
        // Layouts are expected in R2000 only; for R14 the list must be empty.
        EXPECT_EQ(facts[QStringLiteral("layouts")].toArray(),
            v == TDxfVersion::R2000 ? QJsonArray({QStringLiteral("Layout1"), QStringLiteral("Model")}) : QJsonArray());
        const QJsonObject chamber =
            facts[QStringLiteral("layers")].toObject()[QStringLiteral("Тепловая камера")].toObject();
        EXPECT_EQ(chamber[QStringLiteral("HATCH")].toInt(), 1);
        // The square was added with its closed flag set, so it must be stored as closed, not as an
        // open line of four points.
        EXPECT_EQ(chamber[QStringLiteral("closed")].toInt(), 1);
        EXPECT_FALSE(chamber.contains(QStringLiteral("degenerate")));
    }
}

} // namespace
