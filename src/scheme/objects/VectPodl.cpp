/*
 * Manages the vector drawings that lie under the scheme: the list of files kept on the server, the
 * one active drawing, and its scale and offset. LoadFiles fills the list through cdsDop,
 * SetActiveFile takes an entry's placement and reads its drawing, and Paint puts the visible part
 * on the canvas. Server requests go through one method, VectorFiles, whose second argument selects
 * the action: 1 lists, 2 adds, 3 fetches one row, 4 deletes. The panel functions at the end write
 * straight into the global VectPodl and repaint; EditFile is what stores a placement on the
 * server.
 */
#include "scheme/objects/VectPodl.h"

#include "platform/core/Color.h"
#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "schemdefs/SchemColors.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/BgndLists.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSlider>
#include <QWidget>

#include <cmath>

TVectPodl VectPodl;

namespace {

// Scales outside these bounds make no drawing anyone can see; typed values are kept inside.
constexpr double kMinScale = 1e-6;
// Even the lower bound is above zero, so a typed scale can be divided by in FromScheme.
constexpr double kMaxScale = 1e6;

// Throws when there is no data module or no connection, so callers get a usable reference or an
// exception.
TSocketConnection& Conn()
{
    if (!Dm || !Dm->SConnection1)
        throw std::runtime_error("нет соединения с сервером");
    return *Dm->SConnection1;
}

// The load message, and under it what the reader found wrong with the file, when it says.
void LogLoadError(const QString& path, const QString& why)
{
    const QString text = QStringLiteral("Ошибка загрузки файла векторной подложки: ") + path;
    // The reader's reason becomes a sentence of its own, with its first letter in upper case. An
    // empty reason stays empty and adds no second message.
    const QString reason = why.isEmpty() ? QString() : why.left(1).toUpper() + why.mid(1);
    if (MsgForm) {
        MsgForm->AddMsg(text, QString(), QString(), QStringLiteral("2"), false);
        if (!reason.isEmpty())
            MsgForm->AddMsg(reason, QString(), QString(), QStringLiteral("2"), true);
    } else {
        qWarning("%s", qUtf8Printable(reason.isEmpty() ? text : text + QStringLiteral(". ") + reason));
    }
}

// Writes the placement (and the path when given) into cdsDop's current row and applies it;
// false when the server refused the row.
bool WriteRow(TClientDataSet& ds, const QString* path, double scale, int x, int y)
{
    ds.Edit();
    if (path)
        ds.FieldByName(QStringLiteral("Path"))->SetAsString(*path);
    ds.FieldByName(QStringLiteral("Scale"))->SetAsFloat(scale);
    ds.FieldByName(QStringLiteral("XOffset"))->SetAsInteger(x);
    ds.FieldByName(QStringLiteral("YOffset"))->SetAsInteger(y);
    ds.Post();
    // The -1 lets the update run without an error limit; a result of 0 means the row was accepted.
    return ds.ApplyUpdates(-1) == 0;
}

void RepaintSchem()
{
    if (ISchemWindows* w = FindService<ISchemWindows>())
        w->UpdateSchemWindows();
}

} // namespace

// Returns to the state with no files and no drawing: scale 1, offsets 0, hidden. It works on
// memory only and sends nothing to the server.
void TVectPodl::Reset()
{
    ActiveFileId = -1;
    Image.reset();
    EditMode = false;
    Scale = 1;
    XOffset = YOffset = 0;
    Visible = false;
    Files.clear();
    InvalidateUnderlayLists();
}

void TVectPodl::LoadFiles()
{
    TClientDataSet& ds = *Dm->cdsDop;
    // The dataset is shared by the file requests here, so it is closed before each call and opened
    // after it to fetch that call's rows.
    ds.Close();
    Conn().Call(QStringLiteral("VectorFiles"), {0, 1});
    ds.Open();
    Files.clear();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TVectFile f;
        f.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        f.Path = ds.FieldByName(QStringLiteral("Path"))->AsString();
        f.Scale = ds.FieldByName(QStringLiteral("Scale"))->AsFloat();
        f.XOffSet = ds.FieldByName(QStringLiteral("XOffset"))->AsInteger();
        f.YOffSet = ds.FieldByName(QStringLiteral("YOffset"))->AsInteger();
        Files.append(f);
    }
    ds.Close();
    EditMode = false;
}

void TVectPodl::SetActiveFile(int Id)
{
    // Choosing the active file again does not read it a second time. To force a new read, select
    // -1 first.
    if (Id == ActiveFileId)
        return;
    // The old drawing is dropped before the new file is looked at, so an unknown id or a missing
    // file ends with no active file and not with the former one.
    ActiveFileId = -1;
    Image.reset();
    InvalidateUnderlayLists();
    if (Id == -1)
        return;
    const TVectFile* file = nullptr;
    for (const TVectFile& f : Files)
        if (f.Id == Id) {
            file = &f;
            break;
        }
    // Paths come from the server: only an existing regular file is ever opened.
    if (!file || !QFileInfo(file->Path).isFile())
        return;
    // The file counts as active from here on, even if its format is unknown or reading fails. Its
    // placement can then be edited, while Paint has no drawing to show for an unknown format.
    ActiveFileId = Id;
    Scale = file->Scale;
    XOffset = file->XOffSet;
    YOffset = file->YOffSet;
    const TCadFormat format = CadFormatOf(file->Path);
    if (format == TCadFormat::None)
        return;
    auto drawing = std::make_unique<TCadDrawing>();
    QString error;
    const bool read = ReadCadFile(file->Path, *drawing, &error);
    // A drawing that the reader started keeps what it read (a DWG or CGM: nothing).
    Image = std::move(drawing);
    if (!read)
        LogLoadError(file->Path, error);
}

int TVectPodl::AddFile(const QString& Path, double aScale, int aXOffset, int aYOffset)
{
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    Conn().Call(QStringLiteral("VectorFiles"), {0, 2});
    ds.Open();
    // The server answers with the row it made. No row, or an id of -1, means that nothing was
    // added.
    const int id = ds.IsEmpty() ? -1 : ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    if (id == -1) {
        ds.Close();
        return -1;
    }
    const bool written = WriteRow(ds, &Path, aScale, aXOffset, aYOffset);
    ds.Close();
    if (!written) {
        // A row the server did not take is no file of the list: its empty row goes too.
        int gone = id;
        Conn().Call(QStringLiteral("VectorFiles"), {TArg::Ref(gone), 4});
        return -1;
    }
    // The list grows only after the server has taken the row, so it holds no entry the server
    // refused. The new file is not made active.
    Files.append(TVectFile {id, Path, aScale, aXOffset, aYOffset});
    return id;
}

bool TVectPodl::EditFile(int Id, int aXOffset, int aYOffset, double aScale)
{
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int id = Id;
    Conn().Call(QStringLiteral("VectorFiles"), {TArg::Ref(id), 3});
    ds.Open();
    // An empty answer means that the server has no such file, and nothing is written then. The
    // null path leaves the stored path as it is.
    const bool written = !ds.IsEmpty() && WriteRow(ds, nullptr, aScale, aXOffset, aYOffset);
    ds.Close();
    if (!written)
        return false;
    for (TVectFile& f : Files)
        if (f.Id == Id) {
            f.Scale = aScale;
            f.XOffSet = aXOffset;
            f.YOffSet = aYOffset;
            break;
        }
    Scale = aScale;
    XOffset = aXOffset;
    YOffset = aYOffset;
    InvalidateUnderlayLists();
    return true;
}

bool TVectPodl::DeleteFile(int Id)
{
    int id = Id;
    Conn().Call(QStringLiteral("VectorFiles"), {TArg::Ref(id), 4});
    for (qsizetype i = 0; i < Files.size(); ++i)
        if (Files[i].Id == Id) {
            Files.removeAt(i);
            break;
        }
    return true;
}

// Returns the position in Files, not the id. When the id is not found it returns -1 and leaves the
// three outputs untouched, so test the result first.
int TVectPodl::GetFileParams(int Id, double& aScale, int& aXOffset, int& aYOffset) const
{
    for (qsizetype i = 0; i < Files.size(); ++i)
        if (Files[i].Id == Id) {
            aScale = Files[i].Scale;
            aXOffset = Files[i].XOffSet;
            aYOffset = Files[i].YOffSet;
            return int(i);
        }
    return -1;
}

// The list is emptied first, so without a drawing the caller gets an empty list and not its old
// contents.
void TVectPodl::GetLayers(QList<TLayers>& List) const
{
    List.clear();
    if (!Image)
        return;
    for (const TCadLayer& l : Image->Layers)
        List.append(TLayers {l.Name, l.Color, l.Frozen, l.IsPlotting, l.Visible});
}

// The origin is the drawing's left and top edge in its own units, the point that ToScheme places
// at the offset. Both are 0 without a drawing.
void TVectPodl::GetOrigin(long double& X, long double& Y) const
{
    X = Y = 0;
    if (!Image)
        return;
    X = Image->Extents().Left;
    Y = Image->Extents().Top;
}

bool TVectPodl::BeginEdit(const TVectPanel& Form, int HorzRange, int VertRange)
{
    if (ActiveFileId == -1)
        return false;
    EditMode = true;
    if (Form.VectXTrackBar) {
        // With signals on, setting the range or value would call the change handler, which writes
        // the bar's value back into the offset. An offset outside the range would then be cut just
        // by opening the panel.
        const QSignalBlocker block(Form.VectXTrackBar);
        // The range is symmetrical and stops one short of the full size: 1000 gives -999 to 999.
        Form.VectXTrackBar->setRange(1 - HorzRange, HorzRange - 1);
        Form.VectXTrackBar->setValue(XOffset);
    }
    if (Form.VectXTrackEdit)
        Form.VectXTrackEdit->setText(QString::number(XOffset));
    if (Form.VectYTrackBar) {
        const QSignalBlocker block(Form.VectYTrackBar);
        Form.VectYTrackBar->setRange(1 - VertRange, VertRange - 1);
        Form.VectYTrackBar->setValue(YOffset);
    }
    if (Form.VectYTrackEdit)
        Form.VectYTrackEdit->setText(QString::number(YOffset));
    if (Form.VectSTrackEdit)
        Form.VectSTrackEdit->setText(QLocale().toString(Scale, 'g', 15));
    if (Form.VectPanel)
        Form.VectPanel->show();
    return true;
}

void TVectPodl::EndEdit(const TVectPanel& Form)
{
    if (Form.VectPanel)
        Form.VectPanel->hide();
    EditMode = false;
}

QRect TVectPodl::DestRect(int ViewScale, int HorzPos, int VertPos) const
{
    if (!Image)
        return {};
    // ViewScale is a percentage, while Scale is pixels per drawing unit at 100 percent. At view 50
    // and scale 2, k is 1, so a drawing 200 units wide spans 200 pixels; an offset of 100 starts
    // it at 50 less the scroll position.
    const double k = ViewScale * Scale / 100.0;
    const TCadExtents& e = Image->Extents();
    const int L = RoundHalfEven(XOffset * ViewScale / 100.0) - HorzPos;
    const int R = L + RoundHalfEven((e.Right - e.Left) * k);
    const int T = RoundHalfEven(YOffset * ViewScale / 100.0) - VertPos;
    // Drawing Y grows upwards and screen Y downwards, so the height is top minus bottom.
    const int B = T + RoundHalfEven((e.Top - e.Bottom) * k);
    // The extents' right and bottom edges land on the pixels R and B: a frame drawn on the
    // extents has its lines there, so the rectangle holds them (QRect's corners are inclusive).
    return QRect(QPoint(L, T), QPoint(R, B));
}

void TVectPodl::Paint(int ViewScale, QPainter& Canvas, const QRect& ClipRect, int HorzPos, int VertPos) const
{
    if (!Visible || ActiveFileId == -1 || !Image)
        return;
    const double k = ViewScale * Scale / 100.0;
    // Written as a negated test so that NaN is turned away along with zero and negative values.
    // The divisions below need a positive, finite k.
    if (!(k > 0) || !std::isfinite(k))
        return;
    const QRect whole = DestRect(ViewScale, HorzPos, VertPos);
    // Only the part inside the clip rectangle is drawn, and src is the same part in drawing units.
    const QRect D = ClipRect & whole;
    if (D.isEmpty())
        return;
    const TCadExtents& E = Image->Extents();
    TCadExtents src;
    // Pixels cut off at the left are turned back into drawing units: with k = 2, a clip that
    // starts 20 pixels inside the drawing moves the source edge by 10. The top edge moves down by
    // subtraction, as drawing Y points up.
    src.Left = E.Left + (D.left() - whole.left()) / k;
    src.Right = src.Left + (D.width()) / k;
    src.Top = E.Top - (D.top() - whole.top()) / k;
    src.Bottom = src.Top - (D.height()) / k;
    const QBrush brush = Canvas.brush();
    // The drawing is shown on the scheme's work place colour, which its colours are seen against.
    Image->Draw(Canvas, src, QRectF(D), ColorToQColor(SchemColor(QStringLiteral("WorkPlace"))));
    Canvas.setBrush(brush);
}

// With a left edge of 10, scale 2 and X offset 100, a drawing X of 15 becomes 110. Y is measured
// down from the top edge, so with top 50 and offset 0 a Y of 40 becomes 20.
QPointF TVectPodl::ToScheme(double X, double Y) const
{
    const TCadExtents e = Image ? Image->Extents() : TCadExtents {};
    return QPointF(XOffset + (X - e.Left) * Scale, YOffset + (e.Top - Y) * Scale);
}

// Undoes ToScheme step by step: offset off, divided by the scale, edge added back. The scale must
// not be 0.
QPointF TVectPodl::FromScheme(double x, double y) const
{
    const TCadExtents e = Image ? Image->Extents() : TCadExtents {};
    return QPointF((x - XOffset) / Scale + e.Left, e.Top - (y - YOffset) / Scale);
}

// ---------------------------------------------------------------------------------------
// The vector panel

namespace {

// The offset comes in by reference, so one function serves both axes. A move of the bar with no
// active file changes nothing.
void BarChange(QSlider* bar, QLineEdit* edit, int& offset)
{
    if (VectPodl.ActiveFileId == -1 || !bar)
        return;
    offset = bar->value();
    if (edit)
        edit->setText(QString::number(offset));
    RepaintSchem();
}

} // namespace

void VectXTrackBarChange(const TVectPanel& Form)
{
    BarChange(Form.VectXTrackBar, Form.VectXTrackEdit, VectPodl.XOffset);
}

void VectYTrackBarChange(const TVectPanel& Form)
{
    BarChange(Form.VectYTrackBar, Form.VectYTrackEdit, VectPodl.YOffset);
}

void VectTrackEditExit(const TVectPanel& Form, int Tag)
{
    // Tag 2 is the scale field, 0 the X offset, and any other value the Y offset.
    if (Tag == 2) {
        if (!Form.VectSTrackEdit)
            return;
        bool ok = false;
        double v = QLocale().toDouble(Form.VectSTrackEdit->text().trimmed(), &ok);
        // The user's number format is tried first, then the plain one with a point, so where the
        // comma is the decimal sign both "1,5" and "1.5" give 1.5.
        if (!ok)
            v = Form.VectSTrackEdit->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return;
        // Zero and negative input end up at the lower bound, and the field then shows the value
        // really used.
        v = std::clamp(v, kMinScale, kMaxScale);
        Form.VectSTrackEdit->setText(QLocale().toString(v, 'g', 15));
        VectPodl.Scale = v;
        InvalidateUnderlayLists();
        RepaintSchem();
        return;
    }
    QSlider* bar = Tag == 0 ? Form.VectXTrackBar : Form.VectYTrackBar;
    QLineEdit* edit = Tag == 0 ? Form.VectXTrackEdit : Form.VectYTrackEdit;
    if (!bar || !edit)
        return;
    bool ok = false;
    const qlonglong typed = edit->text().trimmed().toLongLong(&ok);
    // Offsets are whole numbers. Input such as "12.5" or an empty field is dropped, and the field
    // shows the bar's value again.
    if (!ok) {
        edit->setText(QString::number(bar->value()));
        return;
    }
    const int v = int(std::clamp<qlonglong>(typed, bar->minimum(), bar->maximum()));
    edit->setText(QString::number(v));
    // A slider sends no change signal for the value it already has, so the offset is then set
    // here. This matters when the stored offset lies outside the range: with 1500 stored and a bar
    // that ends at 999, typing 1500 gives 999, which the bar already shows, and only this branch
    // moves the drawing.
    if (bar->value() != v) {
        bar->setValue(v); // the bar's change handler moves the drawing
    } else {
        (Tag == 0 ? VectPodl.XOffset : VectPodl.YOffset) = v;
        RepaintSchem();
    }
    InvalidateUnderlayLists();
}
