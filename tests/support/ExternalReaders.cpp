/*
 * Runs outside programs to read and make documents: Python scripts held here as text handle
 * spreadsheets, and two PDF tools give a document's text or a page's picture. The sheet functions
 * first look for a Python that has the needed module, then start it with a script and exchange
 * data as JSON. A reading keeps its result as one JSON object, which the lookup methods search
 * anew on each call. For sheets and PDF text, a missing program gives an empty optional, which
 * stays distinct from a run that failed.
 */
#include "ExternalReaders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Runs program with arguments; false when it could not start or did not end well.
bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr)
{
    QProcess p;
    p.start(program, args);
    // Allows two minutes (120000 ms) for the run. On this early return out and err stay untouched,
    // so the caller sees no error text; a process still running is killed when p is destroyed.
    if (!p.waitForStarted() || !p.waitForFinished(120000))
        return false;
    // Both streams are handed over before the exit code is judged, so a script that failed still
    // delivers its error text.
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Gives both formats the same shape, with rows and columns counted from 0. For xlsx, column letter
// C becomes "2" and colour FF00FF00 keeps its last six digits. For xls, a font height of 200
// becomes 10 points (200 / 20) and a width of 2560 becomes 10 characters (2560 / 256). An xlsx
// cell without a value is left out even when it is formatted, while xls skips only cells of the
// empty type.
const char* kSheetScript = R"PY(
import sys, json
path, kind = sys.argv[1], sys.argv[2]
out = {"cells": [], "widths": {}}
if kind == "xlsx":
    import openpyxl
    from openpyxl.utils import column_index_from_string
    ws = openpyxl.load_workbook(path).worksheets[0]
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            fill = None
            if c.fill is not None and c.fill.fill_type == "solid":
                fill = str(c.fill.fgColor.rgb)[-6:].upper()
            out["cells"].append({"r": c.row - 1, "c": c.column - 1,
                                 "t": "n" if isinstance(c.value, (int, float)) else "s",
                                 "v": c.value, "bold": bool(c.font.b), "fill": fill,
                                 "size": float(c.font.sz or 11), "italic": bool(c.font.i)})
    for key, dim in ws.column_dimensions.items():
        if dim.customWidth and dim.width:
            out["widths"][str(column_index_from_string(key) - 1)] = dim.width
    m = ws.page_margins
    out["margins"] = {"left": m.left, "right": m.right, "top": m.top, "bottom": m.bottom,
                      "header": m.header, "footer": m.footer}
else:
    import xlrd
    wb = xlrd.open_workbook(path, formatting_info=True)
    sh = wb.sheet_by_index(0)
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            xf = wb.xf_list[cell.xf_index]
            font = wb.font_list[xf.font_index]
            fill = None
            if xf.background.fill_pattern == 1:
                rgb = wb.colour_map.get(xf.background.pattern_colour_index)
                if rgb:
                    fill = "%02X%02X%02X" % tuple(rgb)
            out["cells"].append({"r": r, "c": c, "t": "n" if cell.ctype == xlrd.XL_CELL_NUMBER else "s",
                                 "v": cell.value, "bold": bool(font.bold), "fill": fill,
                                 "size": font.height / 20.0, "italic": bool(font.italic)})
    for c, info in sh.colinfo_map.items():
        out["widths"][str(c)] = info.width / 256.0
print(json.dumps(out, ensure_ascii=False))
)PY";

// Writes the rows given as JSON ([[cell, ...], ...], a cell a text, a number or null) into
// the first sheet of a new workbook: openpyxl for "xlsx", xlwt for "xls".
const char* kWriteScript = R"PY(
import sys, json
path, kind = sys.argv[1], sys.argv[2]
rows = json.loads(sys.stdin.read())
if kind == "xlsx":
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.cell(row=r + 1, column=c + 1, value=v)
    wb.save(path)
else:
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Лист1")
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)
    wb.save(path)
)PY";

} // namespace

QString PythonWith(const QString& module)
{
    // The answer is asked before every read back; a Python start with the module's import costs a
    // good part of a second, so each module is looked for once.
    static QHash<QString, QString> found;
    const auto known = found.constFind(module);
    if (known != found.cend())
        return *known;
    // Makes the entry before the search, so a module that was not found is remembered too, as an
    // empty string. The reference stays valid because nothing else is inserted into the hash
    // during the loop.
    QString& r = found[module];
    QStringList candidates = {QStringLiteral("/usr/bin/python3")};
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!onPath.isEmpty())
        candidates << onPath;
    for (const QString& py : candidates) {
        // Importing the module is the test itself: Python ends with a nonzero code when the import
        // fails, and the next candidate is tried.
        if (QFileInfo(py).isExecutable() && Run(py, {QStringLiteral("-c"), QStringLiteral("import ") + module})) {
            r = py;
            break;
        }
    }
    return r;
}

QJsonObject TReadSheet::Cell(int row, int col) const
{
    // A linear search through the cells; one the script left out as empty gives the same empty
    // object as one outside the sheet.
    for (const QJsonValue v : Json.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("r")).toInt() == row && o.value(QStringLiteral("c")).toInt() == col)
            return o;
    }
    return {};
}

int TReadSheet::RowCount() const
{
    // Counts up to the last row that has a listed cell, gaps included: cells in rows 0 and 4 give
    // 5, and a sheet without cells gives 0.
    int n = 0;
    for (const QJsonValue v : Json.value(QStringLiteral("cells")).toArray())
        n = std::max(n, v.toObject().value(QStringLiteral("r")).toInt() + 1);
    return n;
}

std::optional<double> TReadSheet::Width(int col) const
{
    // The script writes column numbers as text keys, so column 2 is looked up as "2". For xlsx
    // only columns with a custom width are listed; the others give no value.
    const QJsonValue w = Json.value(QStringLiteral("widths")).toObject().value(QString::number(col));
    if (w.isUndefined())
        return std::nullopt;
    return w.toDouble();
}

std::optional<TReadSheet> ReadSheetExternally(const QString& path, const QString& kind)
{
    // Any kind other than "xlsx" is taken as xls, here and in the script, so the module and the
    // script's branch agree.
    const QString py = PythonWith(kind == QLatin1String("xlsx") ? QStringLiteral("openpyxl") : QStringLiteral("xlrd"));
    if (py.isEmpty())
        return std::nullopt;
    QByteArray out, err;
    TReadSheet sheet;
    if (!Run(py, {QStringLiteral("-c"), QString::fromUtf8(kSheetScript), path, kind}, &out, &err)) {
        sheet.Error = QString::fromUtf8(err);
        // Error must not stay empty after a failed run, since it is what tells the caller of the
        // failure.
        if (sheet.Error.isEmpty())
            sheet.Error = QStringLiteral("the reader did not run");
        return sheet;
    }
    sheet.Json = QJsonDocument::fromJson(out).object();
    return sheet;
}

std::optional<bool> WriteSheetExternally(const QString& path, const QString& kind, const QJsonArray& rows)
{
    const QString py = PythonWith(kind == QLatin1String("xlsx") ? QStringLiteral("openpyxl") : QStringLiteral("xlwt"));
    if (py.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(py, {QStringLiteral("-c"), QString::fromUtf8(kWriteScript), path, kind});
    if (!p.waitForStarted())
        return false;
    p.write(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    // The script reads its input to the end before it builds the workbook. Without closing the
    // channel it would wait for more until the time below ran out.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::optional<QString> PdfText(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QByteArray out;
    // The last "-" sends the text to standard output instead of a file. A failed run gives an
    // empty text, not an empty optional, so it does not look like a missing tool.
    if (!Run(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")}, &out))
        return QString();
    return QString::fromUtf8(out);
}

bool PdfPageToPng(const QString& pdfPath, int page, const QString& pngPath)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return false;
    // pdftoppm adds ".png" to the name it is given, so "a/p1.png" is passed as "a/p1" and comes
    // out under the name the caller asked for.
    QString stem = pngPath;
    if (stem.endsWith(QLatin1String(".png")))
        stem.chop(4);
    // The same number as first and last page limits the run to one page, and -singlefile keeps the
    // page number out of the file name.
    return Run(tool,
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
            QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdfPath,
            stem});
}

QString ArtefactsDir()
{
    // Every build of the tree (the ordinary one, the sanitizer's) puts its pictures in one place.
#ifdef VD_SOURCE_DIR
    const QString dir = QDir(QStringLiteral(VD_SOURCE_DIR)).filePath(QStringLiteral("build/artefacts"));
#else
    // Without the source folder set at build time, the place depends on the directory the program
    // runs in.
    const QString dir = QDir::current().absoluteFilePath(QStringLiteral("artefacts"));
#endif
    // Makes missing parent folders as well, and does no harm when the folder exists.
    QDir().mkpath(dir);
    return dir;
}
