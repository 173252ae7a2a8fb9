// The main window's contour box on the demo town, wired as the program wires it: after a
// change of contour the scheme window goes to the contour's source and the source becomes the
// active one, each as the user's settings ask.

#include "DemoClientFixture.h"

#include "scheme/arrays/SchemArrayRegistry.h"
#include "shell/Kontur.h"
#include "scheme/arrays/SchemLoadService.h"
#include "scheme/objects/SchemObject.h"
#include "scheme/view/KontursForm.h"
#include "scheme/view/SchemForm.h"
#include "shell/ParamSet.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Drives the real main window on the demo server. Contours are chosen by mouse through the window
// that the box opens, and the tests then compare the active source, the scroll position and the
// timer tag. The settings they change are global and are restored afterwards.
class KonturBoxTest : public TDemoClientTest
{
protected:
    void TearDown() override
    {
        ParamSet.KonturAutoPos = fSaved.KonturAutoPos;
        ParamSet.AutoActiveIstok = fSaved.AutoActiveIstok;
        TDemoClientTest::TearDown();
    }
    // Gives 0 when the active model has no contour with this caption, which is why the first test
    // checks for a positive id.
    int KonturId(const QString& caption)
    {
        return fServer
            .SqlRows(QStringLiteral("SELECT Id FROM konturs WHERE IdObject = %1 AND Caption = '%2'")
                         .arg(ActiveObjectId)
                         .arg(caption))
            .value(0)
            .toInt();
    }
    // Chooses the contour in the window the contour box opens.
    void ChooseKontur(TMainCForm& main, int id)
    {
        // The handler must be set before the click, because the modal window opens and closes
        // inside it. The id is captured by value, since the handler outlives this call.
        fClient.Boxes.OnModal = [id](QDialog& d) {
            auto* form = qobject_cast<TKontursForm*>(&d);
            ASSERT_NE(form, nullptr);
            form->KontTree->setCurrentItem(form->ItemOf(id));
            form->SelectBtn->click();
        };
        QTest::mouseClick(main.KonturEdit, Qt::LeftButton);
        ASSERT_EQ(ActiveKontur.Id, id);
    }
    // Scales the object's origin and subtracts the scroll position. With x 500, scale 2 and a
    // scroll position of 900 the point lies at 100, which is visible if the window is at least
    // that wide.
    static bool OnScreen(TSchemForm& schem, const TSchemObject& obj)
    {
        const double x = obj.Xo() * schem.dScale() - schem.HorzPos();
        const double y = obj.Yo() * schem.dScale() - schem.VertPos();
        const QSize size = schem.ClientSize();
        return x >= 0 && y >= 0 && x <= size.width() && y <= size.height();
    }

    // Copied when the fixture is constructed, before a test can change the settings.
    TParamSet fSaved = ParamSet;
};

TEST_F(KonturBoxTest, ANewContourShowsItsSourceAndMakesItActiveAsTheSettingsAsk)
{
    TMainCForm* main = StartClient();
    ASSERT_NE(main, nullptr);
    main->resize(1280, 800);
    main->show();
    ASSERT_TRUE(main->FormShow());
    ASSERT_EQ(main->MdiArea->subWindowList().size(), 1);
    auto* schem = qobject_cast<TSchemForm*>(main->MdiArea->subWindowList().first()->widget());
    ASSERT_NE(schem, nullptr);
    const int district1 = KonturId(QStringLiteral("Район 1"));
    const int district2 = KonturId(QStringLiteral("Район 2"));
    ASSERT_GT(district1, 0);
    ASSERT_GT(district2, 0);

    // Both off: the view and the active source stay as they were.
    ParamSet.KonturAutoPos = false;
    ParamSet.AutoActiveIstok = false;
    // Moves away from the second district first, so that choosing it below is a real change. The
    // reference values are taken only after this step.
    if (ActiveKontur.Id == district2)
        ChooseKontur(*main, district1);
    const int istokBefore = ActiveIstok.Id;
    const QPoint posBefore(schem->HorzPos(), schem->VertPos());
    ChooseKontur(*main, district2);
    EXPECT_EQ(ActiveIstok.Id, istokBefore);
    EXPECT_EQ(QPoint(schem->HorzPos(), schem->VertPos()), posBefore);

    // Both on: the boiler house of the contour chosen is shown and becomes the active source.
    ParamSet.KonturAutoPos = true;
    ParamSet.AutoActiveIstok = true;
    ChooseKontur(*main, district1);
    const int boiler1 =
        fServer
            .SqlRows(QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = %1 AND Cod = 'Котельная №1'")
                         .arg(ActiveObjectId))
            .value(0)
            .toInt();
    ASSERT_GT(boiler1, 0);
    EXPECT_EQ(ActiveIstok.Id, boiler1);
    EXPECT_EQ(ActiveIstok.aType, obKotel);
    const TSchemObject* obj = SchemArrayFind(obKotel, boiler1);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->IdKontur(), district1);
    EXPECT_TRUE(OnScreen(*schem, *obj)) << schem->HorzPos() << " " << schem->VertPos();

    ChooseKontur(*main, district2);
    // Looked up by the active source's own id, so the checks below show that this source is
    // loaded, belongs to the new contour and is not the first boiler house.
    const TSchemObject* obj2 = SchemArrayFind(obKotel, ActiveIstok.Id);
    ASSERT_NE(obj2, nullptr);
    EXPECT_NE(obj2->Id(), boiler1);
    EXPECT_EQ(obj2->IdKontur(), district2);
    EXPECT_TRUE(OnScreen(*schem, *obj2)) << schem->HorzPos() << " " << schem->VertPos();
}

// Loads through the program's loader and notes the main window's update timer tag meanwhile.
class TTagWatchingLoader : public ISchemLoadService
{
public:
    // Keeps references only, so the wrapped loader and the window must outlive this object.
    TTagWatchingLoader(ISchemLoadService& real, const TMainCForm& main) : fReal(real), fMain(main) {}
    void ClearAll() override
    {
        Tags.append(fMain.UpdateTimerTag);
        fReal.ClearAll();
    }
    void LoadSchemFromServer(int konturId) override
    {
        // Noted before the failure is thrown, so a failed load leaves its tag as well.
        Tags.append(fMain.UpdateTimerTag);
        if (Fail)
            throw std::runtime_error("load failed");
        fReal.LoadSchemFromServer(konturId);
    }
    QList<int> Tags;
    bool Fail = false;

private:
    ISchemLoadService& fReal;
    const TMainCForm& fMain;
};

TEST_F(KonturBoxTest, TheUpdateTimerRestsWhileADynamicLoadRuns)
{
    TMainCForm* main = StartClient();
    ASSERT_NE(main, nullptr);
    main->show();
    ASSERT_TRUE(main->FormShow());
    const int district1 = KonturId(QStringLiteral("Район 1"));
    const int district2 = KonturId(QStringLiteral("Район 2"));
    ParamSet.KonturAutoPos = false;
    ParamSet.AutoActiveIstok = false;
    struct TDynamic
    {
        // Switches dynamic loading on for this scope. The destructor switches it off even when an
        // assertion leaves the test early.
        TDynamic() { DynamicLoading = true, ResetLoadKonts(); }
        ~TDynamic() { DynamicLoading = false, ResetLoadKonts(); }
    } dynamic;
    // The program's loader is fetched before the watching one is registered; the other way round
    // it could forward to itself.
    TTagWatchingLoader loader(SchemLoadServiceInstance(), *main);
    TServiceRegistration<ISchemLoadService> reg(&loader);
    EXPECT_EQ(main->UpdateTimerTag, 1);
    ChooseKontur(*main, ActiveKontur.Id == district1 ? district2 : district1);
    EXPECT_FALSE(loader.Tags.isEmpty());
    // Compares with a list of zeros of the same length, so the timer must be off at each call. An
    // empty list would pass too, hence the check before it.
    EXPECT_EQ(loader.Tags, QList<int>(loader.Tags.size(), 0));
    EXPECT_EQ(main->UpdateTimerTag, 1);

    // A load that fails gives the tag back all the same.
    loader.Fail = true;
    loader.Tags.clear();
    // ChooseKontur does not fit here: it expects the contour to change and clicks through Qt's
    // event handling, which exceptions must not cross. The click method is therefore called
    // directly.
    fClient.Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TKontursForm*>(&d);
        ASSERT_NE(form, nullptr);
        form->KontTree->setCurrentItem(form->ItemOf(ActiveKontur.Id == district1 ? district2 : district1));
        form->SelectBtn->click();
    };
    EXPECT_ANY_THROW(main->KonturEditClick());
    EXPECT_EQ(loader.Tags, QList<int>(loader.Tags.size(), 0));
    EXPECT_FALSE(loader.Tags.isEmpty());
    EXPECT_EQ(main->UpdateTimerTag, 1);
}

} // namespace
