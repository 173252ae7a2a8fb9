/*
 * Describes the passport of a chamber as data for TPassportForm: its controls, access rules, event
 * hooks and write steps, with no form class of its own. The hooks get the form as an argument and
 * work on shared data sets through PassSet. Fittings are created and deleted on the server as soon
 * as the user acts, whereas a loaded or cleared drawing only changes UchInfo and waits for the
 * record to be written. ShowTkDatPassport copies the caller's values into the form, runs it and
 * copies the results back.
 */
#include "passports/elements/TkDatForm.h"

#include "passports/elements/ArmatTree.h"
#include "passports/elements/ElementPassports.h"
#include "passports/elements/ValveForms.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportChildren.h"
#include "passports/engine/PassportForm.h"
#include "platform/drawing/DrawingDecoder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/Frame.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>

namespace {

using S = TPassSet;

// Names of access rules, each shared by a block of controls. TPassportForm::Level looks up the
// user's level by a name of this kind.
const QString kCap = QStringLiteral("Dat_TK_Cap");
const QString kParams = QStringLiteral("Dat_TK_Params");
const QString kDatas = QStringLiteral("Dat_TK_Datas");
const QString kArmat = QStringLiteral("Dat_TK_Armat");
const QString kNoFitting = QStringLiteral("Не удалось найти данные по объекту Задвижка [Инфо]");

TControlDecl C(const QString& name, const QString& caption, TCtl kind, S set, const QString& field, const QString& rule)
{
    return ControlDecl(-1, name, caption, kind, set, field, rule);
}

TControlDecl List(const QString& name, const QString& caption, const QString& field, const QString& rule,
    std::function<void()> fill, const QString& capField = QStringLiteral("Cap"), S from = S::Dop)
{
    // The chosen value belongs to UchInfo whichever set supplies the list's rows; from names only
    // that source, Dop unless the caller says otherwise.
    TControlDecl c = C(name, caption, TCtl::Lookup, S::UchInfo, field, rule);
    c.Lookup = {std::move(fill), capField, from};
    c.WriteOnOk = true;
    return c;
}

// A directory's button: its window, then its list filled again with the item chosen before.
TControlDecl ListButton(
    const QString& name, const QString& hint, const QString& list, const QString& rule, const QString& window)
{
    TControlDecl c = C(name, QString(), TCtl::Button, S::Schema, {}, rule);
    c.Hint = hint;
    // Captured by value, because the declaration outlives the arguments it was built from.
    c.Changed = [list, window](TPassportForm& f) {
        QComboBox* cb = f.Combo(list);
        // The item's data is remembered, not its index, since the directory window may add or
        // remove entries. An item at index 2 may come back at index 3 and is found by its data; if
        // it was deleted, findData gives -1 and nothing stays selected.
        const QVariant chosen = cb->currentIndex() >= 0 ? cb->currentData() : QVariant();
        ShowDirectoryWindow(window, &f);
        f.FillLookupByName(list);
        cb->setCurrentIndex(chosen.isValid() ? cb->findData(chosen) : -1);
    };
    return c;
}

TControlDecl Number(const QString& name, const QString& caption, const QString& field, S set = S::UchInfo,
    const QString& rule = kParams)
{
    return C(name, caption, TCtl::Number, set, field, rule);
}

// The name edit refuses '_'.
class TNameKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Compares the text the key produces, not a key code, so the keyboard layout does not
        // matter. Returning true stops the event before the edit sees it.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->text() == QLatin1String("_")) {
            ShowMessageBox(
                QStringLiteral("Данный символ не допустим в использовании!"), qobject_cast<QWidget*>(watched));
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

// ------------------------------------------------------------------ drawing

const QString kSchemPage = QStringLiteral("Схема");
const QString kSchemRule = QStringLiteral("Dat_TK_Schem");
// The largest drawing file taken: the chamber's record travels to the server in one frame.
constexpr qsizetype kMaxDrawingBytes = kMaxFrameSize / 2;

// The chamber's drawing: stretched into its box keeping proportions, or at its own size
// inside the scroll box. A stored drawing that does not decode leaves in its place the reason
// it is not drawn.
class TSchemImage : public QWidget
{
public:
    // SchemImageOf finds the widget by this name. The class has no Q_OBJECT, so a search by type
    // sees just a QWidget, and no other widget of the form may bear the name.
    TSchemImage() { setObjectName(QStringLiteral("SchemImage")); }
    void SetPicture(std::unique_ptr<TDecodedPicture> p, const QString& why = QString())
    {
        // Takes ownership and drops the former picture. A null picture without a reason leaves the
        // box blank, which is how ClearBtnClick empties it.
        fPicture = std::move(p);
        // The condition groups as (fPicture || why.isEmpty()): a reason is kept only when there is
        // no picture to show.
        fWhy = fPicture || why.isEmpty() ? QString() : QStringLiteral("Схема не показана: %1.").arg(why);
        setToolTip(fWhy);
        Layout();
        update();
    }
    const QString& Why() const { return fWhy; }
    const TDecodedPicture* Picture() const { return fPicture.get(); }
    void SetStretch(bool on)
    {
        fStretch = on;
        Layout();
        update();
    }
    bool Stretch() const { return fStretch; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The background is painted first because a fitted picture need not cover the whole
        // widget.
        p.fillRect(rect(), Qt::white);
        if (!fPicture) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, fWhy);
            return;
        }
        const QRectF all(rect());
        // At its own size the picture starts at the top left corner, and Layout has already made
        // the widget that large, so the scroll box can reach all of it.
        fPicture->Draw(p, fStretch ? fPicture->FitRect(all) : QRectF(QPointF(0, 0), QSizeF(fPicture->Size())));
    }

private:
    void Layout()
    {
        // QScrollArea places its widget inside a viewport, so the area is the grandparent. Before
        // the widget is put there, nothing is found and the layout is left alone.
        auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
        if (!scroll)
            return;
        // While resizable, the area fits the widget to its viewport. This must be off before the
        // resize below, or a drawing of 2000 by 1000 would be squeezed back into the visible box
        // without scroll bars. With no picture it stays on, so the reason wraps within the visible
        // part.
        scroll->setWidgetResizable(fStretch || !fPicture);
        if (!fStretch && fPicture)
            resize(fPicture->Size());
    }

    std::unique_ptr<TDecodedPicture> fPicture;
    QString fWhy;
    bool fStretch = true;
};

TSchemImage* SchemImageOf(TPassportForm& f)
{
    return f.findChild<TSchemImage*>(QStringLiteral("SchemImage"));
}

// The position of the extension in the table of drawing extensions, compared exactly (".JPG"
// is not ".jpg"); -1 when it is not there.
int DrawingPosition(const QString& ext)
{
    // The index is handed to TDecodedPicture::Decode to tell the format, so it must be the
    // position in VectorFileExts itself.
    for (int i = 0; i < static_cast<int>(VectorFileExts.size()); ++i)
        if (VectorFileExts[i] == ext)
            return i;
    return -1;
}

void LoadPicture(TPassportForm& f)
{
    TClientDataSet& ds = PassSet(S::UchInfo);
    const QString ext = ds.FieldByName(QStringLiteral("PictureExt"))->AsString();
    const int position = DrawingPosition(ext);
    // A record with no extension, or one not in the table, leaves the box as it is, with no
    // message. The reason is shown only for a drawing that was tried and failed to decode.
    if (ext.isEmpty() || position < 0)
        return;
    QString error;
    std::unique_ptr<TDecodedPicture> p =
        TDecodedPicture::Decode(ds.FieldByName(QStringLiteral("Picture"))->AsBytes(), position, &error);
    if (!p)
        qWarning("Chamber %d: its drawing (%s) does not decode: %s", f.CurrObjId, qPrintable(ext), qPrintable(error));
    // Serves both outcomes: with a picture the error text is ignored, without one it becomes the
    // text in the box.
    SchemImageOf(f)->SetPicture(std::move(p), error);
}

void AddImageBtnClick(TPassportForm& f)
{
    // Extension, size, reading and decoding are all checked before the data set is touched, so a
    // refused file leaves both the record and the picture on screen as they were.
    QStringList patterns;
    for (const QString& e : VectorFileExts)
        patterns << QLatin1Char('*') + e;
    const QString file = GetOpenFileName(&f, QStringLiteral("Загрузить схему"), QString(),
        QStringLiteral("Схемы и изображения|%1|Все файлы|*").arg(patterns.join(QLatin1Char(';'))));
    if (file.isEmpty())
        return;
    const QString suffix = QFileInfo(file).suffix();
    // QFileInfo gives the suffix without its dot and only after the last one: "a.b.png" yields
    // "png", and the dot is put back to match the table.
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const int position = DrawingPosition(ext);
    // Needed despite the dialog's filter, which also offers all files.
    if (position < 0) {
        ShowMessageBox(QStringLiteral("Данный формат не поддерживается!"), &f);
        return;
    }
    QFile in(file);
    // Checked before reading, so an oversized file is not pulled into memory.
    if (in.size() > kMaxDrawingBytes) {
        ShowMessageBox(QStringLiteral("Файл схемы слишком велик: %1 МБ (не более %2 МБ).")
                           .arg(in.size() / (1024 * 1024))
                           .arg(kMaxDrawingBytes / (1024 * 1024)),
            &f);
        return;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("Не удалось загрузить схему камеры."), &f);
        return;
    }
    const QByteArray bytes = in.readAll();
    // A drawing that does not decode is not stored.
    std::unique_ptr<TDecodedPicture> p = TDecodedPicture::Decode(bytes, position);
    if (!p) {
        ShowMessageBox(QStringLiteral("Не удалось загрузить схему камеры."), &f);
        return;
    }
    TClientDataSet& ds = PassSet(S::UchInfo);
    // Fields can be set only in an editing state. A set already being edited or inserted into is
    // left as it is.
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    // The extension and the bytes must change together, because LoadPicture chooses the decoder by
    // the extension.
    ds.FieldByName(QStringLiteral("PictureExt"))->SetAsString(ext);
    ds.FieldByName(QStringLiteral("Picture"))->SetAsBytes(bytes);
    SchemImageOf(f)->SetPicture(std::move(p));
}

void ClearBtnClick(TPassportForm& f)
{
    TClientDataSet& ds = PassSet(S::UchInfo);
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
    // Both fields are emptied: without an extension LoadPicture does not try to decode when the
    // passport is opened next.
    ds.FieldByName(QStringLiteral("Picture"))->Clear();
    ds.FieldByName(QStringLiteral("PictureExt"))->SetAsString(QString());
    // This also removes the message left by a drawing that could not be decoded.
    SchemImageOf(f)->SetPicture(nullptr);
}

TArmatNode NodeOf(TClientDataSet& ds, bool record)
{
    // Reads the row the data set stands on. With record false the row is a pipe section: only
    // IdUch and the direction are filled and Id keeps its default, and the button handlers take Id
    // 0 for a section.
    TArmatNode n;
    n.IdUch = ds.FieldByName(QStringLiteral("IdUch"))->AsInteger();
    // The direction joins the captions of both ends, so "A" and "B" give "A | B".
    n.Napr = StartNodeCaption(ds) + QStringLiteral(" | ") + EndNodeCaption(ds);
    if (!record)
        return n;
    n.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
    n.Caption = ds.FieldByName(QStringLiteral("Cap"))->AsString();
    n.Pod = ds.FieldByName(QStringLiteral("Pod"))->AsBoolean();
    n.Obr = ds.FieldByName(QStringLiteral("Obr"))->AsBoolean();
    n.DiamP = ds.FieldByName(QStringLiteral("DiamP"))->AsInteger();
    n.DiamO = ds.FieldByName(QStringLiteral("DiamO"))->AsInteger();
    n.MarkaP = ds.FieldByName(QStringLiteral("CapMarkaP"))->AsString();
    n.MarkaO = ds.FieldByName(QStringLiteral("CapMarkaO"))->AsString();
    n.StepP = ds.FieldByName(QStringLiteral("StepP"))->AsFloat();
    n.StepO = ds.FieldByName(QStringLiteral("StepO"))->AsFloat();
    return n;
}

// The fitting dialog over the record the server prepared (op 1 new, 2 existing); a new record
// whose dialog did not save it is deleted again.
void RunFitting(TPassportForm& f, int op, int arg)
{
    // The meaning of arg depends on op: for 1 it is the section that gets the new fitting, for 2
    // the id of the fitting to open.
    TClientDataSet& info = PassSet(S::PotrInfo);
    TClientDataSet& section = PassSet(S::Spisok);
    // Runs on every way out, including the early return and an exception. Spisok is closed before
    // FillArmat, which loads its own rows into the same set. The deletion at the end comes before
    // this guard, so an abandoned record is gone when the tree is filled again.
    const auto end = qScopeGuard([&] {
        info.Close();
        section.Close();
        FillArmat(f);
    });
    info.Close();
    section.Close();
    if (op == 1)
        PassportCalls::NewChamberFitting(f.CurrObjId, arg);
    else
        PassportCalls::ChamberFitting(f.CurrObjId, arg);
    info.Open();
    section.Open();
    if (info.IsEmpty()) {
        ShowMessageBox(kNoFitting, &f);
        return;
    }
    // Taken from the opened record, since for a new fitting arg holds the section and the id is
    // known only to the server.
    const int id = info.FieldByName(QStringLiteral("Id"))->AsInteger();
    // The key must be a registered passport, as the result is dereferenced directly.
    const TPassportDecl* decl = FindElementPassport(QStringLiteral("TTKZadDatForm"));
    TPassportForm dialog(*decl, QApplication::activeWindow());
    dialog.CurrObjId = id;
    const int result = dialog.RunModal();
    // The server creates the record before the dialog opens, so any result but mrYes has to remove
    // it. An existing fitting is kept when its dialog is cancelled.
    if (op == 1 && result != mrYes)
        PassportCalls::DeleteChamberFitting(f.CurrObjId, id);
}

void NewBtnClick(TPassportForm& f)
{
    const TArmatNode* n = ArmatTreeOf(f)->Focused();
    // A new fitting needs a section to belong to, so the button acts only on a section node and
    // does nothing on a fitting or with no focus.
    if (n && n->Id == 0)
        RunFitting(f, 1, n->IdUch);
}

void EditBtnClick(TPassportForm& f)
{
    const TArmatNode* n = ArmatTreeOf(f)->Focused();
    // The reverse of NewBtnClick: only a node with a real id can be opened.
    if (n && n->Id > 0)
        RunFitting(f, 2, n->Id);
}

void DelBtnClick(TPassportForm& f)
{
    const TArmatNode* n = ArmatTreeOf(f)->Focused();
    if (!n || n->Id <= 0)
        return;
    // Copied while the focused node is at hand, so nothing after the question depends on n.
    const int id = n->Id;
    if (!Request(QStringLiteral("Продолжить удаление запорной арматуры?")))
        return;
    PassportCalls::DeleteChamberFitting(f.CurrObjId, id);
    FillArmat(f);
}

TControlDecl TreeButton(const QString& name, const QString& caption, void (*click)(TPassportForm&))
{
    TControlDecl c = C(name, caption, TCtl::Button, S::Schema, {}, kArmat);
    c.Changed = click;
    // Must stay the same text as the tree's Group in MakeDecl, so that the buttons and the tree
    // share one group.
    c.Group = QStringLiteral("Запорная арматура");
    return c;
}

TPassportDecl MakeDecl()
{
    // The result is shared by all forms of this kind, so nothing here may keep the state of one
    // form; the lambdas work only on the form passed to them.
    TPassportDecl d;
    d.Key = QStringLiteral("TTkDatForm");
    d.Caption = QStringLiteral("ТК / Узел");
    TControlDecl name =
        C(QStringLiteral("NameEdit"), QStringLiteral("Код"), TCtl::Text, S::Schema, QStringLiteral("Cod"), kCap);
    name.IsName = true;
    name.WriteOnOk = true;
    name.DoubleClicked = [](TPassportForm& f) { ShowMessageBox(GetKonturPath(f.IdKontur), &f); };
    TControlDecl muid =
        C(QStringLiteral("MuidEdit"), QStringLiteral("MUID"), TCtl::Text, S::Schema, QStringLiteral("Muid"), kCap);
    muid.Hidden = true;
    TControlDecl dren = C(QStringLiteral("DrenCBox"), QStringLiteral("Дренаж"), TCtl::Items, S::UchInfo,
        QStringLiteral("Drenazh"), kParams);
    dren.Items = {QStringLiteral("не известно"), QStringLiteral("отсутствует"), QStringLiteral("работает"),
        QStringLiteral("не работает")};
    dren.WriteOnOk = true;
    // Bound to no field: FillArmat fills the tree. It has no access rule either, while the buttons
    // that change fittings carry kArmat.
    TControlDecl tree = C(QStringLiteral("ArmatVST"), QString(), TCtl::Custom, S::Schema, {}, {});
    tree.Make = [] { return new TArmatTree; };
    tree.Group = QStringLiteral("Запорная арматура");
    // A ListButton finds its list by the name given as its third argument, so renaming a lookup
    // means changing its button too, as with "StreetsCBox" and "StreetBtn".
    d.Controls = {name,
        List(QStringLiteral("StreetsCBox"), QStringLiteral("Улица"), QStringLiteral("Street"), kCap,
            [] { PassportCalls::StreetList(); }),
        ListButton(QStringLiteral("StreetBtn"), QStringLiteral("Редактирование списка улиц"),
            QStringLiteral("StreetsCBox"), kCap, QStringLiteral("TAddressesForm")),
        List(
            QStringLiteral("TypeCBox"), QStringLiteral("Тип"), QStringLiteral("IdType"), kCap,
            [] { PassportCalls::ChamberTypes(); }, QStringLiteral("Caption")),
        muid, Number(QStringLiteral("GeoEdit"), QStringLiteral("Геодезия"), QStringLiteral("Geo"), S::Schema),
        Number(QStringLiteral("DlinaEdit"), QStringLiteral("Длина, м"), QStringLiteral("Dlina")),
        Number(QStringLiteral("ShirinaEdit"), QStringLiteral("Ширина, м"), QStringLiteral("Shirina")),
        Number(QStringLiteral("VisotaEdit"), QStringLiteral("Высота, м"), QStringLiteral("Visota")),
        Number(QStringLiteral("TolStenEdit"), QStringLiteral("Толщина стенок, м"), QStringLiteral("TolSten")),
        List(QStringLiteral("MatCBox"), QStringLiteral("Материал"), QStringLiteral("Material"), kParams,
            [] { PassportCalls::Materials(); }),
        ListButton(QStringLiteral("MaterialsBtn"), QStringLiteral("Редактирование списка материалов"),
            QStringLiteral("MatCBox"), kParams, QStringLiteral("TMatForm")),
        C(QStringLiteral("ZagazEdit"), QStringLiteral("Загазованность"), TCtl::Text, S::UchInfo,
            QStringLiteral("Zagaz"), kParams),
        C(QStringLiteral("ZalitieEdit"), QStringLiteral("Залитие водами"), TCtl::Text, S::UchInfo,
            QStringLiteral("Zalitie"), kParams),
        dren, Number(QStringLiteral("KolLukovEdit"), QStringLiteral("Количество люков"), QStringLiteral("KolLukov")),
        Number(QStringLiteral("NadzemEdit"), QStringLiteral("Высота над уровнем земли, м"), QStringLiteral("Nadzem")),
        tree, TreeButton(QStringLiteral("NewBtn"), QStringLiteral("Добавить"), NewBtnClick),
        TreeButton(QStringLiteral("EditBtn"), QStringLiteral("Редактировать"), EditBtnClick),
        TreeButton(QStringLiteral("DelBtn"), QStringLiteral("Удалить"), DelBtnClick),
        List(
            QStringLiteral("OtvetCBox"), QStringLiteral("Ответственный"), QStringLiteral("Otvet"), kDatas,
            [] { PassportCalls::ResponsiblePersons(); }, QStringLiteral("FIO"), S::Spisok),
        ListButton(QStringLiteral("OtvetsBtn"), QStringLiteral("Редактирование списка"), QStringLiteral("OtvetCBox"),
            kDatas, QStringLiteral("TOtvetForm")),
        List(QStringLiteral("PrinCBox"), QStringLiteral("Принадлежность"), QStringLiteral("Prin"), kDatas,
            [] { PassportCalls::Organizations(); }),
        ListButton(QStringLiteral("PrinsBtn"), QStringLiteral("Редактирование списка"), QStringLiteral("PrinCBox"),
            kDatas, QStringLiteral("TPrinForm")),
        Number(QStringLiteral("GodEdit"), QStringLiteral("Год постройки"), QStringLiteral("God"), S::UchInfo, kDatas),
        C(QStringLiteral("DataRemEdit"), QStringLiteral("Дата посл. ремонта"), TCtl::Date, S::UchInfo,
            QStringLiteral("DataRem"), kDatas),
        C(QStringLiteral("DopInfoMemo"), QStringLiteral("Дополнительная информация"), TCtl::Memo, S::UchInfo,
            QStringLiteral("DopInfo"), QStringLiteral("Dat_TK_DopInfo"))};
    TControlDecl image = C(QStringLiteral("SchemScroll"), QString(), TCtl::Custom, S::Schema, {}, {});
    image.Page = kSchemPage;
    image.Make = [] {
        auto* scroll = new QScrollArea;
        // setWidget puts the image under the area's viewport, the nesting that TSchemImage::Layout
        // relies on. The resizable setting below agrees with the image's initial stretch mode.
        scroll->setWidget(new TSchemImage);
        scroll->setWidgetResizable(true);
        scroll->setMinimumSize(360, 300);
        return scroll;
    };
    TControlDecl add =
        C(QStringLiteral("AddImageBtn"), QStringLiteral("Загрузить..."), TCtl::Button, S::Schema, {}, kSchemRule);
    add.Hint = QStringLiteral("Загрузить схему");
    add.Page = kSchemPage;
    add.Changed = AddImageBtnClick;
    TControlDecl clear =
        C(QStringLiteral("ClearBtn"), QStringLiteral("Очистить"), TCtl::Button, S::Schema, {}, kSchemRule);
    clear.Hint = QStringLiteral("Очистить схему");
    clear.Page = kSchemPage;
    clear.Changed = ClearBtnClick;
    // Has neither a field nor an access rule, since it changes only how the drawing is viewed.
    TControlDecl all =
        C(QStringLiteral("ShowAllCBox"), QStringLiteral("Показать всю схему"), TCtl::Check, S::Schema, {}, {});
    all.Page = kSchemPage;
    all.Changed = [](TPassportForm& f) {
        SchemImageOf(f)->SetStretch(f.CheckBox(QStringLiteral("ShowAllCBox"))->isChecked());
    };
    d.Controls << add << clear << all << image;
    d.PrintCaption = QStringLiteral("Паспорт - Тепловая камера");
    // The same two sets that the write steps below send.
    d.EditAtShow = {S::UchInfo, S::Schema};
    d.Duplicate = QStringLiteral("Объект с таким наименованием уже существует!");
    // The name is counted in the chamber's own contour.
    d.ContourByRef = true;
    d.Shown = [](TPassportForm& f) {
        if (QLineEdit* n = f.NameEdit()) {
            // The filter is a child of the edit and is destroyed with it.
            n->installEventFilter(new TNameKeys(n));
            if (n->isEnabled())
                n->setFocus();
        }
        // Uses CurrObjId, which therefore has to be set before the form is run.
        FillArmat(f);
        f.CheckBox(QStringLiteral("ShowAllCBox"))->setChecked(true);
        // At level 0 the whole drawing page is hidden, not just its buttons.
        if (TPassportForm::Level(kSchemRule) == 0)
            f.SetPageShown(kSchemPage, false);
        LoadPicture(f);
    };
    d.BeforeWrite = [](TPassportForm& f) {
        QLineEdit* n = f.NameEdit();
        // Checked before any field is changed, so refusing an empty name leaves the data sets as
        // they were.
        if (n->text().isEmpty()) {
            ShowMessageBox(QStringLiteral("Введите наименование объекта!"), &f);
            n->setFocus();
            return false;
        }
        // No street chosen: none.
        if (f.Combo(QStringLiteral("StreetsCBox"))->currentIndex() < 0) {
            TClientDataSet& ds = PassSet(S::UchInfo);
            if (ds.State() == TDataSetState::dsBrowse)
                ds.Edit();
            // Replaces whatever street the record held before; -1 stands for none.
            ds.FieldByName(QStringLiteral("Street"))->SetAsInteger(-1);
        }
        return true;
    };
    // The name goes first, so a refusal there happens before the main record is sent and only
    // Schema has to return to editing. If the second step is refused, Schema has already been
    // through its own step, so both sets go back to editing.
    TWriteStep cod;
    cod.Set = S::Schema;
    cod.Refused = QStringLiteral("Внимание! Не удалось изменить наименование ТК / Узла!");
    cod.BackToEdit = {S::Schema};
    TWriteStep record;
    record.Set = S::UchInfo;
    record.Refused = QStringLiteral("Внимание! Не удалось произвести запись данных ТК / Узла!");
    record.BackToEdit = {S::Schema, S::UchInfo};
    d.Steps = {cod, record};
    // Cancel drops nothing itself: the opener closes the data sets.
    d.CancelResult = mrCancel;
    return d;
}

} // namespace

const TPassportDecl& TkDatDecl()
{
    // Built on the first call, not at program start, because MakeDecl reads the string constants
    // above and they must be constructed by then. The reference stays valid for the rest of the
    // run.
    static const TPassportDecl d = MakeDecl();
    return d;
}

TArmatTree* ArmatTreeOf(TPassportForm& f)
{
    // Gives null when the form has no such control or it is of another type.
    return dynamic_cast<TArmatTree*>(f.Control(QStringLiteral("ArmatVST")));
}

void FillArmat(TPassportForm& f)
{
    TArmatTree* tree = ArmatTreeOf(f);
    TClientDataSet& records = PassSet(S::Spisok);
    TClientDataSet& sections = PassSet(S::Dop);
    TWaitScope wait;
    // Restores painting even if a server call throws; otherwise the tree would stay frozen. Both
    // sets are closed for their next users, among them the lookup lists.
    const auto end = qScopeGuard([&] {
        tree->setUpdatesEnabled(true);
        records.Close();
        sections.Close();
    });
    tree->setUpdatesEnabled(false);
    // Emptied before the server is asked, so a failed call leaves an empty tree and not outdated
    // rows.
    tree->Model().SetRows({});
    records.Close();
    sections.Close();
    // One call prepares both sets: the fittings in Spisok and the chamber's sections in Dop.
    PassportCalls::ChamberFittings(f.CurrObjId, ActiveNetwork.Id);
    QVector<TArmatNode> rows;
    records.Open();
    for (records.First(); !records.Eof(); records.Next())
        rows.push_back(NodeOf(records, true));
    sections.Open();
    // Sections get rows of their own, so one without fittings still has a node to add to. Two
    // fittings and three sections make five rows, and IdUch in each ties a fitting to its section.
    for (sections.First(); !sections.Eof(); sections.Next())
        rows.push_back(NodeOf(sections, false));
    tree->Model().SetRows(std::move(rows));
}

bool ShowTkDatPassport(TElemPassport& p)
{
    TPassportForm form(TkDatDecl(), QApplication::activeWindow());
    // Set before RunModal, because the Shown hook loads the fittings by CurrObjId and a double
    // click on the name uses IdKontur.
    form.CurrObjId = p.CurrObjId;
    form.IdKontur = p.IdKontur;
    form.NameEdit()->setText(p.NameEdit);
    if (!p.WindowCaption.isEmpty())
        form.setWindowTitle(p.WindowCaption);
    if (p.HideCancelBtn)
        form.HideCancelBtn();
    p.ModalResult = form.RunModal();
    // Copied back whatever the result was, so the caller has to look at ModalResult before using
    // the name or type.
    p.CapVis = form.CapVis;
    p.NameEdit = form.NameEdit()->text();
    QComboBox* type = form.Combo(QStringLiteral("TypeCBox"));
    // With no type selected the caller gets -1, since an empty selection has no data and toInt
    // would give 0.
    p.NewType = type->currentIndex() >= 0 ? type->currentData().toInt() : -1;
    // Says that the passport was shown, not that it was saved.
    return true;
}
