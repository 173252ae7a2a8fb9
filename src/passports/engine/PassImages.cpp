/*
 * Shows the images attached to one object as a list with previews, and lets the user add, edit,
 * delete and view them. The frame reads the list and opens a modal dialog for each action; a
 * dialog that ends with mrYes makes it read the list again. List, dialogs and undo share one data
 * set, cdsDop, so each request closes it first. Adding creates an empty record on the server,
 * fills it and applies it, and removes it again if a later step fails. Pictures are decoded by
 * file type, given as a position in VectorFileExts.
 */
#include "passports/engine/PassImages.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcImages, "vd.passports.images")

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTooLarge = QStringLiteral("Данный файл превышает допустимый размер 200КБ!");
const QString kNotSupported = QStringLiteral("Данный формат не поддерживается!");
const QString kNoFile = QStringLiteral("Не выбран файл с изображением!");
const QString kPreviewFailed =
    QStringLiteral("Не удалось построить миниатюру изображения: файл повреждён или его формат не читается.");
const QString kFileUnreadable = QStringLiteral("Не удалось прочитать файл с изображением!");
const QString kRefused = QStringLiteral("Сервер не принял изображение: %1");
const QString kPicFilter = QStringLiteral("All (*.bmp;*.jpg;*.jpeg;*.dxf;*.dwg)|*.bmp;*.jpg;*.jpeg;*.dxf;*.dwg|Bitmaps "
                                          "(*.bmp)|*.bmp|Jpeg (*.jpg;*.jpeg)|*.jpg;*.jpeg|AutoCad "
                                          "(*.dxf;*.dwg)|*.dxf;*.dwg");

// The same set serves GoToKontur and each dialog here, so opening it for one purpose ends the
// other. Code that needs its row later, such as the edit dialog, relies on nothing else using it
// meanwhile.
TClientDataSet& Dop()
{
    return *RequireDataModule()->cdsDop;
}

// A missing date gives an empty text; a valid one is turned into local time first, so the day
// shown may differ from the stored one around midnight.
QString DateText(const QDateTime& when)
{
    return when.isValid() ? when.toLocalTime().toString(kDateFormat) : QString();
}

// The picture of stored bytes, or none (logged) when they do not decode.
std::unique_ptr<TDecodedPicture> DecodeLogged(const QByteArray& bytes, const QString& fileType, const QString& what)
{
    // An unknown type ends here without a log line; only bytes that fail to decode are logged.
    // Either way the caller gets null, which the picture box draws as empty.
    const int position = ImageTypePosition(fileType);
    if (position < 0)
        return nullptr;
    QString error;
    auto picture = TDecodedPicture::Decode(bytes, position, &error);
    if (!picture)
        qCWarning(lcImages).noquote() << what << fileType << error;
    return picture;
}

// Gives the first error alone. Take it right after the failed ApplyUpdates, before the set is used
// for something else.
QString ApplyErrorText()
{
    const auto& errors = Dop().LastApplyErrors();
    return errors.isEmpty() ? QString() : errors.first().Message;
}

QToolButton* FrameButton(const QString& name, const QString& hint, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    return b;
}

} // namespace

int ImageTypePosition(const QString& fileType)
{
    // The comparison is exact and includes the dot: ".bmp" can match, "bmp" cannot. The position
    // found is also what the decoder and DrawingKindAt expect, so it must not be computed in
    // another way.
    const auto it = std::find(VectorFileExts.begin(), VectorFileExts.end(), fileType);
    return it == VectorFileExts.end() ? -1 : int(it - VectorFileExts.begin());
}

qint64 GetFileSize(const QString& path)
{
    // A missing path or a folder gives -1, which keeps it apart from an empty file of size 0.
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile() ? fi.size() : -1;
}

// Returns the bytes of a square BMP, or nothing when no preview can be made, which StoreNew takes
// as a reason to refuse the file.
QByteArray MakeImagePreview(const QByteArray& bytes, int position)
{
    const QSize side(kImagePreviewSide, kImagePreviewSide);
    QImage preview;
    // Drawing kinds get a placeholder without a look at their bytes, so a damaged drawing still
    // receives a preview; other files have to decode.
    if (IsDrawingKind(DrawingKindAt(position))) {
        preview = DrawingPlaceholder(side);
    } else if (const auto picture = TDecodedPicture::Decode(bytes, position)) {
        preview = picture->Stretched(side);
    }
    if (preview.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // RGB888 drops transparency and gives a plain 24-bit picture. The format must stay BMP, since
    // FillImages decodes each stored preview as ".bmp".
    if (!preview.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP"))
        return {};
    return out;
}

// ------------------------------------------------------------------ picture box

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(16, 16);
    setAutoFillBackground(false);
}

// The box takes ownership of the picture and frees the one before it; null empties the box.
void TPictureBox::SetPicture(std::unique_ptr<TDecodedPicture> picture)
{
    fPicture = std::move(picture);
    update();
}

void TPictureBox::SetProportional(bool on)
{
    fProportional = on;
    update();
}

void TPictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Automatic background filling is off, so the area is cleared here. This also removes the old
    // picture when there is none to draw, and the margins beside a fitted one.
    p.fillRect(rect(), palette().window());
    if (!fPicture)
        return;
    const QRectF area(rect());
    // Proportional drawing fits the picture inside the box; otherwise it is stretched over the
    // whole area, which keeps its shape only if the box has the picture's own size.
    fPicture->Draw(p, fProportional ? fPicture->FitRect(area) : area);
}

// ------------------------------------------------------------------ the frame

TPassImagesFrame::TPassImagesFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PassImagesFrame1"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    fTree = new QTreeWidget(this);
    fTree->setObjectName(QStringLiteral("ImagesVST"));
    fTree->setColumnCount(3);
    fTree->setHeaderLabels({QStringLiteral("Изображение"), QStringLiteral("Название"), QStringLiteral("Дата")});
    fTree->setRootIsDecorated(false);
    fTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTree->setAllColumnsShowFocus(true);
    fTree->setUniformRowHeights(true);
    fTree->setIconSize(QSize(kImagePreviewSide, kImagePreviewSide));
    fTree->setStyleSheet(QStringLiteral("QTreeWidget::item { height: 90px; color: black; }"));
    fTree->header()->resizeSection(0, kImagePreviewSide + 24);
    fTree->header()->resizeSection(1, 260);
    fTree->header()->setStretchLastSection(true);
    v->addWidget(fTree, 1);
    auto* buttons = new QHBoxLayout;
    fAddBtn = FrameButton(
        QStringLiteral("AddImgBtn"), QStringLiteral("Добавить изображение"), QStyle::SP_FileDialogNewFolder, this);
    fEditBtn = FrameButton(QStringLiteral("EditImageBtn"), QStringLiteral("Редактировать изображение"),
        QStyle::SP_FileDialogDetailedView, this);
    fDelBtn =
        FrameButton(QStringLiteral("DelImageBtn"), QStringLiteral("Удалить изображение"), QStyle::SP_TrashIcon, this);
    fOpenBtn = FrameButton(QStringLiteral("OpenImageBtn"), QStringLiteral("Открыть текущий файл для просмотра"),
        QStyle::SP_DialogOpenButton, this);
    for (QToolButton* b : {fAddBtn, fEditBtn, fDelBtn, fOpenBtn})
        buttons->addWidget(b);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(fAddBtn, &QToolButton::clicked, this, [this] { AddImgBtnClick(); });
    connect(fEditBtn, &QToolButton::clicked, this, [this] { EditImageBtnClick(); });
    connect(fDelBtn, &QToolButton::clicked, this, [this] { DelImageBtnClick(); });
    connect(fOpenBtn, &QToolButton::clicked, this, [this] { OpenImageBtnClick(); });
    connect(fTree, &QTreeWidget::itemDoubleClicked, this, [this] { OpenImageBtnClick(); });
}

// Access 0 hides the frame, 1 lets the user look and open, and 2 or more adds the buttons for
// adding, editing and deleting. The buttons follow the access at each call, while the list is read
// only when the object changes.
void TPassImagesFrame::InitImagesFrame(int aId, int Acc)
{
    fAcc = Acc;
    setVisible(Acc > 0);
    for (QToolButton* b : {fAddBtn, fEditBtn, fDelBtn})
        b->setVisible(Acc >= 2);
    // A hidden frame reads nothing: the user may not see the images.
    if (Acc > 0 && aId != fId) {
        // Set before the list is read, as FillImages asks for the images of fId. While access is 0
        // the id is not taken over, so a later call with access still loads the list.
        fId = aId;
        FillImages();
    }
}

void TPassImagesFrame::FillImages()
{
    TWaitScope wait;
    fTree->setUpdatesEnabled(false);
    // Turns repainting on again on any way out; without it an exception from the server would
    // leave the tree frozen.
    struct TRepaint
    {
        QWidget* W;
        ~TRepaint() { W->setUpdatesEnabled(true); }
    } repaint {fTree};
    // The tree, the records and the previews are emptied together because they refer to each other
    // by index.
    fTree->clear();
    fRecs.clear();
    fPreviews.clear();
    TClientDataSet& dop = Dop();
    dop.Close();
    PassportCalls::ImageList(fId);
    dop.Open();
    QList<QTreeWidgetItem*> items;
    items.reserve(dop.RecordCount());
    // The field positions are looked up once and reused for each row of the loop.
    const int idField = dop.FieldByName(QStringLiteral("Id"))->Index();
    const int capField = dop.FieldByName(QStringLiteral("Caption"))->Index();
    const int whenField = dop.FieldByName(QStringLiteral("WhenLoaded"))->Index();
    const int previewField = dop.FieldByName(QStringLiteral("PreviewImg"))->Index();
    // Records are counted from 1, so the last one is RecordCount itself.
    for (int r = 1; r <= dop.RecordCount(); ++r) {
        TPassImageRec rec;
        rec.Id = dop.RecordValue(r, idField).toInt();
        rec.Caption = dop.RecordValue(r, capField).toString();
        rec.WhenLoaded = dop.RecordValue(r, whenField).toDateTime();
        const QByteArray preview = dop.RecordValue(r, previewField).toByteArray();
        if (!preview.isEmpty()) {
            if (const auto picture = DecodeLogged(preview, QStringLiteral(".bmp"), QStringLiteral("preview"))) {
                const QSize side(kImagePreviewSide, kImagePreviewSide);
                // A preview of exactly the square size, as MakeImagePreview produces, fills the
                // cell; one of another size is fitted, so its proportions are kept.
                fPreviews << (picture->Size() == side ? picture->Stretched(side) : picture->Fitted(side));
                // This is the position in fPreviews, not the row number: if the second of three
                // images has no usable preview, the third gets index 1. A row without a preview
                // keeps the record's default and gets no icon.
                rec.ImgIndex = int(fPreviews.size()) - 1;
            }
        }
        auto* item = new QTreeWidgetItem;
        if (rec.ImgIndex >= 0)
            item->setIcon(0, QIcon(QPixmap::fromImage(fPreviews[rec.ImgIndex])));
        item->setText(1, rec.Caption);
        item->setText(2, DateText(rec.WhenLoaded));
        item->setToolTip(1, rec.Caption);
        item->setToolTip(2, item->text(2));
        item->setSizeHint(0, QSize(kImagePreviewSide + 8, 90));
        items << item;
        // The item and its record are appended in step, so row n of the tree is fRecs[n]. Focused
        // depends on this, and sorting the tree alone would break it.
        fRecs << rec;
    }
    dop.Close();
    fTree->addTopLevelItems(items);
}

// The pointer leads into fRecs and is good only until the next FillImages, which clears that list.
// Null means that no row is current.
const TPassImageRec* TPassImagesFrame::Focused() const
{
    const QTreeWidgetItem* item = fTree->currentItem();
    const int row = item ? fTree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
    return row >= 0 && row < fRecs.size() ? &fRecs[row] : nullptr;
}

void TPassImagesFrame::AddImgBtnClick()
{
    TNewPassImageForm form(this);
    form.isNew = true;
    form.id2d = fId;
    if (form.Run() == mrYes)
        FillImages();
}

// The id is copied into the dialog before it runs, so the record pointer is not needed once the
// list has been read again.
void TPassImagesFrame::EditImageBtnClick()
{
    const TPassImageRec* rec = Focused();
    if (!rec)
        return;
    TNewPassImageForm form(this);
    form.isNew = false;
    form.id2d = fId;
    form.fId = rec->Id;
    if (form.Run() == mrYes)
        FillImages();
}

void TPassImagesFrame::DelImageBtnClick()
{
    const TPassImageRec* rec = Focused();
    // The row is checked first, so the question appears only when there is something to delete.
    if (!rec || !Request(QStringLiteral("Удаление текущего изображения! Продолжить?")))
        return;
    PassportCalls::DeleteImage(rec->Id);
    FillImages();
}

void TPassImagesFrame::OpenImageBtnClick()
{
    const TPassImageRec* rec = Focused();
    if (!rec)
        return;
    TViewImageForm form(this);
    form.setWindowTitle(form.windowTitle() + QStringLiteral(" - ") + rec->Caption);
    form.Id = rec->Id;
    form.Run();
}

// ------------------------------------------------------------------ the image dialog

TNewPassImageForm::TNewPassImageForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPassImageForm"));
    setWindowTitle(QStringLiteral("Изображение"));
    resize(520, 560);
    auto* v = new QVBoxLayout(this);
    // The file button and the path share one panel so that FormShow can hide both at once when an
    // existing image is edited.
    fCapPanel = new QWidget(this);
    fCapPanel->setObjectName(QStringLiteral("CapPanel"));
    auto* cap = new QHBoxLayout(fCapPanel);
    cap->setContentsMargins(0, 0, 0, 0);
    auto* open = new QToolButton(fCapPanel);
    open->setObjectName(QStringLiteral("OpenFileBtn"));
    open->setText(QStringLiteral("Файл"));
    open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fFilePathEdit = new QLineEdit(fCapPanel);
    fFilePathEdit->setObjectName(QStringLiteral("FilePathEdit"));
    fFilePathEdit->setReadOnly(true);
    cap->addWidget(open);
    cap->addWidget(fFilePathEdit, 1);
    v->addWidget(fCapPanel);
    fImageBox = new TPictureBox(this);
    fImageBox->setObjectName(QStringLiteral("ImageBox"));
    fImageBox->setMinimumSize(300, 240);
    v->addWidget(fImageBox, 1);
    auto* form = new QFormLayout;
    fCaptionEdit = new QLineEdit(this);
    fCaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    fDateEdit = new QLineEdit(this);
    fDateEdit->setObjectName(QStringLiteral("DateEdit"));
    fDateEdit->setReadOnly(true);
    fDopInfoMemo = new QPlainTextEdit(this);
    fDopInfoMemo->setObjectName(QStringLiteral("DopInfoMemo"));
    fDopInfoMemo->setMaximumHeight(90);
    form->addRow(QStringLiteral("Название"), fCaptionEdit);
    form->addRow(QStringLiteral("Дата создания"), fDateEdit);
    form->addRow(QStringLiteral("Дополнительная информация"), fDopInfoMemo);
    v->addLayout(form);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    auto* ok = BottomButton(QStringLiteral("OkBtn"), QStringLiteral("Готово"),
        QStringLiteral("Запомнить изменения и закрыть форму"), QStyle::SP_DialogApplyButton);
    auto* cancel =
        BottomButton(QStringLiteral("CancelBtn"), QStringLiteral("Отмена"), QString(), QStyle::SP_DialogCancelButton);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    v->addLayout(bottom);
    connect(open, &QToolButton::clicked, this, [this] { OpenFileBtnClick(); });
    connect(ok, &QToolButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QToolButton::clicked, this, [this] { CancelBtnClick(); });
}

// The caller sets isNew, id2d and, for an existing image, fId before this call, because FormShow
// loads by them. The result is mrYes after a successful save and mrNo after the cancel button.
int TNewPassImageForm::Run()
{
    FormShow();
    return ExecModal(*this, windowTitle());
}

void TNewPassImageForm::FormShow()
{
    if (isNew) {
        fPath.clear();
        fExt.clear();
        // For display only: StoreNew does not send this date.
        fDateEdit->setText(QDate::currentDate().toString(kDateFormat));
        return;
    }
    // An image's file is not replaced: only its title and notes are edited.
    fCapPanel->hide();
    TClientDataSet& dop = Dop();
    // For an existing image the set stays open after loading, because OkBtnClick edits this very
    // row and CancelBtnClick closes it.
    dop.Close();
    PassportCalls::ImageRecord(fId);
    dop.Open();
    if (dop.IsEmpty())
        return;
    fCaptionEdit->setText(dop.FieldByName(QStringLiteral("Caption"))->AsString());
    fDateEdit->setText(DateText(dop.FieldByName(QStringLiteral("WhenLoaded"))->AsDateTime()));
    fDopInfoMemo->setPlainText(dop.FieldByName(QStringLiteral("DopInfo"))->AsString());
    // Lowered because ImageTypePosition compares exactly: a stored ".BMP" would otherwise not be
    // found.
    fExt = dop.FieldByName(QStringLiteral("FileType"))->AsString().toLower();
    if (!fExt.isEmpty())
        fImageBox->SetPicture(
            DecodeLogged(dop.FieldByName(QStringLiteral("Img"))->AsBytes(), fExt, QStringLiteral("image")));
}

void TNewPassImageForm::OpenFileBtnClick()
{
    const QString path = GetOpenFileName(this, QStringLiteral("Изображение"), QString(), kPicFilter);
    if (path.isEmpty())
        return;
    // Checked before anything is changed, so a cancelled choice or a file over the limit leaves
    // the earlier file and its picture in place.
    if (GetFileSize(path) > kMaxImageFileSize) {
        ShowMessageBox(kTooLarge, this);
        return;
    }
    fImageBox->SetPicture(nullptr);
    fPath = path;
    // Only the last suffix counts, lowered and with its dot: "Plan.v2.JPG" gives ".jpg". A name
    // without a suffix gives an empty type, which the next check rejects.
    fExt = QFileInfo(path).suffix().isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(path).suffix().toLower();
    if (ImageTypePosition(fExt) < 0) {
        ShowMessageBox(kNotSupported, this);
        // The file dialog's filter does not stop a typed name, so the type is checked again.
        // Clearing the path makes OkBtnClick refuse to save until another file is chosen.
        fPath.clear();
    } else {
        QFile f(fPath);
        // The read is bounded, so a file that grows after the size check cannot fill the memory. A
        // file that does not decode keeps its path and just shows no picture; StoreNew decides
        // about it later.
        if (f.open(QIODevice::ReadOnly))
            fImageBox->SetPicture(DecodeLogged(f.read(kMaxImageFileSize + 1), fExt, fPath));
    }
    fFilePathEdit->setText(fPath);
}

// The server first makes an empty record and returns its id, and the image is then written into
// that row. False leaves the dialog open with what the user typed.
bool TNewPassImageForm::StoreNew()
{
    TClientDataSet& dop = Dop();
    dop.Close();
    PassportCalls::NewImage();
    dop.Open();
    if (dop.IsEmpty())
        return false;
    fId = dop.FieldByName(QStringLiteral("Id"))->AsInteger();
    // Whatever fails from here on, the record made for the image goes again.
    bool stored = false;
    // Holds a reference to stored, not a copy, so it sees the value at the moment of leaving. The
    // flag is declared first and therefore outlives this object.
    struct TUndo
    {
        int Id;
        const bool& Stored;
        ~TUndo()
        {
            if (!Stored && Id > 0) {
                try {
                    // Closing first drops the unsent edits, so the set is free before the record
                    // is deleted.
                    Dop().Close();
                    PassportCalls::DeleteImage(Id);
                } catch (const std::exception& e) {
                    // The exception ends here: one leaving a destructor while another is under way
                    // would end the program. The record then remains on the server and the log
                    // names its id.
                    qCWarning(lcImages) << "the new image record" << Id << "stays:" << e.what();
                }
            }
        }
    } undo {fId, stored};
    QFile file(fPath);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(kFileUnreadable, this);
        return false;
    }
    // A file that grew since it was chosen is sent as it is now: the server holds the limit.
    const QByteArray bytes = file.read(kMaxImageFileSize + 1);
    // OpenFileBtnClick keeps a path only for a supported type and OkBtnClick refuses an empty
    // path, so the position is not negative here.
    const QByteArray preview = MakeImagePreview(bytes, ImageTypePosition(fExt));
    if (preview.isEmpty()) {
        ShowMessageBox(kPreviewFailed, this);
        return false;
    }
    dop.Edit();
    dop.FieldByName(QStringLiteral("Id2d"))->SetAsInteger(id2d);
    dop.FieldByName(QStringLiteral("Caption"))->SetAsString(fCaptionEdit->text());
    dop.FieldByName(QStringLiteral("DopInfo"))->SetAsString(fDopInfoMemo->toPlainText());
    dop.FieldByName(QStringLiteral("FileType"))->SetAsString(fExt);
    dop.FieldByName(QStringLiteral("Img"))->SetAsBytes(bytes);
    dop.FieldByName(QStringLiteral("PreviewImg"))->SetAsBytes(preview);
    dop.Post();
    // A result above 0 counts refused rows. Returning then, with stored still false, also deletes
    // the new record.
    if (dop.ApplyUpdates(-1) > 0) {
        ShowMessageBox(kRefused.arg(ApplyErrorText()), this);
        return false;
    }
    dop.Close();
    // Set only once the server has accepted the row; from here on the undo object does nothing.
    stored = true;
    return true;
}

void TNewPassImageForm::OkBtnClick()
{
    if (isNew) {
        if (fPath.isEmpty()) {
            ShowMessageBox(kNoFile, this);
            return;
        }
        if (!StoreNew())
            return;
    } else {
        TClientDataSet& dop = Dop();
        // FormShow must have loaded a row; without one there is nothing to write and the dialog
        // stays open.
        if (!dop.Active() || dop.IsEmpty())
            return;
        // Only the title and the notes are changed; the picture, its type and its preview stay as
        // loaded.
        dop.Edit();
        dop.FieldByName(QStringLiteral("Caption"))->SetAsString(fCaptionEdit->text());
        dop.FieldByName(QStringLiteral("DopInfo"))->SetAsString(fDopInfoMemo->toPlainText());
        dop.Post();
        if (dop.ApplyUpdates(-1) > 0) {
            ShowMessageBox(kRefused.arg(ApplyErrorText()), this);
            // The dialog stays open with the set still active, so the user can correct the text
            // and press the button again.
            return;
        }
        dop.Close();
    }
    done(mrYes);
}

void TNewPassImageForm::CancelBtnClick()
{
    TClientDataSet& dop = Dop();
    // A new image needs no clean-up here, since its record is created only when the user confirms
    // and StoreNew removes it on failure.
    if (!isNew && dop.Active()) {
        if (dop.State() != TDataSetState::dsBrowse)
            dop.Cancel();
        // Cancel ends an edit still in progress, while this drops changes that were posted but
        // refused by the server. Both come before the set is closed.
        dop.CancelUpdates();
        dop.Close();
    }
    done(mrNo);
}

// ------------------------------------------------------------------ the viewer

TViewImageForm::TViewImageForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ViewImageForm"));
    setWindowTitle(QStringLiteral("Просмотр изображения"));
    resize(720, 560);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* fit = new QToolButton(this);
    fit->setObjectName(QStringLiteral("FitPageBtn"));
    fit->setToolTip(QStringLiteral("Подогнать изображение под размер текущей области"));
    fit->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    auto* full = new QToolButton(this);
    full->setObjectName(QStringLiteral("ShowFullImageBtn"));
    full->setToolTip(QStringLiteral("Показать изображение в исходных размерах"));
    full->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    bar->addWidget(fit);
    bar->addWidget(full);
    bar->addStretch();
    v->addLayout(bar);
    fScroll = new QScrollArea(this);
    fScroll->setObjectName(QStringLiteral("ViewScrollBox"));
    fScroll->setAlignment(Qt::AlignCenter);
    fView = new TPictureBox;
    fView->setObjectName(QStringLiteral("ViewImage"));
    // The scroll area takes ownership of the view here, which is why it was created without a
    // parent.
    fScroll->setWidget(fView);
    // At first the view fills the visible area and is resized with the window.
    fScroll->setWidgetResizable(true);
    v->addWidget(fScroll, 1);
    connect(fit, &QToolButton::clicked, this, [this] { FitPageBtnClick(); });
    connect(full, &QToolButton::clicked, this, [this] { ShowFullImageBtnClick(); });
}

// The caller must set Id before this call, as the image is loaded before the window appears.
int TViewImageForm::Run()
{
    FormShow();
    return ExecModal(*this, windowTitle());
}

void TViewImageForm::FormShow()
{
    LoadImage();
}

void TViewImageForm::LoadImage()
{
    TClientDataSet& dop = Dop();
    dop.Close();
    PassportCalls::ImageRecord(Id);
    dop.Open();
    if (!dop.IsEmpty()) {
        vFileExt = dop.FieldByName(QStringLiteral("FileType"))->AsString();
        if (!vFileExt.isEmpty())
            fView->SetPicture(
                DecodeLogged(dop.FieldByName(QStringLiteral("Img"))->AsBytes(), vFileExt, QStringLiteral("image")));
    }
    // The set can be closed at once: the view holds the decoded picture and needs the row no
    // longer.
    dop.Close();
    // Without a picture the size is invalid, -1 by -1, and ShowFullImageBtnClick then does
    // nothing.
    const QSize own = fView->Picture() ? fView->Picture()->Size() : QSize();
    aWidth = own.width();
    aHeight = own.height();
}

// Undoes the full-size mode: the scroll area again sizes the view to its visible part, and the
// picture is fitted into that without distortion.
void TViewImageForm::FitPageBtnClick()
{
    fView->SetProportional(true);
    fScroll->setWidgetResizable(true);
}

void TViewImageForm::ShowFullImageBtnClick()
{
    if (aWidth <= 0 || aHeight <= 0)
        return;
    // This has to come before the resize, because a resizable scroll area would set the view back
    // to its own size. A picture of 2000 by 1500 then gets a view of that size, and the window
    // scrolls over it.
    fScroll->setWidgetResizable(false);
    // The view now has exactly the picture's size, so drawing over the whole area shows it
    // unscaled.
    fView->SetProportional(false);
    fView->resize(aWidth, aHeight);
}
