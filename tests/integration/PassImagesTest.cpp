// The images page of the passports against the stand-in server: images added from files through
// the image dialog as the user adds them (the size limit, the type by its lower-case extension,
// the previews of pictures and drawings), viewed fit and at their own size, retitled and deleted,
// and what the access rule "Dat_Images" leaves to the user.

#include "PassportFixture.h"
#include "UserActions.h"

#include "BmpFiles.h"
#include "DxfText.h"

#include "passports/engine/PassImages.h"
#include "passports/engine/PassportCalls.h"
#include "platform/remote/RemoteError.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString kTooLarge = QStringLiteral("Данный файл превышает допустимый размер 200КБ!");
const QString kNotSupported = QStringLiteral("Данный формат не поддерживается!");
const QString kNoFile = QStringLiteral("Не выбран файл с изображением!");

QByteArray Jpeg()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(20, 0, 20, 20, Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    return bytes;
}

// A diagonal line of 1000 x 500 drawing units.
QByteArray Dxf()
{
    return LineDxf(0, 0, 1000, 500);
}

// An SVG picture of exactly `size` bytes (padded with blanks).
QByteArray SvgOfSize(qsizetype size)
{
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                            "<line x1='0' y1='10' x2='20' y2='0' stroke='black'/>";
    const QByteArray tail = "</svg>";
    return head + QByteArray(size - head.size() - tail.size(), ' ') + tail;
}

int DarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 100;
    return n;
}

} // namespace

class PassImagesTest : public TPassportServerTest
{
protected:
    void SetUp() override
    {
        TPassportServerTest::SetUp();
        Use(QStringLiteral("TUselDatForm"));
        SetRule(QStringLiteral("Dat_Images"), 2);
        fObj = Object();
        ASSERT_TRUE(fDir.isValid());
    }
    void TearDown() override
    {
        OnDialog = {};
        TPassportServerTest::TearDown();
    }

    QString File(const QString& name, const QByteArray& bytes) { return TestBmp::WriteFile(fDir, name, bytes); }

    // The passport opened by the information click with its images page current; `act` runs on
    // the page's frame while the passport is shown.
    void OnImages(const std::function<void(TPassImagesFrame&)>& act)
    {
        OnForm = [&](TPassportForm& f) {
            auto* tabs = f.findChild<QTabWidget*>();
            ASSERT_TRUE(tabs);
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i) == QStringLiteral("Изображения"))
                    tabs->setCurrentIndex(i);
            ASSERT_TRUE(f.ImagesFrame());
            fPassport = &f;
            act(*f.ImagesFrame());
            fPassport = nullptr;
        };
        Open(fObj);
        OnForm = {};
    }

    // The image dialog's steps as the user takes them: "Файл" with the file chosen, the title
    // typed, `more` (a look at the dialog), "Готово".
    void AddFile(TPassImagesFrame& frame, const QString& path, const QString& caption,
        const std::function<void(TNewPassImageForm&)>& more = {})
    {
        Answers << TDialogAnswer::File(path);
        OnDialog = [&](QDialog& d) {
            auto* form = dynamic_cast<TNewPassImageForm*>(&d);
            if (!form)
                return false;
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Файл"))));
            if (!caption.isNull())
                EXPECT_TRUE(ui_test::TypeInto(ui_test::FindWidget(form, QStringLiteral("Название")), caption));
            if (more)
                more(*form);
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово"))));
            return true;
        };
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&frame, QStringLiteral("AddImgBtn"))));
        OnDialog = {};
    }

    // The row of the list with the title, made current as a click makes it.
    static bool Select(TPassImagesFrame& frame, const QString& caption)
    {
        QTreeWidget* tree = frame.Tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == caption) {
                const QRect r = tree->visualItemRect(tree->topLevelItem(i));
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
                return tree->currentItem() == tree->topLevelItem(i);
            }
        return false;
    }

    QStringList Stored() const
    {
        return fServer.SqlRows(
            QStringLiteral("SELECT Caption, FileType, length(Img) FROM images WHERE Id2d = %1 ORDER BY Id")
                .arg(fObj->Id()));
    }

    TSchemObject* fObj = nullptr;
    TPassportForm* fPassport = nullptr;
    QTemporaryDir fDir;
};

// The limit is 200 000 bytes, not 200 KiB; only the listed types are taken, by their extension
// in lower case; a file is needed at all.
TEST_F(PassImagesTest, FilesAreTakenUpToTheLimitAndByTheirType)
{
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        QString Message;
        QString Stored; // the row stored; empty: none
    } cases[] = {
        {"exact.svg", SvgOfSize(200000), {}, QStringLiteral("exact.svg|.svg|200000")},
        {"over.svg", SvgOfSize(200001), kTooLarge, {}},
        {"PHOTO.JPG", Jpeg(), {}, QStringLiteral("PHOTO.JPG|.jpg|%1").arg(Jpeg().size())},
        {"notes.txt", "just text", kNotSupported, {}},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.Name);
        ASSERT_TRUE(fServer.Sql(QStringLiteral("DELETE FROM images")));
        Boxes.clear();
        OnImages([&](TPassImagesFrame& frame) {
            AddFile(frame, File(name, c.Bytes), name, [&](TNewPassImageForm& form) {
                // The unlisted file is forgotten: "Готово" then asks for a file.
                EXPECT_EQ(form.ImgFilePath().isEmpty(), !c.Message.isEmpty()) << c.Name;
            });
            EXPECT_EQ(frame.Records().size(), c.Stored.isEmpty() ? 0 : 1) << c.Name;
        });
        EXPECT_EQ(Stored().join(QLatin1Char(';')), c.Stored) << c.Name;
        if (!c.Message.isEmpty()) {
            EXPECT_TRUE(Boxes.contains(c.Message)) << c.Name << " " << S(Boxes.join(QLatin1Char('|')));
            EXPECT_TRUE(Boxes.contains(kNoFile)) << c.Name;
        }
    }
}

// A picture's preview is the picture stretched over the square; a drawing's is the drawing
// picture, while the dialog and the viewer show the drawing itself.
TEST_F(PassImagesTest, PreviewsAndViewerShowPicturesAndDrawings)
{
    const QString jpeg = File(QStringLiteral("фото.jpg"), Jpeg());
    const QString dxf = File(QStringLiteral("план.dxf"), Dxf());
    OnImages([&](TPassImagesFrame& frame) {
        // The day the drawing is loaded on, also when the test runs over midnight.
        const QDate before = QDate::currentDate();
        AddFile(frame, jpeg, QStringLiteral("Фасад"));
        AddFile(frame, dxf, QStringLiteral("План"), [&](TNewPassImageForm& form) {
            form.layout()->activate();
            const QImage shown = ui_test::Picture(const_cast<TPictureBox*>(form.ImageBox()));
            EXPECT_GT(DarkPixels(shown), 100);
            ui_test::SaveArtefact(ui_test::Picture(&form), QStringLiteral("passport-image-dialog.png"));
        });
        ASSERT_EQ(frame.Records().size(), 2);
        const QImage& photo = frame.ImagesList().at(frame.Records()[0].ImgIndex);
        EXPECT_EQ(photo.size(), QSize(70, 70));
        EXPECT_GT(qRed(photo.pixel(10, 60)), 200);
        EXPECT_GT(qBlue(photo.pixel(60, 10)), 200);
        const QImage& plan = frame.ImagesList().at(frame.Records()[1].ImgIndex);
        EXPECT_EQ(ui_test::DifferingPixels(plan.convertToFormat(QImage::Format_RGB32),
                      DrawingPlaceholder(QSize(70, 70)).convertToFormat(QImage::Format_RGB32)),
            0);
        const QDate loaded = frame.Records()[1].WhenLoaded.toLocalTime().date();
        EXPECT_TRUE(loaded >= before && loaded <= QDate::currentDate()) << loaded.toString(Qt::ISODate).toStdString();
        ui_test::SaveArtefact(ui_test::Picture(fPassport), QStringLiteral("passport-images-page.png"));

        // The drawing in the viewer: fit to the window, then at its own size.
        ASSERT_TRUE(Select(frame, QStringLiteral("План")));
        bool viewed = false;
        OnDialog = [&](QDialog& d) {
            auto* view = dynamic_cast<TViewImageForm*>(&d);
            if (!view)
                return false;
            viewed = true;
            EXPECT_EQ(view->windowTitle(), QStringLiteral("Просмотр изображения - План"));
            auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("ViewScrollBox"));
            view->layout()->activate();
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(view, QStringLiteral("FitPageBtn"))));
            EXPECT_EQ(view->ViewImage()->size(), scroll->viewport()->size());
            EXPECT_GT(DarkPixels(ui_test::Picture(const_cast<TPictureBox*>(view->ViewImage()))), 100);
            ui_test::SaveArtefact(ui_test::Picture(view), QStringLiteral("passport-image-viewer.png"));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(view, QStringLiteral("ShowFullImageBtn"))));
            EXPECT_EQ(view->ViewImage()->size(), QSize(1000, 500));
            return true;
        };
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&frame, QStringLiteral("OpenImageBtn"))));
        OnDialog = {};
        EXPECT_TRUE(viewed);
    });
}

// Editing changes the title and notes only; deleting asks first and removes the image.
TEST_F(PassImagesTest, ImagesAreRetitledAndDeleted)
{
    const QString jpeg = File(QStringLiteral("a.jpg"), Jpeg());
    OnImages([&](TPassImagesFrame& frame) {
        AddFile(frame, jpeg, QStringLiteral("Старое"));
        ASSERT_TRUE(Select(frame, QStringLiteral("Старое")));
        OnDialog = [&](QDialog& d) {
            auto* form = dynamic_cast<TNewPassImageForm*>(&d);
            if (!form)
                return false;
            // The file stays: its panel is hidden, the picture shown.
            EXPECT_FALSE(ui_test::FindButton(form, QStringLiteral("Файл"))->isVisible());
            EXPECT_TRUE(form->ImageBox()->Picture());
            EXPECT_TRUE(
                ui_test::TypeInto(ui_test::FindWidget(form, QStringLiteral("Название")), QStringLiteral("Новое")));
            EXPECT_TRUE(ui_test::Click(ui_test::FindButton(form, QStringLiteral("Готово"))));
            return true;
        };
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&frame, QStringLiteral("EditImageBtn"))));
        OnDialog = {};
        ASSERT_TRUE(Select(frame, QStringLiteral("Новое")));
        Answers << TDialogAnswer::No();
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&frame, QStringLiteral("DelImageBtn"))));
        EXPECT_EQ(frame.Records().size(), 1);
        Answers << TDialogAnswer::Yes();
        ASSERT_TRUE(Select(frame, QStringLiteral("Новое")));
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&frame, QStringLiteral("DelImageBtn"))));
        EXPECT_EQ(frame.Records().size(), 0);
    });
    EXPECT_TRUE(Boxes.contains(QStringLiteral("Удаление текущего изображения! Продолжить?")));
    EXPECT_TRUE(Stored().isEmpty());
}

// A write the server refuses (the file grew past the limit after it was chosen) is reported,
// and the record made for the image goes again: the dialog does not answer "stored".
TEST_F(PassImagesTest, RefusedWriteLeavesNoRecord)
{
    const QString path = File(QStringLiteral("grows.svg"), SvgOfSize(200000));
    OnImages([&](TPassImagesFrame& frame) {
        AddFile(frame, path, QStringLiteral("Растущий"), [&](TNewPassImageForm&) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(" ");
        });
        EXPECT_TRUE(frame.Records().isEmpty());
    });
    EXPECT_TRUE(std::any_of(Boxes.begin(), Boxes.end(), [](const QString& b) {
        return b.startsWith(QStringLiteral("Сервер не принял изображение"));
    })) << S(Boxes.join(QLatin1Char('|')));
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT COUNT(*) FROM images")), QStringList {QStringLiteral("0")});
}

// At level 1 the images are opened but neither added, edited nor deleted (nor may the server be
// asked to); at level 0 the page shows nothing.
TEST_F(PassImagesTest, AccessLevelsOfTheImages)
{
    const QString jpeg = File(QStringLiteral("a.jpg"), Jpeg());
    OnImages([&](TPassImagesFrame& frame) { AddFile(frame, jpeg, QStringLiteral("Снимок")); });
    SetRule(QStringLiteral("Dat_Images"), 1);
    OnImages([&](TPassImagesFrame& frame) {
        for (const char* name : {"AddImgBtn", "EditImageBtn", "DelImageBtn"})
            EXPECT_FALSE(ui_test::FindButton(&frame, QString::fromLatin1(name))->isVisible()) << name;
        ASSERT_TRUE(Select(frame, QStringLiteral("Снимок")));
        bool viewed = false;
        OnDialog = [&](QDialog& d) {
            auto* view = dynamic_cast<TViewImageForm*>(&d);
            if (!view)
                return false;
            viewed = view->ViewImage()->Picture() && view->ViewImage()->Picture()->Size() == QSize(40, 20);
            return true;
        };
        EXPECT_TRUE(ui_test::Click(ui_test::FindButton(&frame, QStringLiteral("OpenImageBtn"))));
        OnDialog = {};
        EXPECT_TRUE(viewed);
    });
    int id = fServer.SqlRows(QStringLiteral("SELECT Id FROM images")).value(0).toInt();
    EXPECT_THROW(PassportCalls::DeleteImage(id), ERemoteError);
    EXPECT_THROW(PassportCalls::NewImage(), ERemoteError);
    SetRule(QStringLiteral("Dat_Images"), 0);
    OnImages([&](TPassImagesFrame& frame) {
        EXPECT_FALSE(frame.isVisible());
        EXPECT_TRUE(frame.Records().isEmpty());
    });
    EXPECT_EQ(Stored().size(), 1);
}
