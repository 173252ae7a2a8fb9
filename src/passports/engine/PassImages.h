#pragma once

// The page "Изображения" of every passport: the pictures and drawing files attached to the
// object, each with a 70 x 70 preview, its title and date, and the dialogs that add one from a
// file, edit its title and notes, and show it fit to the window or at its own size. Images are
// stored by the server at once, whatever the passport's OK or Cancel.
//
// Access ("Dat_Images"): 0 hides the page's frame, 1 lets the images be opened only, 2 all.

#include "platform/drawing/DrawingDecoder.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QTreeWidget;

// The largest image file stored (bytes).
constexpr qint64 kMaxImageFileSize = 200000;
// The side of the previews in lists (pixels).
constexpr int kImagePreviewSide = 70;

// The position of the type (".jpg") in the shared list of drawing and image extensions, by
// exact comparison (an upper-case ".JPG" is not listed); -1 when it is not there.
int ImageTypePosition(const QString& fileType);
// A file's size in bytes; -1 when it cannot be found.
qint64 GetFileSize(const QString& path);
// The 70 x 70 preview of a new image's bytes in BMP layout: the drawing picture for a drawing
// type, the picture stretched over the square for a JPEG or a bitmap; empty when the picture
// does not decode.
QByteArray MakeImagePreview(const QByteArray& bytes, int position);

// A picture drawn at its proportions, centred, as large as the widget allows; or, fixed, at the
// widget's whole size (which the viewer sets to the picture's own).
class TPictureBox : public QWidget
{
public:
    explicit TPictureBox(QWidget* parent = nullptr);
    void SetPicture(std::unique_ptr<TDecodedPicture> picture);
    const TDecodedPicture* Picture() const { return fPicture.get(); }
    void SetProportional(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::unique_ptr<TDecodedPicture> fPicture;
    bool fProportional = true;
};

struct TPassImageRec
{
    int Id = 0;
    QString Caption;
    int ImgIndex = -1; // the preview in the frame's list, -1 when none
    QDateTime WhenLoaded;
};

class TPassImagesFrame : public QWidget
{
public:
    explicit TPassImagesFrame(QWidget* parent = nullptr);

    // Binds the frame to the object (reloading when it is another one) at the access level.
    void InitImagesFrame(int aId, int Acc);
    void FillImages();

    void AddImgBtnClick();
    void EditImageBtnClick();
    void DelImageBtnClick();
    void OpenImageBtnClick();

    int ObjectId() const { return fId; }
    const QList<TPassImageRec>& Records() const { return fRecs; }
    const QList<QImage>& ImagesList() const { return fPreviews; }
    QTreeWidget* Tree() const { return fTree; }

private:
    const TPassImageRec* Focused() const;

    int fId = 0;
    int fAcc = 0;
    QList<TPassImageRec> fRecs;
    QList<QImage> fPreviews;
    QTreeWidget* fTree = nullptr;
    QToolButton* fAddBtn = nullptr;
    QToolButton* fEditBtn = nullptr;
    QToolButton* fDelBtn = nullptr;
    QToolButton* fOpenBtn = nullptr;
};

class TNewPassImageForm : public QDialog
{
public:
    explicit TNewPassImageForm(QWidget* parent = nullptr);

    bool isNew = true;
    int id2d = 0;
    int fId = 0;

    void FormShow();
    void OpenFileBtnClick();
    void OkBtnClick();
    void CancelBtnClick();

    // The chosen file and its lower-case extension.
    const QString& ImgFilePath() const { return fPath; }
    const QString& ImgFileExt() const { return fExt; }
    const TPictureBox* ImageBox() const { return fImageBox; }

    // The first showing, then the modal run through the dialogs' one place; the modal result.
    int Run();
    void accept() override { OkBtnClick(); }
    void reject() override { CancelBtnClick(); }

private:
    // Fills and writes the new record that op 1 made; false (reported) when anything fails.
    bool StoreNew();

    QString fPath;
    QString fExt;
    QWidget* fCapPanel = nullptr;
    QLineEdit* fFilePathEdit = nullptr;
    TPictureBox* fImageBox = nullptr;
    QLineEdit* fCaptionEdit = nullptr;
    QLineEdit* fDateEdit = nullptr;
    QPlainTextEdit* fDopInfoMemo = nullptr;
};

class TViewImageForm : public QDialog
{
public:
    explicit TViewImageForm(QWidget* parent = nullptr);

    int Id = 0;

    void FormShow();
    void LoadImage();
    void FitPageBtnClick();
    void ShowFullImageBtnClick();

    const TPictureBox* ViewImage() const { return fView; }
    // The first showing, then the modal run through the dialogs' one place; the modal result.
    int Run();

private:
    QString vFileExt;
    int aWidth = 0;
    int aHeight = 0;
    QScrollArea* fScroll = nullptr;
    TPictureBox* fView = nullptr;
};
