// The settings dialog against the stand-in server and a real settings file in a temporary
// folder: the save loop over the pages, the checks that name a page, the fonts and contour
// levels kept on the server, the temperatures of the active network type, the windows grid,
// the vector file dialog, and a settings file that a fresh start reads back as the record the
// dialog left.

#include "ExternalReaders.h"
#include "BmpFiles.h"
#include "ClientStart.h"
#include "DevServer.h"
#include "DialogRecorder.h"
#include "MemorySecretStore.h"
#include "UserActions.h"

#include "app/wiring/Wiring.h"
#include "platform/grid/XSGridPro.h"
#include "platform/ini/Cp1251.h"
#include "platform/ini/IniFile.h"
#include "schemdefs/SchemColors.h"
#include "scheme/objects/ObjFonts.h"
#include "scheme/objects/VectPodl.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/EditFileForm.h"
#include "scheme/view/EditVectFileForm.h"
#include "scheme/view/RastrFilesGrid.h"
#include "scheme/view/VectorUnderlay.h"
#include "scheme/view/ParamsForm.h"
#include "shell/UnderlaySettings.h"
#include "platform/core/ServiceRegistry.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The strings go to gtest as UTF-8, so a failed comparison prints readable Russian text, and the
// result can be compared directly with the narrow literals in the case tables.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The SQL texts of the tests repeat this id as a literal 17, in the kontur_views row of SetUp and
// in the WHERE clauses on users, user_params and user_bgnd. Changing the constant alone would
// leave those rows belonging to nobody.
constexpr int kUser = 17;
// Both users get this one role, so a SetAccess on it changes the right of "ivanov" and "sidorov"
// alike. What still sets the two apart is the read-only login of "sidorov".
constexpr int kRole = 3;

// A test runs in three steps: SetUp fills the server and resets the global state, the test adjusts
// rights, rows or globals, and Open logs in and shows the dialog. What the dialog takes at its
// opening has to be in place before Open, or the test must build a second dialog. The settings
// live in process-wide variables such as ParamSet, ObjFonts and KontViews, which is why both SetUp
// and TearDown put them back.
class ParamsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no test runs against a missing
        // folder or a server that did not start. TearDown still runs.
        ASSERT_TRUE(fDir.isValid());
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fServer.AddUser(QStringLiteral("ivanov"), kUser, kRole);
        // The last argument makes the login of this user a read-only one: Open gets the result 10
        // for it and turns ReadOnlyMode on.
        fServer.AddUser(QStringLiteral("sidorov"), 19, kRole, true);
        // The tests name these rows by their values: the temperature 150 and the ground's 4.5, the
        // insulation 4, the pipe material 7, and the level 40 of user 17 with its 12 point Arial.
        // A changed value here has to be followed in the expectations below.
        ASSERT_TRUE(fServer.Sql(
            QStringLiteral("INSERT INTO network_types (Id, Caption, IdBase, Sign) VALUES (1, 'Отопление', 0, 'Т');"
                           "INSERT INTO network_type_params (Id, PTemp, OTemp, TempVoz, TempHV, TempGrunt) "
                           "VALUES (1, 150, 70, -25, 5, 4.5);"
                           "INSERT INTO isolations (Id, Koef, K_325, Cap) VALUES (4, 0.05, 0.06, 'Минвата');"
                           "INSERT INTO pipe_materials (Id, Caption) VALUES (7, 'Сталь');"
                           "INSERT INTO kontur_views (Id, UserId, KontLevel, FontColor, FontSize, FontName) "
                           "VALUES (40, 17, 0, 255, 12, 'Arial');")));
        // The in-memory store is put in use before any page can save a password, and TearDown
        // takes it out again before the fixture's members are destroyed.
        fSecretsInUse.Use(&fSecrets);
        IniOnServer = true;
        // QTemporaryDir gives its path without a closing separator, so the slash is added here.
        // Settings files of the test then land in the temporary folder and go away with it.
        IniPath = fDir.path() + QLatin1Char('/');
        // The record starts from its defaults, which later checks count on: a first OK writes a
        // NavSize of 200 because that is the value of a fresh TParamSet.
        ParamSet = TParamSet();
        ActiveNetwork = {};
        InitColElements();
        ObjFonts = {};
        KontViews.clear();
    }

    // The dialog goes first, while the data module it was opened over still exists; the module
    // follows, and then the global pointer is cleared. The rest undoes what Open and the tests
    // left in process-wide variables, so the next test does not start with a logged-in user,
    // rights or fonts of this one.
    void TearDown() override
    {
        fForm.reset();
        fDm.reset();
        Dm = nullptr;
        UserId = 0;
        ReadOnlyMode = false;
        CanEditBase = false;
        IsBaseObject = false;
        AccRules.clear();
        IniOnServer = false;
        IniPath.clear();
        ParamSet = TParamSet();
        ActiveNetwork = {};
        ObjFonts = {};
        KontViews.clear();
        fSecretsInUse.Use(nullptr);
    }

    // Logs the user in, reads the settings as the start-up does and opens the dialog.
    void Open(const QString& osUser = QStringLiteral("ivanov"))
    {
        TDevServer::TLogin login;
        fDm = fServer.OpenDm(osUser, &login);
        // Two results count as a login: 1 for a full session and 10 for a read-only one. Any other
        // stops the helper here, before a dialog exists, which is why callers wrap Open in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(login.Result == 1 || login.Result == 10);
        UserId = login.UserId;
        ReadOnlyMode = login.Result == 10;
        // As the start-up: the user's right over base models, and no model opened yet.
        CanEditBase = login.CanEditBase;
        IsBaseObject = false;
        // The rights are read once, at this point. A SetAccess made before Open is therefore what
        // the dialog sees, while one made after it changes only what the server allows; the test
        // of refused temperatures is built on that difference.
        LoadAccessRules();
        // The 96 is the screen resolution by which point sizes become pixels: 12 points are 12 *
        // 96 / 72 = 16 pixels. The font test reckons with the same number.
        LoadFonts(96);
        {
            // The file is read into ParamSet before the dialog is built, so that its edits start
            // from stored values. The block also ends the reader's life before any page can save
            // to the same file.
            TIniFile ini(File());
            ReadParamSet(ini, ParamSet, MonitorCount());
        }
        fForm = std::make_unique<TParamsForm>();
        // Replaces the colour window, which would wait for a user. The lambda holds the fixture
        // and not the colour, so a test may change fChosenColor between two clicks; returning true
        // means that the choice was confirmed. A dialog built directly by a test has no such
        // chooser.
        fForm->ColorChooser = [this](QColor& c, QWidget*) {
            c = fChosenColor;
            return true;
        };
        fForm->show();
    }

    // The name is worked out on each call because it depends on the logged-in user. Asked before
    // UserId is set, it would not be the file the dialog writes.
    QString File() const { return ActiveSettingsFileName(); }
    // A file that cannot be opened gives an empty text. A check that something is absent from the
    // text therefore needs a second one showing that the file was written, as the password test
    // has with the host name.
    QString FileText() const
    {
        QFile f(File());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The log of "ivanov" is split at the commas and whole names are compared, so a method whose
    // name merely contains the given one is not counted. Logging in and opening the dialog may add
    // calls of their own, so tests take the number before the step they look at and compare the
    // difference.
    int Calls(const QString& method) { return int(fServer.CallLog(QStringLiteral("ivanov")).split(',').count(method)); }

    // Finds a control by its object name at any depth, hence on pages that are not shown too. A
    // wrong name or a type that does not match gives null, and callers that use the result at once
    // would crash instead of failing a check.
    template <class W> W* Child(const char* name) { return fForm->findChild<W*>(QLatin1String(name)); }

    QTemporaryDir fDir;
    TDevServer fServer;
    TMemorySecretStore fSecrets;
    TSecretStoreInUse fSecretsInUse;
    // Collects the texts of the boxes in Texts. Answers queued in Script are used first; with none
    // left a question is taken as agreed, which is how the raster test deletes a file on its
    // second try, after one scripted "No".
    TDialogRecorder fBoxes;
    std::unique_ptr<TDm> fDm;
    // Declared after the server and the data module, so if TearDown did not get to it the dialog
    // would still be destroyed before them.
    std::unique_ptr<TParamsForm> fForm;
    QColor fChosenColor = Qt::red;
};

// A page is written only once it has been shown. The dialog opens on the work space page, so an
// immediate OK has exactly that page to save, defaults included, and must leave the sections of
// the others out of the file.
TEST_F(ParamsFormTest, OkAtOnceSavesOnlyTheFirstPageAndCloses)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(fForm->CurrentPage(), TParamsForm::pgWorkSpace);
    // The argument tells the buttons apart: 0 is OK, which closes the dialog when the pages were
    // accepted, and 1 is "Применить", which leaves it open.
    fForm->OkBtnClick(0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted);
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
    TIniFile ini(File());
    // The fallback of -1 cannot be mistaken for the default 200, so the check proves that the key
    // was really written.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Navigation"), QStringLiteral("NavSize"), -1), 200);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Grid"), QStringLiteral("Scale")), QStringLiteral("1"));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Editor"), QStringLiteral("AutoActiveIstok")));
    // Nothing of the pages that were not shown.
    for (const char* section : {"Raschet", "DrainRaschet", "Print", "Energy", "Tables", "FTPUpdate", "TeploPoteri"})
        EXPECT_FALSE(ini.SectionExists(QLatin1String(section))) << section;
    // The section "Editor" is shared by several pages: AutoActiveIstok comes from the first one,
    // SavePos from another. The section therefore exists, and only the single key can show that
    // the other page was left alone.
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Editor"), QStringLiteral("SavePos")));
}

// Three pages are visited, two with a bad value and one with good values. The save loop must go on
// past the first failure, name both bad pages in one box and still store the good one.
TEST_F(ParamsFormTest, AValueThatDoesNotConvertNamesItsPageWhichStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A valid value on the page that is going to fail. It must not reach ParamSet, where NavSize
    // stays 200: a page stores all of its values or none.
    Child<QLineEdit>("NavigatorSizeEdit")->setText(QStringLiteral("300"));
    // The key filter lets digits and '-' through, so "1-2" can be typed.
    QLineEdit* scale = Child<QLineEdit>("GridScaleEdit");
    scale->clear();
    // Typed key by key, because the key filter acts on key presses: the "x" is dropped and "1-2"
    // remains. The setText used for the drainage temperature below goes past the filter, which is
    // how letters get into that edit.
    QTest::keyClicks(scale, QStringLiteral("1-2x"));
    EXPECT_EQ(scale->text(), QStringLiteral("1-2"));
    fForm->SelectPage(TParamsForm::pgDrain);
    Child<QLineEdit>("DrainTemperEdit")->setText(QStringLiteral("abc"));
    fForm->SelectPage(TParamsForm::pgRaschet);
    Child<QCheckBox>("LetRezhimCB")->setChecked(true);
    fForm->OkBtnClick(0);
    // One box for all the failed pages, their captions in the order of the pages and parted by a
    // carriage return. The heating page, visited last, is missing from it since it was saved.
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_EQ(S(fBoxes.Texts[0]),
        S(QStringLiteral("Неверно заданы параметры следующих вкладок:\rРабочее поле\rРасчет -> Водоотведение")));
    EXPECT_NE(fForm->result(), QDialog::Accepted);
    EXPECT_TRUE(fForm->isVisible());
    // A page that failed stored nothing; the good page is saved.
    EXPECT_EQ(ParamSet.Navigation.NavSize, 200);
    EXPECT_FALSE(TIniFile(File()).SectionExists(QStringLiteral("Navigation")));
    EXPECT_FALSE(TIniFile(File()).SectionExists(QStringLiteral("DrainRaschet")));
    EXPECT_TRUE(ParamSet.LetRezhim);
    EXPECT_TRUE(TIniFile(File()).ReadBool(QStringLiteral("Raschet"), QStringLiteral("LetRezhim"), false));
    const QList<TChangedPage>& pages = fForm->ChangedPages();
    EXPECT_FALSE(pages[TParamsForm::pgWorkSpace].isSaved);
    EXPECT_FALSE(pages[TParamsForm::pgDrain].isSaved);
    EXPECT_TRUE(pages[TParamsForm::pgRaschet].isSaved);
}

// The rules here work while the user types or clicks, before any save, so the test looks only at
// the controls and never presses OK.
TEST_F(ParamsFormTest, EntryRulesFollowWhatIsTypedAndChecked)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A decimal edit turns either separator into the system's and drops letters.
    QLineEdit* step = Child<QLineEdit>("StepXEdit");
    step->clear();
    QTest::keyClicks(step, QStringLiteral("2,5a"));
    // The expected text is built with the system's own separator, so the test holds on a machine
    // with a decimal point as well as on one with a comma.
    EXPECT_EQ(step->text(), QStringLiteral("2") + LocaleDecimalSeparator() + QStringLiteral("5"));
    // The zoom step stays an integer while typed.
    QLineEdit* zoom = Child<QLineEdit>("dScaleEdit");
    zoom->clear();
    QTest::keyClicks(zoom, QStringLiteral("-2x"));
    EXPECT_EQ(zoom->text(), QStringLiteral("-2"));
    // The step units follow the grid's kind.
    QComboBox* grid = Child<QComboBox>("GridCBox");
    grid->setCurrentIndex(1);
    EXPECT_EQ(S(fForm->StepXLabel->text()), S(QStringLiteral("Шаг по горизонтали (М)")));
    grid->setCurrentIndex(2);
    EXPECT_EQ(S(fForm->StepYLabel->text()), S(QStringLiteral("Шаг по вертикали (Пикс)")));
    // Index 0 has the pixel caption as well, so metres belong to index 1 alone.
    grid->setCurrentIndex(0);
    EXPECT_EQ(S(fForm->StepYLabel->text()), S(QStringLiteral("Шаг по вертикали (Пикс)")));
    // Boxes that enable an edit, and the two label lines that exclude each other.
    struct TCase
    {
        const char* Box;
        const char* Follower;
    };
    for (const TCase& c : {TCase {"OldElevMethodCBox", "MaxNaporEdit"}, TCase {"UseTempGVSobrCBox", "TempGVSobrEdit"},
             TCase {"PrintFileCB", "OnPagesCB"}}) {
        SCOPED_TRACE(c.Box);
        QCheckBox* box = Child<QCheckBox>(c.Box);
        // Looked up as a plain QWidget because the followers differ in type: two are edits, the
        // third is OnPagesCB.
        QWidget* follower = Child<QWidget>(c.Follower);
        // Qt sends no signal when setChecked repeats the current state, so for a box that was
        // already checked this first check tests what the loading of the page did. The unchecking
        // below is a real change in either case.
        box->setChecked(true);
        EXPECT_TRUE(follower->isEnabled());
        box->setChecked(false);
        EXPECT_FALSE(follower->isEnabled());
    }
    // The exclusion is tried from both sides: checking the second box must clear the first, then
    // checking the first again must clear the second.
    Child<QCheckBox>("MRashodCB")->setChecked(true);
    Child<QCheckBox>("MDateRemCB")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>("MRashodCB")->isChecked());
    Child<QCheckBox>("MRashodCB")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>("MDateRemCB")->isChecked());
}

// On these two pages each value is fine by itself and only the combination is wrong, namely every
// box of a group cleared. Such a page complains with its own message first and then appears in the
// common list of failed pages, which makes two boxes for each case.
TEST_F(ParamsFormTest, PrintAndLabelChecksStopTheirPages)
{
    struct TCase
    {
        int Page;
        std::vector<const char*> Boxes;
        const char* Message;
        const char* Caption;
    };
    const TCase cases[] = {
        {TParamsForm::pgPrint, {"PodlCB", "SchemCB", "RastrCB", "VectorPrCB"}, "Не задано, что выводить на печать!",
            "Печать"},
        {TParamsForm::pgElements, {"MDiamCB", "MDlinaCB", "MRashodCB", "MDateRemCB"},
            "Не указано, что отображать в метках частков!", "Элементы"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        // Each case has its own login and dialog, so the page that failed in the first one is not
        // among the pages the second OK tries to save.
        ASSERT_NO_FATAL_FAILURE(Open());
        fBoxes.Texts.clear();
        fForm->SelectPage(c.Page);
        for (const char* box : c.Boxes)
            Child<QCheckBox>(box)->setChecked(false);
        fForm->OkBtnClick(0);
        ASSERT_EQ(fBoxes.Texts.size(), 2);
        EXPECT_EQ(S(fBoxes.Texts[0]), c.Message);
        EXPECT_EQ(S(fBoxes.Texts[1]),
            S(QStringLiteral("Неверно заданы параметры следующих вкладок:\r") + QString::fromUtf8(c.Caption)));
        EXPECT_TRUE(fForm->isVisible());
        // Same order as in TearDown: the dialog is destroyed before the data module. Leaving both
        // to the assignments in the next Open would replace the module under a living dialog.
        fForm.reset();
        fDm.reset();
    }
    // Checked after the loop, over both cases: the file is the same for the two logins, since the
    // user is.
    EXPECT_FALSE(TIniFile(File()).SectionExists(QStringLiteral("Print")));
    EXPECT_FALSE(TIniFile(File()).SectionExists(QStringLiteral("Elements")));
}

// Cancel goes back only as far as the last apply. The value 512 is applied and kept; the 600 typed
// after it was never stored, so neither the record nor the file may show it.
TEST_F(ParamsFormTest, ApplyThenCancelKeepsWhatWasApplied)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgDrain);
    Child<QLineEdit>("DrainPartsEdit")->setText(QStringLiteral("512"));
    fForm->OkBtnClick(1);
    EXPECT_TRUE(fForm->isVisible()) << "Apply leaves the dialog open";
    EXPECT_EQ(ParamSet.DrainParts, 512);
    Child<QLineEdit>("DrainPartsEdit")->setText(QStringLiteral("600"));
    fForm->CancelBtnClick();
    EXPECT_EQ(fForm->result(), QDialog::Rejected);
    EXPECT_EQ(ParamSet.DrainParts, 512);
    EXPECT_EQ(TIniFile(File()).ReadInteger(QStringLiteral("DrainRaschet"), QStringLiteral("Parts"), 0), 512);
}

TEST_F(ParamsFormTest, WithoutAnActiveNetworkTheTemperaturesAreOff)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(S(Child<QLabel>("NetTypeLabel")->text()), S(QStringLiteral("Необходимо выбрать активный тип сети!")));
    EXPECT_FALSE(Child<QGroupBox>("NetTempGroup")->isEnabled());
    fForm->SelectPage(TParamsForm::pgPoteriRaschet);
    Child<QLineEdit>("UchVvodEdit")->setText(QStringLiteral("1975"));
    // Counted after the dialog is open, so that only calls made by the save itself could raise the
    // number.
    const int before = Calls(QStringLiteral("NetworkTypeParams"));
    fForm->OkBtnClick(0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted);
    // The page is saved although its temperatures are off: the year goes into the settings, and
    // only the server's part is left out, as the unchanged call count shows.
    EXPECT_EQ(ParamSet.RasPoteri.UchVvod, 1975);
    EXPECT_EQ(Calls(QStringLiteral("NetworkTypeParams")), before);
}

// The separators of address captions are kept on the server, which stores nothing for a
// read-only session: there they cannot be changed, and the page's other values, kept on this
// machine, are stored without asking the server to store anything.
TEST_F(ParamsFormTest, AReadOnlySessionKeepsTheSeparatorsAsTheServerHasThem)
{
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO user_params (UserId, cdNumber) VALUES (19, ' д.')")));
    ParamSet.CaptionDeviders.House = QStringLiteral(" д."); // as the first showing read them
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("sidorov")));
    ASSERT_TRUE(ReadOnlyMode);
    // The page picked in the tree of pages, as the user does.
    QTreeWidget* tree = fForm->PagesTreeView;
    // A caption such as "Расчет -> Водоотведение" names the node together with its parent, while
    // the tree holds the last part alone. section with -1 takes the text after the last arrow, or
    // the whole caption when there is none. The search has to be recursive to reach the child
    // nodes.
    const QList<QTreeWidgetItem*> items =
        tree->findItems(fForm->PageCaption(TParamsForm::pgDefParams).section(QStringLiteral(" -> "), -1),
            Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    // The node must be in view first: the click goes to a point of the viewport, and for an item
    // scrolled out of it that point would lie outside. Item views take their mouse events in the
    // viewport, not in the tree widget itself.
    tree->scrollToItem(items[0]);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items[0]).center());
    ASSERT_EQ(fForm->CurrentPage(), TParamsForm::pgDefParams);
    QLineEdit* house = ui_test::Find<QLineEdit>(fForm.get(), QStringLiteral("Дом"));
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->text(), QStringLiteral(" д."));
    for (const char* name : {"HouseEdit", "BlockEdit", "StructureEdit", "VvodEdit"})
        EXPECT_TRUE(Child<QLineEdit>(name)->isReadOnly()) << name;
    // The result of the typing is not checked, as an edit that is read-only is expected to take
    // nothing. The next line but one types into an ordinary edit of the same page and does demand
    // success, which shows that the typing itself works.
    ui_test::TypeInto(house, QStringLiteral("кв."));
    EXPECT_EQ(house->text(), QStringLiteral(" д."));
    ASSERT_TRUE(ui_test::TypeInto(Child<QLineEdit>("TKnameEdit"), QStringLiteral("Камера-")));
    fForm->OkBtnClick(0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted);
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
    EXPECT_EQ(ParamSet.DefParams.TKname, QStringLiteral("Камера-"));
    // An attempt the server turned down would also leave the row as it was. The call log is looked
    // at because the dialog must not even ask.
    EXPECT_FALSE(fServer.CallLog(QStringLiteral("sidorov")).contains(QStringLiteral("CaptionDeviders")));
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT cdNumber FROM user_params WHERE UserId = 19")),
        QStringList {QStringLiteral(" д.")});
}

// Writing the temperatures takes both the access level 2 on the directory and a session that may
// write. The three cases give both, then only the session, then only the level; in the last two
// the edit is read-only and the server's value stays.
TEST_F(ParamsFormTest, TheActiveNetworkTemperaturesNeedTheDirectoryRule)
{
    struct TCase
    {
        const char* User;
        int Access;
        bool Editable;
    };
    for (const TCase& c : {TCase {"ivanov", 2, true}, TCase {"ivanov", 1, false}, TCase {"sidorov", 2, false}}) {
        SCOPED_TRACE(std::string(c.User) + " " + std::to_string(c.Access));
        fServer.SetAccess(kRole, QStringLiteral("Spravochnik_Networks"), c.Access);
        // The first case leaves 130 in the row, so each case puts 150 back; otherwise the later
        // ones would open with the wrong number and could not tell a write from none.
        ASSERT_TRUE(fServer.Sql(QStringLiteral("UPDATE network_type_params SET PTemp = 150 WHERE Id = 1")));
        // Set before Open, because the dialog reads the temperatures of the active network when it
        // opens.
        ActiveNetwork.Id = 1;
        ASSERT_NO_FATAL_FAILURE(Open(QLatin1String(c.User)));
        EXPECT_EQ(S(Child<QLabel>("NetTypeLabel")->text()), S(QStringLiteral("Отопление")));
        QLineEdit* p = Child<QLineEdit>("PTempEdit");
        EXPECT_EQ(p->text(), QStringLiteral("150"));
        EXPECT_EQ(Child<QLineEdit>("TempGruntNetEdit")->text(), QStringLiteral("4.5"));
        EXPECT_EQ(p->isReadOnly(), !c.Editable);
        // setText also works on a read-only edit. In the two cases without the right the changed
        // 130 therefore does stand in the edit when OK is pressed, and the save itself has to hold
        // it back.
        p->setText(QStringLiteral("130"));
        fForm->SelectPage(TParamsForm::pgPoteriRaschet);
        fForm->OkBtnClick(0);
        EXPECT_EQ(fForm->result(), QDialog::Accepted);
        EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
        // The column comes back as a real number, hence "130.0" where the edit held "130".
        EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT PTemp FROM network_type_params WHERE Id = 1")),
            QStringList {c.Editable ? QStringLiteral("130.0") : QStringLiteral("150.0")});
        fForm.reset();
        fDm.reset();
    }
}

TEST_F(ParamsFormTest, RefusedTemperaturesAreReportedAndThePageStillCountsAsSaved)
{
    // The right is there when the dialog opens, so the edits are writable and the save will try to
    // write. Starting with level 1 would end in the read-only case of the test above, with no
    // refusal to report.
    fServer.SetAccess(kRole, QStringLiteral("Spravochnik_Networks"), 2);
    ActiveNetwork.Id = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgPoteriRaschet);
    // The rule is taken away while the dialog is open: the server refuses the write.
    fServer.SetAccess(kRole, QStringLiteral("Spravochnik_Networks"), 1);
    fForm->OkBtnClick(0);
    // Exactly one box: the page is not listed among those with wrong parameters as well. The
    // refusal concerns the server's part alone, so the dialog still closes as accepted.
    EXPECT_EQ(
        S(fBoxes.Texts.join('|')), S(QStringLiteral("Проблемы с записью данных по температурам активного типа сети!")));
    EXPECT_EQ(fForm->result(), QDialog::Accepted);
}

// The client draws with pixels, while the user and the server deal in points. Both directions are
// checked, the loading with sizes that do not divide evenly and the saving with the ones typed in.
TEST_F(ParamsFormTest, LabelFontsGoBetweenPixelsAndPoints)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // 13 px at 96 dpi is 9.75 pt, shown as 10; 14 px is 10.5 pt, rounded half to even: 10.
    ObjFonts[obPotr].fSize = 13;
    ObjFonts[obPotr].fMaxSize = 14;
    fForm.reset();
    fForm = std::make_unique<TParamsForm>();
    fForm->show();
    ASSERT_EQ(fForm->ElFontRecs().size(), 13);
    EXPECT_EQ(fForm->ElFontRecs()[0].ObjType, obPotr);
    EXPECT_EQ(fForm->ElFontRecs()[0].Size, 10);
    EXPECT_EQ(fForm->ElFontRecs()[0].MaxSize, 10);
    EXPECT_EQ(Child<QComboBox>("ElFontSizeCB")->currentText(), QStringLiteral("10"));
    // 12 pt is 16 px, 25 pt 33.33 px: 33.
    fForm->SelectPage(TParamsForm::pgFonts);
    Child<QComboBox>("ElFontSizeCB")->setCurrentText(QStringLiteral("12"));
    Child<QSpinBox>("MaxSizeSE")->setValue(25);
    fForm->OkBtnClick(0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted) << S(fBoxes.Texts.join('|'));
    // The sizes survive the way back: 16 pixels are 12 points, and 33 pixels are 24.75 points,
    // which rounds to the 25 that was typed.
    EXPECT_EQ(ObjFonts[obPotr].fSize, 16);
    EXPECT_EQ(ObjFonts[obPotr].fMaxSize, 33);
    // The server gets the typed points, 12 and 25, not the pixel sizes kept in ObjFonts.
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Font_Potr_Size, Font_Potr_MaxSize FROM users WHERE Id = 17")),
        QStringList {QStringLiteral("12|25")});
}

TEST_F(ParamsFormTest, ALevelAddedAndDeletedInOneShowingSendsNoDeleteAndApplyAddsNoDuplicate)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgFonts);
    ASSERT_EQ(fForm->KontFontRecs().size(), 1);
    EXPECT_EQ(fForm->KontFontRecs()[0].Id, 40);
    fForm->NewBtnClick();
    ASSERT_EQ(fForm->KontFontRecs().size(), 2);
    // Id 0 marks a level the server does not know yet. Its number is 1 because levels count from 0
    // and the stored one holds that place.
    EXPECT_EQ(fForm->KontFontRecs()[1].Id, 0);
    EXPECT_EQ(fForm->KontFontRecs()[1].Level, 1);
    fForm->DelBtnClick(); // answered yes
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Удалить настройки последнего уровня вложенности?"));
    // Only levels with a server id need a delete. The new one had Id 0, so it just disappears from
    // the list, and nothing is noted for the save.
    EXPECT_TRUE(fForm->DeletedKontFontIds().isEmpty());
    const int before = Calls(QStringLiteral("KonturViews"));
    fForm->OkBtnClick(1);
    // One change of the stored level and the list read again; no delete.
    EXPECT_EQ(Calls(QStringLiteral("KonturViews")), before + 2);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Id FROM kontur_views ORDER BY Id")), QStringList {"40"});

    // A new level is added once, however often "Применить" is pressed.
    fForm->NewBtnClick();
    // After the first apply the list is read back from the server, and the new level gets its real
    // id in place of 0. The second apply then changes that row; with the 0 kept it would insert
    // the level again.
    fForm->OkBtnClick(1);
    fForm->OkBtnClick(1);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT KontLevel, FontSize, FontName FROM kontur_views ORDER BY Id")),
        (QStringList {QStringLiteral("0|12|Arial"), QStringLiteral("1|10|Arial")}));
    ASSERT_EQ(KontViews.size(), 2);
    EXPECT_EQ(KontViews[1].KontLevel, 1);
    // Deleting a stored level sends its delete.
    fForm->DelBtnClick();
    // This time the deleted level is one the server has, so its row must go, while level 40
    // remains.
    fForm->OkBtnClick(0);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Id FROM kontur_views ORDER BY Id")), QStringList {"40"});
}

// Selecting the raster node does not stay on that page, so tests that need it call
// ShowPageForPicture instead.
TEST_F(ParamsFormTest, TheRasterNodeLeadsBackToTheFirstPage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgRastr);
    // Lets queued events run first, so that the checks see where the selection settled and not a
    // moment in between.
    QCoreApplication::processEvents();
    EXPECT_EQ(fForm->CurrentPage(), TParamsForm::pgWorkSpace);
    EXPECT_EQ(fForm->PagesTreeView->currentItem()->text(0), QStringLiteral("Рабочее поле"));
    // The raster page must not count as shown, otherwise the next OK would try to save it.
    EXPECT_FALSE(fForm->ChangedPages()[TParamsForm::pgRastr].IsChanged);
    EXPECT_EQ(S(fForm->PageCaption(TParamsForm::pgPoteriRaschet)), S(QStringLiteral("Расчет -> Теплoвые пoтери")));
}

TEST_F(ParamsFormTest, WindowsGridCellsSaveAsTheyRead)
{
    ParamSet = TParamSet();
    ASSERT_NO_FATAL_FAILURE(Open());
    // Set after Open, which reads the settings file into ParamSet, and followed by a new dialog,
    // since the first one had filled its grid from the old value.
    ParamSet.WindMonitors.stRes = true;
    fForm.reset();
    fForm = std::make_unique<TParamsForm>();
    fForm->show();
    fForm->SelectPage(TParamsForm::pgWindows);
    TXSGridPro* grid = Child<TXSGridPro>("WindowsSetGrid");
    // Rows start at 1 below the caption row. Row 1 shows stIsh as "0" and row 2 shows stRes as
    // "1", while a window switched off by hand gets an empty cell. Both forms must be saved as
    // off, which the checks of stIsh and stRes after OK cover.
    ASSERT_EQ(grid->Cells(2, 1), QStringLiteral("0"));
    ASSERT_EQ(grid->Cells(2, 2), QStringLiteral("1"));
    fForm->WindowsSetGridDblClick(2, 2); // toggled off: empty
    EXPECT_EQ(grid->Cells(2, 2), QString());
    fForm->WindowsSetGridDblClick(2, 3); // toggled on
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("1"));
    // The monitor combo writes the chosen monitor into the row.
    fForm->WindowsSetGridDblClick(1, 4);
    QComboBox* monitor = Child<QComboBox>("SetMonitorCB");
    EXPECT_TRUE(monitor->isVisible());
    fForm->WindowsSetGridDblClick(1, 4);
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_EQ(grid->Cells(1, 4), QStringLiteral("0"));
    // "Обнулить координаты окон" writes at once.
    Child<QPushButton>("RefreshBtn")->click();
    for (const char* section : {"Editor", "SearchForm", "ObjActionsForm", "Navigation"})
        EXPECT_EQ(TIniFile(File()).ReadString(QLatin1String(section), QStringLiteral("Left")), QStringLiteral("0"))
            << section;
    Child<QCheckBox>("SearchFormCB")->setChecked(true);
    fForm->OkBtnClick(0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted);
    EXPECT_FALSE(ParamSet.WindMonitors.stIsh);
    EXPECT_FALSE(ParamSet.WindMonitors.stRes);
    EXPECT_TRUE(ParamSet.WindMonitors.stPoteri);
    // The file is looked at as well as the record: the emptied cell of stRes has to arrive there
    // as "0" and not as an empty value.
    TIniFile ini(File());
    EXPECT_EQ(ini.ReadString(QStringLiteral("WindMonitors"), QStringLiteral("stRes")), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("WindMonitors"), QStringLiteral("stPoteri")), QStringLiteral("1"));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("SearchForm"), QStringLiteral("SavePos"), false));
}

TEST_F(ParamsFormTest, ColoursAreWrittenOnlyWhenChangedAndCancelDropsThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A reference into the global table, which outlives both dialogs of this test, so one name
    // serves to watch the colour across Cancel and the later save.
    TParColor& c = ColElements[0].ColorsArr[0];
    const TColor old = c.aColor;
    fForm->SelectPage(TParamsForm::pgColors);
    fForm->SetColor(0, 0, 0x123456);
    fForm->CancelBtnClick();
    EXPECT_EQ(c.aColor, old) << "an unsaved colour goes with Cancel";
    EXPECT_FALSE(TIniFile(File()).SectionExists(QStringLiteral("VDColors")));

    // The first dialog ended with Cancel, so the second half runs on a new one. It needs no colour
    // chooser because SetColor is given the value directly.
    fForm = std::make_unique<TParamsForm>();
    fForm->SelectPage(TParamsForm::pgColors);
    fForm->OkBtnClick(1);
    EXPECT_FALSE(TIniFile(File()).SectionExists(QStringLiteral("VDColors"))) << "nothing changed, nothing written";
    fForm->SetColor(0, 0, 0x123456);
    fForm->OkBtnClick(0);
    EXPECT_EQ(TIniFile(File()).ReadInteger(QStringLiteral("VDColors"), c.aIniName, -1), 0x123456);
    EXPECT_EQ(c.aColor, TColor(0x123456));
}

// The two halves of the settings part ways here: the host goes into the file, the password into
// the key store. The test checks that the file lacks the password and that the common reader still
// returns both.
TEST_F(ParamsFormTest, TheFtpPasswordIsMaskedAndKeptInTheKeyStore)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgUpdate);
    QLineEdit* password = Child<QLineEdit>("FtpPasswordEdit");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    password->setText(QStringLiteral("s3cret"));
    Child<QLineEdit>("FtpHostEdit")->setText(QStringLiteral("ftp.example.org"));
    fForm->OkBtnClick(0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted);
    EXPECT_FALSE(FileText().contains(QStringLiteral("s3cret")));
    // ReadFtpUpdateParams joins the two sources, so the caller gets a complete record even though
    // the file alone does not hold the password.
    EXPECT_EQ(ReadFtpUpdateParams(TIniFile(File()), TFtpDefaults::Dialog).Password, QStringLiteral("s3cret"));
    EXPECT_EQ(ReadFtpUpdateParams(TIniFile(File()), TFtpDefaults::Dialog).Host, QStringLiteral("ftp.example.org"));
}

// Every page shown, a value changed on each, OK: a fresh start reads the file back into the
// record the dialog left, and a file in Windows-1251 stays in it.
TEST_F(ParamsFormTest, AFreshStartReadsBackTheRecordOfEveryPage)
{
    UserId = kUser; // the per-user file of the user who logs in below
    {
        // The file is made before the login so that Open finds it, as a client does that was used
        // before. Its Russian text matters: with ASCII letters only, Windows-1251 and UTF-8 would
        // have the same bytes, and the checks of the encoding at the end would prove nothing.
        QFile f(ActiveSettingsFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*EncodeWindows1251(QStringLiteral("; настройки пользователя\r\n[DefParams]\r\nTKname=Кам-\r\n")));
    }
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(ParamSet.DefParams.TKname, QStringLiteral("Кам-"));
    // A page that has not been shown is not saved, so each one is visited before the values are
    // set. The raster page alone leads back to the first and stays unsaved.
    for (int page = 0; page < TParamsForm::PageCount; ++page)
        fForm->SelectPage(page);
    // An ASSERT inside a lambda leaves only the lambda. A misspelt control name is therefore
    // reported without a crash, and the remaining values are still set.
    auto set = [&](const char* name, const QString& text) {
        QLineEdit* e = Child<QLineEdit>(name);
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    };
    auto check = [&](const char* name, bool on) {
        QCheckBox* c = Child<QCheckBox>(name);
        ASSERT_NE(c, nullptr) << name;
        c->setChecked(on);
    };
    auto choose = [&](const char* name, int index) {
        QComboBox* c = Child<QComboBox>(name);
        ASSERT_NE(c, nullptr) << name;
        c->setCurrentIndex(index);
    };
    set("NavigatorSizeEdit", QStringLiteral("250"));
    set("HorzRangeEdit", QStringLiteral("12000"));
    set("GridScaleEdit", QStringLiteral("2.5"));
    set("StepXEdit", QStringLiteral("0.1"));
    choose("GridCBox", 1);
    choose("KolZnakCBox", 2);
    check("LinesCB", true);
    check("VectorCB", false);
    check("AutoActiveIstokCB", true);
    check("LetRezhimCB", true);
    choose("CalcIstsCBox", 2);
    check("OldElevMethodCBox", true);
    set("MaxNaporEdit", QStringLiteral("27.5"));
    set("TempHolLEdit", QStringLiteral("14.2"));
    set("DolPoterEdit", QStringLiteral("17,5"));
    set("TochnostEdit", QStringLiteral("0.0005"));
    choose("DispCBox", 1);
    set("MaxNaporObrEdit", QStringLiteral("55.25"));
    check("SolveRasCB", true);
    choose("PoteriTypeCBox", 2);
    set("TPTochnostEdit", QStringLiteral("2.5"));
    set("UchVvodEdit", QStringLiteral("1991"));
    check("UseDiamsCB", false);
    set("DrainTochnostEdit", QStringLiteral("0.002"));
    set("DrainTemperEdit", QStringLiteral("18"));
    set("DrainPartsEdit", QStringLiteral("350"));
    check("ViewAllKontursCB", true);
    choose("PotrNameCBox", 2);
    set("UdPot1Edit", QStringLiteral("9.3"));
    check("KontLevelsCB", true);
    check("FillUchDlinaCB", true);
    set("TKnameEdit", QStringLiteral("Камера-"));
    set("SchetNameEdit", QStringLiteral("С-"));
    check("ZadInfCB", true);
    set("dScaleEdit", QStringLiteral("25"));
    choose("PezoTypeCBox", 3);
    set("DiamEdit", QStringLiteral("150"));
    set("HouseEdit", QStringLiteral(" д."));
    set("VeterEdit", QStringLiteral("4.1"));
    set("CentrEdit", QStringLiteral("0.8"));
    choose("IsolCBox", 0);
    check("EditorSavePosCB", true);
    check("BWCB", false);
    choose("PrintAreaCBox", 1);
    check("PrintFileCB", true);
    check("IsKontCapCB", true);
    choose("PrKontSizeCB", 13);
    check("RastrCB", true);
    check("IsAbonentCB", true);
    set("KPDIstEdit", QStringLiteral("0.87"));
    set("PriceTopEdit", QStringLiteral("1234.567"));
    check("CheckNamesCB", true);
    check("ChangeLayerCB", false);
    check("MRashodCB", true);
    fForm->findChild<QSpinBox*>(QStringLiteral("URashodZnakSE"))->setValue(3);
    fForm->findChild<QSpinBox*>(QStringLiteral("ZTeplPoteriSE"))->setValue(4);
    choose("EdIzmCBox", 1);
    choose("DopDiamCBox", 3);
    choose("TipTrubuCBox", 1);
    check("UchShowRasCB", false);
    fForm->OkBtnClick(0);
    ASSERT_EQ(fForm->result(), QDialog::Accepted) << S(fBoxes.Texts.join('|'));
    // The raster page is the one exception, since selecting it leads back to the first page.
    for (int page = 0; page < TParamsForm::PageCount; ++page)
        EXPECT_EQ(fForm->ChangedPages()[page].IsChanged, page != TParamsForm::pgRastr) << page;

    // What the dialog left.
    EXPECT_EQ(ParamSet.Grid.GType, gtMeters);
    // Typed as "17,5" while other edits were given a point: either separator is understood.
    EXPECT_EQ(ParamSet.Dol_Poter, 17.5);
    // A checked box is stored in this field as -1, not as 1. Code that compares it with 1 would
    // miss it.
    EXPECT_EQ(ParamSet.OldElevMethod, -1);
    // The record keeps the id of the directory row and not the place in the list: index 0 of the
    // insulations is row 4. For the pipe material index 1 gave row 7, so that list has another
    // entry in front.
    EXPECT_EQ(ParamSet.TeploPoteri.DefIsol, 4);
    EXPECT_EQ(ParamSet.Tables.TipTrubu, 7);
    EXPECT_TRUE(ParamSet.PrintOpt.PrintSel);
    // Index 13 of the size list means 14, so the size and not the index is stored.
    EXPECT_EQ(ParamSet.PrintOpt.KontFont.Size, 14);
    EXPECT_EQ(ParamSet.PrintOpt.KontFont.Name, QStringLiteral("Arial")) << "kept by name, installed or not";
    // Energy values are rounded on saving, the efficiency to one decimal place (0.87 becomes 0.9)
    // and the price to two (1234.567 becomes 1234.57). The record has to hold the rounded numbers,
    // or the comparison with the file read back would fail.
    EXPECT_EQ(ParamSet.Energy.KPDIst, 0.9);
    EXPECT_EQ(ParamSet.Energy.PriceTop, 1234.57);
    EXPECT_EQ(ParamSet.ViewObj.MNumCaps, 3);
    EXPECT_EQ(ParamSet.CaptionDeviders.House, QStringLiteral(" д."));
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT cdNumber FROM user_params WHERE UserId = 17")),
        QStringList {QStringLiteral(" д.")});

    TParamSet fresh;
    {
        TIniFile ini(File());
        ReadParamSet(ini, fresh, MonitorCount());
    }
    // The fields without a key come from elsewhere.
    fresh.CaptionDeviders = ParamSet.CaptionDeviders;
    fresh.Tables.LastStreet = ParamSet.Tables.LastStreet;
    // The whole records are compared first, which also covers fields outside the sections listed
    // below. The comparisons after it add nothing to the verdict, but they name the section in
    // which a difference lies.
    EXPECT_TRUE(fresh == ParamSet);
#define SAME(f) EXPECT_TRUE(fresh.f == ParamSet.f) << #f
    SAME(Navigation);
    SAME(Disp);
    SAME(Grid);
    SAME(Tables);
    SAME(ExpOpt);
    SAME(Bgnd);
    SAME(PrintOpt);
    SAME(TeploPoteri);
    SAME(ViewObj);
    SAME(DefParams);
    SAME(Energy);
    SAME(WindMonitors);
    SAME(RasPoteri);
#undef SAME

    // Still Windows-1251, comment and all.
    QFile f(File());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The new value must stand in the old encoding and the comment line must have survived the
    // rewriting. The last check looks for the same word in UTF-8, which would mean that the file
    // was converted or holds both encodings.
    EXPECT_TRUE(bytes.contains(*EncodeWindows1251(QStringLiteral("TKname=Камера-"))));
    EXPECT_TRUE(bytes.contains(*EncodeWindows1251(QStringLiteral("; настройки пользователя"))));
    EXPECT_FALSE(bytes.contains(QStringLiteral("Камера").toUtf8()));
}

// Here the handlers are called directly, without moving the focus, so each check can be seen by
// itself: the scale takes a fraction with either separator, while an offset must be a whole number
// and refuses "1.5".
TEST_F(ParamsFormTest, TheVectorFileDialogChecksWhatIsTyped)
{
    TEditVectFileForm form;
    form.show();
    EXPECT_EQ(form.ScaleEd->text(), QStringLiteral("1"));
    EXPECT_EQ(form.XOffSetEdit->text(), QStringLiteral("0"));
    form.ScaleEd->setText(QStringLiteral("1,5"));
    EXPECT_TRUE(form.ScaleEdExit());
    EXPECT_EQ(form.Scale(), 1.5);
    form.ScaleEd->setText(QStringLiteral("abc"));
    EXPECT_FALSE(form.ScaleEdExit());
    form.XOffSetEdit->setText(QStringLiteral("1.5"));
    EXPECT_FALSE(form.XOffSetEditExit(form.XOffSetEdit));
    EXPECT_EQ(
        S(fBoxes.Texts.join('|')), S(QStringLiteral("Не верно указан масштаб!|Не верно указан параметр смещения!")));
    fBoxes.Texts.clear();
    // No file has been named yet, and that is the only thing told: one box, and the dialog stays
    // open.
    form.OkBtnClick();
    EXPECT_EQ(S(fBoxes.Texts.join('|')), S(QStringLiteral("Не указан файл!")));
    EXPECT_TRUE(form.isVisible());
    // The browse button takes the chosen file; the "All" filter lists the three kinds.
    fBoxes.Script.push_back(TDialogAnswer::File(QStringLiteral("/data/plan.dxf")));
    QString filter;
    // The recorder keeps the texts but not the filter, so for this one click another answerer
    // notes the filter and names the file. The previous one is put back right after, before its
    // reference to the local variable could outlive the test.
    const TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent& e) {
        filter = e.Filter;
        return TDialogAnswer::File(QStringLiteral("/data/plan.dxf"));
    });
    form.FileBroseSBClick();
    SetDialogAnswerer(previous);
    EXPECT_EQ(form.PathFileEd->text(), QStringLiteral("/data/plan.dxf"));
    // The filter is a list of captions and masks parted by "|", where the masks of one entry are
    // parted by semicolons.
    EXPECT_TRUE(filter.startsWith(QStringLiteral("All (*.dxf;*.dwg;*.plt)|*.dxf;*.dwg;*.plt|"))) << S(filter);
    form.ScaleEd->setText(QStringLiteral("2"));
    form.XOffSetEdit->setText(QStringLiteral("-10"));
    form.OkBtnClick();
    EXPECT_EQ(form.result(), TEditVectFileForm::mrYes);
    EXPECT_EQ(form.XOffSet(), -10);
}

// The vector-file dialog as the user meets it, its boxes taking the activation as real ones
// do: a bad scale is told once, when the user leaves it for another edit or presses "Готово",
// and "Отмена" closes the dialog whatever the edits hold.
TEST_F(ParamsFormTest, TheVectorFileDialogChecksOnLeavingAndCancelAlwaysCloses)
{
    using namespace ui_test;
    fBoxes.TakeActivation = true;
    const QString badScale = QStringLiteral("Не верно указан масштаб!");
    {
        TEditVectFileForm form;
        form.show();
        // Focus events are delivered to the edits only while their window is active, and the
        // checks of this dialog hang on them.
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(TypeInto(Find<QLineEdit>(&form, QStringLiteral("Масштаб")), QStringLiteral("abc")));
        // Emptied just before the click, so that the check speaks of the button alone. The focus
        // is still in the bad scale at that moment, and pressing "Отмена" must not set off the
        // check for leaving it.
        fBoxes.Texts.clear();
        ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Отмена"))));
        EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
        EXPECT_EQ(form.result(), TEditVectFileForm::mrNo);
        EXPECT_FALSE(form.isVisible());
    }

    TEditVectFileForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    fBoxes.Script = {TDialogAnswer::File(QStringLiteral("/data/plan.dxf"))};
    ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Указать файл"))));
    EXPECT_EQ(form.PathFileEd->text(), QStringLiteral("/data/plan.dxf"));

    auto* scale = Find<QLineEdit>(&form, QStringLiteral("Масштаб"));
    ASSERT_TRUE(TypeInto(scale, QStringLiteral("abc")));
    fBoxes.Texts.clear();
    ASSERT_TRUE(Click(Find<QLineEdit>(&form, QStringLiteral("гор."))));
    // The return of the focus may wait in the event queue. Running it here brings a second box to
    // light, if one were shown for the focus moved back.
    QCoreApplication::processEvents();
    EXPECT_EQ(fBoxes.Texts, QStringList {badScale}) << "one box, not one per focus change";
    EXPECT_EQ(form.focusWidget(), scale) << "the focus is back in the scale";

    fBoxes.Texts.clear();
    // The button takes the focus from the bad scale and then checks the edits itself. The two
    // reasons to complain must still end in a single box.
    ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Готово"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(fBoxes.Texts, QStringList {badScale});
    EXPECT_TRUE(form.isVisible());

    ASSERT_TRUE(TypeInto(scale, QStringLiteral("2")));
    fBoxes.Texts.clear();
    ASSERT_TRUE(Click(FindButton(&form, QStringLiteral("Готово"))));
    EXPECT_TRUE(fBoxes.Texts.isEmpty()) << S(fBoxes.Texts.join('|'));
    EXPECT_EQ(form.result(), TEditVectFileForm::mrYes);
    EXPECT_EQ(form.Scale(), 2.0);
}

// This fixture does not create the program's wiring and registers no underlays, so the page finds
// no service to add a file to. The refusal must leave the list empty, while the settings kept in
// the file can still be saved.
TEST_F(ParamsFormTest, WithoutUnderlaysTheVectorPageRefusesFileOperations)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgVector);
    EXPECT_EQ(Child<QComboBox>("VectFileCBox")->count(), 0);
    // OnModal is called with a dialog that is about to wait for the user and plays the user's
    // part. The cast is unchecked, so it holds only as long as the step opens nothing but the
    // vector file dialog.
    fBoxes.OnModal = [](QDialog& d) {
        auto& f = static_cast<TEditVectFileForm&>(d);
        f.PathFileEd->setText(QStringLiteral("/data/plan.dxf"));
        f.OkBtnClick();
    };
    fForm->AddVektFileBtnClick();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Файл не был добавлен!"));
    EXPECT_EQ(Child<QComboBox>("VectFileCBox")->count(), 0);
    fBoxes.OnModal = nullptr;
    Child<QCheckBox>("ShowVectorPodlCB")->setChecked(true);
    fForm->OkBtnClick(0);
    TIniFile ini(File());
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Vector"), QStringLiteral("Visible"), false));
    // With no file chosen -1 is written. The fallback of 0 makes sure that the -1 comes from the
    // file.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Vector"), QStringLiteral("ActiveFile"), 0), -1);
}

// Underlays that keep their files in memory and count what the dialog asks of them.
class TFakeUnderlays : public IUnderlaySettings
{
public:
    // The fields are the id, the path, the scale and the two offsets. The ids 5 and 6 differ from
    // the places 0 and 1, so a test notices when the dialog mistakes one for the other.
    QList<TVectFileInfo> Files = {
        {5, QStringLiteral("/data/city.dxf"), 2.5, 10, -20}, {6, QStringLiteral("/data/park.dxf"), 1, 0, 0}};
    QList<TVectLayerInfo> Layers = {{QStringLiteral("Дороги"), 0x0000FF, false, true, true},
        {QStringLiteral("Здания"), 0x00FF00, true, true, false}};
    int Active = 5;
    bool Visible = true;
    int Reloads = 0;
    int Opened = 0;
    // When set, adding, changing and deleting a vector file fail as they would at a server that
    // refuses, and the lists stay as they were.
    bool Refuse = false;
    TRasterGridInfo Grid;

    QList<TVectFileInfo> VectorFiles() override { return Files; }
    int ActiveVectorFile() override { return Active; }
    bool VectorVisible() override { return Visible; }
    void SetVectorVisible(bool visible) override { Visible = visible; }
    void SetActiveVectorFile(int id) override
    {
        Active = id;
        ++Opened;
    }
    // Without an active file there are no layers, so the page's list has to become empty once the
    // chosen file is deleted.
    QList<TVectLayerInfo> VectorLayers() override { return Active < 0 ? QList<TVectLayerInfo>() : Layers; }
    void SetVectorLayer(int index, const TVectLayerInfo& layer) override { Layers[index] = layer; }
    int AddVectorFile(const QString& path, double scale, int x, int y) override
    {
        if (Refuse)
            return -1;
        // Each added file gets the same id 9, which is enough as long as a test adds one file.
        Files << TVectFileInfo {9, path, scale, x, y};
        return 9;
    }
    bool EditVectorFile(int id, double scale, int x, int y) override
    {
        for (TVectFileInfo& f : Files)
            if (f.Id == id && !Refuse) {
                f.Scale = scale;
                f.XOffset = x;
                f.YOffset = y;
                return true;
            }
        return false;
    }
    bool DeleteVectorFile(int id) override
    {
        if (Refuse)
            return false;
        // Removes the entry and leaves Active as it is. The test that expects -1 after a deletion
        // thus checks that the dialog itself gives up the current file.
        Files.removeIf([id](const TVectFileInfo& f) { return f.Id == id; });
        return true;
    }
    void ReloadVectorFiles() override { ++Reloads; }
    TRasterGridInfo RasterGrid() override { return Grid; }
    void SetRasterGrid(const TRasterGridInfo& grid) override { Grid = grid; }
    // Columns and rows count from 0 here and from 1 on the page: the first file, at column 0 and
    // row 1, is shown as "1" and "2". The paths differ in the case of their letters, and the
    // scales 1.5 and 10 sort differently as numbers and as text, for the sake of the sorting
    // checks.
    QList<TRasterFileInfo> Rasters = {{3, QStringLiteral("/data/a.jpg"), 0, 1, 5, 6, 1.5, true},
        {4, QStringLiteral("/data/B.jpg"), 1, 0, 40, 7, 10, false}};
    QList<TRasterFileInfo> RasterFiles() override { return Rasters; }
    bool DeleteRasterFile(int id) override
    {
        // removeIf returns how many entries went, so an unknown id gives false.
        return Rasters.removeIf([id](const TRasterFileInfo& f) { return f.Id == id; }) == 1;
    }
    void DeleteAllRasterFiles() override { Rasters.clear(); }
    bool AddRasterFile(const TRasterFileInfo&) override { return false; }
    bool EditRasterFile(const TRasterFileInfo&) override { return false; }
    bool FitRasterCellToFile(int, bool) override { return false; }
    void FitRasterScalesToCell(int, int) override {}
    void AssignRasterFiles(QWidget*) override {}
    void LoadDefaultRaster() override {}
    void SaveDefaultRaster() override {}
};

TEST_F(ParamsFormTest, TheVectorPageActsOnTheUnderlayAtOnce)
{
    TFakeUnderlays u;
    // Registered before Open, because the dialog fills its vector page on opening. Declared after
    // the object, the registration also ends before the object does.
    TServiceRegistration<IUnderlaySettings> reg(&u);
    ASSERT_NO_FATAL_FAILURE(Open());
    QComboBox* files = Child<QComboBox>("VectFileCBox");
    ASSERT_EQ(files->count(), 2);
    EXPECT_EQ(files->currentText(), QStringLiteral("/data/city.dxf"));
    EXPECT_TRUE(Child<QCheckBox>("ShowVectorPodlCB")->isChecked());
    EXPECT_EQ(Child<QLineEdit>("VectScaleEdit")->text(), QStringLiteral("2.5"));
    EXPECT_EQ(Child<QLineEdit>("VectYOffSetEdit")->text(), QStringLiteral("-20"));
    EXPECT_TRUE(Child<QLineEdit>("VectScaleEdit")->isReadOnly());
    QTreeWidget* layers = Child<QTreeWidget>("VectLayersLV");
    ASSERT_EQ(layers->topLevelItemCount(), 2);
    EXPECT_EQ(layers->topLevelItem(1)->text(0), QStringLiteral("Здания"));
    fForm->SelectPage(TParamsForm::pgVector);

    // The columns from the left: "Имя" 150 pixels, then "Вид.", "Блок.", "Цвет".
    EXPECT_EQ(fForm->LayerColumnAt(10), 0);
    EXPECT_EQ(fForm->LayerColumnAt(151), 1);
    EXPECT_EQ(fForm->LayerColumnAt(-1), -1);
    // The second argument is the place across the row in pixels, from which the column is worked
    // out: 151 is just past the 150 pixels of the name column. The change reaches the underlay
    // with the click, without OK.
    fForm->VectLayersLVClick(0, 151); // "Вид." of a visible layer hides it
    EXPECT_FALSE(u.Layers[0].Visible);
    fForm->VectLayersLVClick(0, 150 + layers->columnWidth(1) + 1); // "Блок."
    EXPECT_TRUE(u.Layers[0].Frozen);
    fChosenColor = QColor(1, 2, 3);
    // The start of the colour column is the sum of the three widths before it, so the test keeps
    // working if the width of the middle columns changes.
    fForm->VectLayersLVClick(1, 150 + layers->columnWidth(1) + layers->columnWidth(2) + 1);
    EXPECT_EQ(u.Layers[1].Color, RGBToColor(1, 2, 3));

    // Choosing a file opens it at once.
    files->setCurrentIndex(1);
    // The index set from code is followed by a direct call of the handler, which stands for the
    // user's choice in the list.
    fForm->VectFileCBoxChange();
    EXPECT_EQ(u.Active, 6);
    EXPECT_EQ(Child<QLineEdit>("VectScaleEdit")->text(), QStringLiteral("1"));

    // A new file is listed, not chosen.
    fBoxes.OnModal = [](QDialog& d) {
        auto& f = static_cast<TEditVectFileForm&>(d);
        f.PathFileEd->setText(QStringLiteral("/data/new.dwg"));
        f.ScaleEd->setText(QStringLiteral("3"));
        f.OkBtnClick();
    };
    fForm->AddVektFileBtnClick();
    ASSERT_EQ(files->count(), 3);
    // The item carries the id of the file as its data. The list may be ordered or shortened, so
    // the id and not the place is what leads back to the file.
    EXPECT_EQ(files->itemData(2).toInt(), 9);
    EXPECT_EQ(files->currentIndex(), 1);
    EXPECT_EQ(u.Active, 6);

    // Editing keeps the path and takes the new values.
    bool browseHidden = false;
    fBoxes.OnModal = [&](QDialog& d) {
        auto& f = static_cast<TEditVectFileForm&>(d);
        // The dialog for an existing file hides the browse button, since the path is not to
        // change; the added file dialog above needs it.
        browseHidden = f.FileBroseSB->isHidden();
        f.XOffSetEdit->setText(QStringLiteral("7"));
        f.OkBtnClick();
    };
    fForm->EditVectFileBtnClick();
    EXPECT_TRUE(browseHidden);
    EXPECT_EQ(u.Files[1].XOffset, 7);
    EXPECT_EQ(Child<QLineEdit>("VectXOffSetEdit")->text(), QStringLiteral("7"));
    u.Refuse = true;
    fForm->EditVectFileBtnClick();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Файл не был отредактирован"));
    // The lambda refers to a local variable of this test and casts to the vector file dialog, so
    // it is taken off before a step that opens other boxes.
    fBoxes.OnModal = nullptr;
    fForm->DellVektFileBtnClick();
    EXPECT_EQ(fBoxes.Texts.last(), QStringLiteral("Файл не был удален!"));
    EXPECT_EQ(files->count(), 3);

    // Deleting the chosen file leaves none chosen and the edits empty.
    u.Refuse = false;
    fForm->DellVektFileBtnClick();
    EXPECT_EQ(files->count(), 2);
    EXPECT_EQ(files->currentIndex(), -1);
    EXPECT_EQ(u.Active, -1);
    EXPECT_TRUE(Child<QLineEdit>("VectScaleEdit")->text().isEmpty());
    EXPECT_EQ(layers->topLevelItemCount(), 0);

    // Cancel reloads the list, since the page was shown.
    fForm->CancelBtnClick();
    // Changes to vector files take effect at once and Cancel cannot take them back, so it has the
    // underlays read their list anew instead.
    EXPECT_EQ(u.Reloads, 1);
    EXPECT_EQ(u.Active, -1);
}

TEST_F(ParamsFormTest, TheRasterPageKeepsItsLastGoodSizes)
{
    TFakeUnderlays u;
    // Set before the dialog opens, to give the first case below a number of its own to fall back
    // to.
    u.Grid.Cols = 3;
    TServiceRegistration<IUnderlaySettings> reg(&u);
    ASSERT_NO_FATAL_FAILURE(Open());
    // SelectPage would lead back to the first page here, so the page is brought up directly.
    fForm->ShowPageForPicture(TParamsForm::pgRastr);
    TXSGridPro* grid = Child<TXSGridPro>("BgndFilesGrid");
    // Two files and the caption row. The page adds a hidden use of column 7, the id of the file,
    // by which the sorting checks recognise a row.
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Rows(1).mid(0, 7), (QStringList {"/data/a.jpg", "1", "2", "5", "6", "1.5", "1"}));
    // A clicked caption sorts: "Масштаб" as numbers (10 after 1.5), "Путь" as text.
    fForm->BgndFilesGridCaptionClick(5);
    EXPECT_EQ(grid->Cells(7, 1), QStringLiteral("3"));
    fForm->BgndFilesGridCaptionClick(3);
    EXPECT_EQ(grid->Cells(7, 1), QStringLiteral("3")) << "5 before 40";
    fForm->BgndFilesGridCaptionClick(0);
    EXPECT_EQ(grid->Cells(7, 1), QStringLiteral("3")) << "upper-cased: /DATA/A before /DATA/B";
    fForm->BgndFilesGridCaptionClick(6);
    EXPECT_EQ(grid->Cells(7, 1), QStringLiteral("4")) << "an empty cell before \"1\"";
    // The caption of the column sorted by is blue, and the one used before goes back to black.
    EXPECT_EQ(grid->ColCapLabel(6)->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(grid->ColCapLabel(0)->palette().color(QPalette::WindowText), QColor(Qt::black));
    struct TCase
    {
        const char* Edit;
        const char* Text;
        const char* Kept;
        const char* Message;
    };
    // The cases run one after another on the same edits, so their order counts: "x" falls back to
    // 3, and only then does "4" become the kept value. A row without a message expects silence: a
    // height of 0 is replaced by 200 without a box, whereas "abc" is told.
    const TCase cases[] = {
        {"BgndGridColsEd", "x", "3", "Не верно указано количество столбцов!"},
        {"BgndGridColsEd", "4", "4", nullptr},
        {"BgndGridRowsEd", "2.5", "1", "Не верно указано количество рядов!"},
        {"BgndGridHeightEd", "0", "200", nullptr},
        {"BgndGridWidthEd", "w", "200", "Не верно указана ширина ячейки!"},
        {"BgndGridHeightEd", "abc", "200", "Не верно указана высота ячейки!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Edit) + " " + c.Text);
        fBoxes.Texts.clear();
        QLineEdit* e = Child<QLineEdit>(c.Edit);
        e->setText(QLatin1String(c.Text));
        // Sent straight to the edit, so the check for leaving it runs even though neither the edit
        // nor the window has the focus.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(e, &out);
        EXPECT_EQ(e->text(), QLatin1String(c.Kept));
        EXPECT_EQ(S(fBoxes.Texts.join('|')), c.Message ? c.Message : "");
    }
    // Deleting: a row must be chosen, and the user asked.
    fBoxes.Texts.clear();
    grid->SetRow(1);
    // One "No" is queued for the first attempt. The second finds the script used up, is taken as
    // agreed and deletes, so the same question appears twice while one file goes.
    fBoxes.Script = {TDialogAnswer::No()};
    fForm->BgndFileDelSBClick();
    EXPECT_EQ(u.Rasters.size(), 2);
    fForm->BgndFileDelSBClick();
    EXPECT_EQ(S(fBoxes.Texts.join('|')),
        S(QStringLiteral("Удаление файла подложки.Продолжить?|Удаление файла подложки.Продолжить?")));
    ASSERT_EQ(u.Rasters.size(), 1);
    EXPECT_EQ(grid->RowCount(), 2);
    // The rows were sorted before, so the remaining one is compared by id with what the underlays
    // kept and not with a fixed number.
    EXPECT_EQ(grid->Cells(7, 1), QString::number(u.Rasters[0].Id));
    fForm->BgndFileDelAllSBClick();
    EXPECT_TRUE(u.Rasters.isEmpty());
    // The caption row stays when the last file is gone, so an empty grid has one row.
    EXPECT_EQ(grid->RowCount(), 1);
    fBoxes.Texts.clear();
    fForm->BgndFileDelSBClick();
    EXPECT_EQ(S(fBoxes.Texts.join('|')), S(QStringLiteral("Не выбрана строка с файлом!")));
    // The visibility boxes go to the underlay grid at once.
    Child<QCheckBox>("BgndGridisNumersCB")->setChecked(true);
    EXPECT_TRUE(u.Grid.Numbers);
    EXPECT_EQ(u.Grid.Cols, 3) << "sizes wait for the page's save";
}

// The underlay pages over the real underlays, as the program's wiring registers them.
class UnderlayPagesTest : public ParamsFormTest
{
protected:
    // The base class puts the server and the globals in order first; then the wiring registers the
    // real underlays, and the raster grid, a global of its own, starts from its defaults.
    void SetUp() override
    {
        ParamsFormTest::SetUp();
        fWiring = std::make_unique<TAppWiring>();
        BgndGrid = TBgndGrid();
    }
    // The reverse order: the base class destroys the dialog while the services it uses are still
    // registered, and only then the wiring goes.
    void TearDown() override
    {
        ParamsFormTest::TearDown();
        fWiring.reset();
        BgndGrid = TBgndGrid();
    }
    // A new dialog over the underlays as they now are, as the next opening of the settings.
    void Reopen()
    {
        // The new dialog is built in full before the assignment destroys the old one. Pointers to
        // controls taken before the call are dead after it and have to be looked up again. The
        // colour chooser belongs to a single dialog, so it is set anew.
        fForm = std::make_unique<TParamsForm>();
        fForm->ColorChooser = [this](QColor& c, QWidget*) {
            c = fChosenColor;
            return true;
        };
        fForm->show();
    }
    // The vector file dialog filled in and confirmed.
    void FillVectFile(const QString& path, const QString& scale, const QString& x, const QString& y)
    {
        // The strings are captured by copy, because the lambda runs later, when this call has long
        // returned. It stays in force for each following dialog until it is replaced. An empty
        // path leaves the path edit alone, which is the case of changing an existing file.
        fBoxes.OnModal = [=](QDialog& d) {
            auto& f = static_cast<TEditVectFileForm&>(d);
            if (!path.isEmpty())
                f.PathFileEd->setText(path);
            f.ScaleEd->setText(scale);
            f.XOffSetEdit->setText(x);
            f.YOffSetEdit->setText(y);
            f.OkBtnClick();
        };
    }
    QStringList VectorRows()
    {
        // The scale is multiplied by 100 and cut to an integer, so that rows can be compared as
        // text without regard to how a fraction is printed: a scale of 2 reads as 200.
        return fServer.SqlRows(QStringLiteral(
            "SELECT Id, Path, CAST(Scale * 100 AS INTEGER), XOffset, YOffset FROM vector_files ORDER BY Id"));
    }
    QString Plan()
    {
        // The drawing is copied into the temporary folder, so the path stored on the server is one
        // of this test and the fixture in the source tree is only read.
        const QString path = fDir.filePath(QStringLiteral("plan.dxf"));
        QFile::copy(QStringLiteral(VD_SOURCE_DIR "/tests/scheme/objects/fixtures/buildings.dxf"), path);
        return path;
    }
    std::unique_ptr<TAppWiring> fWiring;
};

TEST_F(UnderlayPagesTest, AVectorFileAddedOnThePageIsStoredAndListedAfterAFreshLoad)
{
    const QString path = Plan();
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgVector);
    QComboBox* files = Child<QComboBox>("VectFileCBox");
    FillVectFile(path, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("-5"));
    fForm->AddVektFileBtnClick();
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->currentIndex(), -1) << "listed, not chosen";
    EXPECT_EQ(VectPodl.ActiveFileId, -1);
    const int id = files->itemData(0).toInt();
    // The id comes from the server, so the test takes it from the list and uses it in the later
    // expectations instead of assuming a number.
    ASSERT_GT(id, 0);
    EXPECT_EQ(VectorRows(), QStringList {QStringLiteral("%1|%2|200|10|-5").arg(id).arg(path)});

    // Chosen: the drawing opens at once, its layers listed; a click hides a layer of it.
    files->setCurrentIndex(0);
    fForm->VectFileCBoxChange();
    EXPECT_EQ(VectPodl.ActiveFileId, id);
    ASSERT_TRUE(VectPodl.Image);
    QTreeWidget* layers = Child<QTreeWidget>("VectLayersLV");
    ASSERT_EQ(layers->topLevelItemCount(), int(VectPodl.Image->Layers.size()));
    ASSERT_GT(layers->topLevelItemCount(), 0);
    ASSERT_TRUE(VectPodl.Image->Layers[0].Visible);
    // Just past the first column, hence in the one for visibility. The layer of the opened drawing
    // itself changes, not only the mark in the list.
    fForm->VectLayersLVClick(0, layers->columnWidth(0) + 1);
    EXPECT_FALSE(VectPodl.Image->Layers[0].Visible);

    // Edited: the server's row and the drawing's placement.
    FillVectFile(QString(), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("8"));
    fForm->EditVectFileBtnClick();
    EXPECT_EQ(VectorRows(), QStringList {QStringLiteral("%1|%2|300|7|8").arg(id).arg(path)});
    EXPECT_EQ(VectPodl.XOffset, 7);
    EXPECT_DOUBLE_EQ(VectPodl.Scale, 3);
    fForm->OkBtnClick(0);

    // A fresh load, as the next start has it: the file is listed, current, with its values.
    fForm.reset();
    // Drops the drawing and the list from memory, so that what is shown afterwards can only have
    // come from the server.
    VectPodl.Reset();
    ASSERT_TRUE(StartVectorUnderlay(true, id));
    Reopen();
    // The old pointer belonged to the dialog destroyed above, so the list is looked up in the new
    // one.
    files = Child<QComboBox>("VectFileCBox");
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->itemText(0), path);
    EXPECT_EQ(files->currentData().toInt(), id);
    EXPECT_EQ(Child<QLineEdit>("VectScaleEdit")->text(), QStringLiteral("3"));
    EXPECT_EQ(Child<QLineEdit>("VectYOffSetEdit")->text(), QStringLiteral("8"));
    EXPECT_TRUE(Child<QCheckBox>("ShowVectorPodlCB")->isChecked());

    // Deleted: gone from the server, the list and the current file.
    fBoxes.OnModal = nullptr;
    fForm->DellVektFileBtnClick();
    EXPECT_EQ(files->count(), 0);
    EXPECT_EQ(VectPodl.ActiveFileId, -1);
    EXPECT_TRUE(VectorRows().isEmpty());
    EXPECT_TRUE(fBoxes.Texts.filter(QStringLiteral("не был")).isEmpty()) << S(fBoxes.Texts.join('|'));
}

TEST_F(UnderlayPagesTest, VectorWritesTheServerRefusesAreReportedAndKeepNothing)
{
    const QString path = Plan();
    ASSERT_NO_FATAL_FAILURE(Open());
    fForm->SelectPage(TParamsForm::pgVector);
    QComboBox* files = Child<QComboBox>("VectFileCBox");
    // Rows can be made but not written.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("CREATE TRIGGER refuse_write BEFORE UPDATE ON vector_files "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    FillVectFile(path, QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("-5"));
    // Adding makes the row first and then writes its values, and the trigger stops that second
    // step. The half-made row has to be taken away again, which is why the table is checked to be
    // empty and not only the list on the page.
    fForm->AddVektFileBtnClick();
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Файл не был добавлен!"))) << S(fBoxes.Texts.join('|'));
    EXPECT_EQ(files->count(), 0);
    EXPECT_TRUE(VectPodl.Files.isEmpty());
    EXPECT_TRUE(VectorRows().isEmpty()) << S(VectorRows().join(';'));

    // A file stored before; its new placement refused, its deletion too.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("DROP TRIGGER refuse_write;")));
    // The filled-in dialog from above is still set, so the same file is added again, now with
    // nothing in the way.
    fForm->AddVektFileBtnClick();
    ASSERT_EQ(files->count(), 1);
    const int id = files->itemData(0).toInt();
    files->setCurrentIndex(0);
    fForm->VectFileCBoxChange();
    ASSERT_EQ(VectPodl.ActiveFileId, id);
    ASSERT_TRUE(fServer.Sql(QStringLiteral("CREATE TRIGGER refuse_write BEFORE UPDATE ON vector_files "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                                           "CREATE TRIGGER refuse_delete BEFORE DELETE ON vector_files "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    fBoxes.Texts.clear();
    FillVectFile(QString(), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("8"));
    fForm->EditVectFileBtnClick();
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Файл не был отредактирован"))) << S(fBoxes.Texts.join('|'));
    // The edit, the placement of the open drawing and the entry in the list of files must all go
    // on showing the stored values, not the 7 and 3 that were refused.
    EXPECT_EQ(Child<QLineEdit>("VectXOffSetEdit")->text(), QStringLiteral("10"));
    EXPECT_EQ(VectPodl.XOffset, 10);
    EXPECT_DOUBLE_EQ(VectPodl.Files[0].Scale, 2);
    fBoxes.OnModal = nullptr;
    fBoxes.Texts.clear();
    fForm->DellVektFileBtnClick();
    EXPECT_TRUE(fBoxes.Texts.contains(QStringLiteral("Файл не был удален!"))) << S(fBoxes.Texts.join('|'));
    EXPECT_EQ(files->count(), 1);
    EXPECT_EQ(VectPodl.Files.size(), 1);
    EXPECT_EQ(VectPodl.ActiveFileId, id);
    EXPECT_EQ(VectorRows(), QStringList {QStringLiteral("%1|%2|200|10|-5").arg(id).arg(path)});
}

TEST_F(UnderlayPagesTest, RasterGridValuesSavedOnThePageReachTheServerAndThePaintedUnderlay)
{
    // The right is given before Open, where the client reads its rights.
    fServer.SetAccess(kRole, QStringLiteral("fn_Rastr"), 2);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The grid can be read only after the login, because it belongs to the user. The dialog made
    // by Open still shows the earlier values, so a new one follows.
    BgndGrid.LoadFromBase();
    Reopen();
    fForm->ShowPageForPicture(TParamsForm::pgRastr);
    const std::pair<const char*, const char*> typed[] = {{"BgndGridColsEd", "2"}, {"BgndGridRowsEd", "2"},
        {"BgndGridWidthEd", "100"}, {"BgndGridHeightEd", "50"}, {"XRastrEdit", "30"}, {"YRastrEdit", "20"}};
    for (const auto& [edit, text] : typed)
        Child<QLineEdit>(edit)->setText(QString::fromLatin1(text));
    Child<QCheckBox>("BgndGridisNumersCB")->setChecked(false);
    Child<QCheckBox>("BgndGridisVisibleCB")->setChecked(true);
    Child<QCheckBox>("IsVisPodlCB")->setChecked(true);
    fChosenColor = QColor(255, 0, 0);
    Child<QPushButton>("BgndGridColorSh")->click();
    QPushButton* save = Child<QPushButton>("BgndToNullSB");
    ASSERT_TRUE(save->isEnabled());
    // One press stores the values twice, as the user's current grid (IsDefault 0) and as the
    // defaults (IsDefault 1). The colour reads 255 since TColor keeps red in the lowest byte.
    save->click();
    const QString grid = QStringLiteral(
        "SELECT dX, dY, GridCols, GridRows, Width, Height, isVisibleGrid, isVisibleBgnd, isVisibleNumbers, GridColor "
        "FROM user_bgnd WHERE UserId = 17 AND IsDefault = %1");
    EXPECT_EQ(fServer.SqlRows(grid.arg(0)), QStringList {QStringLiteral("30|20|2|2|100|50|1|1|0|255")});
    EXPECT_EQ(fServer.SqlRows(grid.arg(1)), fServer.SqlRows(grid.arg(0))) << "kept as the defaults too";

    // Read again and painted: lines at x = 30, 130, 230 and y = 20, 70, 120, red; none beyond.
    BgndGrid = TBgndGrid();
    BgndGrid.LoadFromBase();
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        BgndGrid.Paint(100, p, img.rect(), 0, 0);
    }
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    for (const QPoint& at :
        {QPoint(30, 40), QPoint(130, 40), QPoint(230, 100), QPoint(80, 20), QPoint(180, 70), QPoint(80, 120)})
        EXPECT_EQ(img.pixel(at), red) << at.x() << "," << at.y();
    // The first points lie inside a cell and one pixel left of the first line; the others are
    // beyond the grid, which ends at x = 230 and y = 120, and before its corner at (30, 20).
    for (const QPoint& at : {QPoint(80, 40), QPoint(29, 40), QPoint(300, 40), QPoint(80, 200), QPoint(20, 10)})
        EXPECT_EQ(img.pixel(at), white) << at.x() << "," << at.y();
}

// A grid of a mistyped size is told, not built cell by cell, when the files are to be assigned
// by hand; a grid of a sane size opens the window.
TEST_F(UnderlayPagesTest, AssigningFilesByHandRefusesAHugeGrid)
{
    using namespace ui_test;
    fServer.SetAccess(kRole, QStringLiteral("fn_Rastr"), 2);
    ASSERT_NO_FATAL_FAILURE(Open());
    BgndGrid.LoadFromBase();
    Reopen();
    fForm->ShowPageForPicture(TParamsForm::pgRastr);
    int opened = 0;
    // Counts only the window of the manual assignment: for any other dialog the cast gives null
    // and adds 0.
    fBoxes.OnModal = [&](QDialog& d) { opened += qobject_cast<TRastrFilesGrid*>(&d) != nullptr; };
    // The sizes are typed and saved first, because the assignment works with the stored grid. The
    // boxes are emptied between the two clicks, so that what is left comes from the assignment.
    const auto assign = [&](const char* cols, const char* rows) {
        EXPECT_TRUE(TypeInto(Child<QLineEdit>("BgndGridColsEd"), QString::fromLatin1(cols)));
        EXPECT_TRUE(TypeInto(Child<QLineEdit>("BgndGridRowsEd"), QString::fromLatin1(rows)));
        EXPECT_TRUE(Click(Child<QPushButton>("BgndToNullSB")));
        fBoxes.Texts.clear();
        EXPECT_TRUE(Click(FindButton(fForm.get(), QStringLiteral("Назначение файлов вручную"))));
    };

    assign("1000", "1000");
    // The save itself takes the size; the refusal comes when the window is asked for. A thousand
    // by a thousand would be a million cells, against the 40 000 of the grid accepted below.
    EXPECT_EQ(BgndGrid.GridCols, 1000);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_TRUE(
        fBoxes.Texts[0].startsWith(QStringLiteral("Сетка подложки из 1000 столбцов и 1000 рядов слишком велика")))
        << S(fBoxes.Texts[0]);

    assign("200", "200");
    EXPECT_EQ(opened, 1) << "the largest grid the board holds";
    EXPECT_TRUE(fBoxes.Texts.filter(QStringLiteral("слишком велика")).isEmpty());
    // The lambda refers to the local counter, so it is taken off before the test ends and TearDown
    // runs.
    fBoxes.OnModal = nullptr;
}

TEST_F(UnderlayPagesTest, RasterFilesGoThroughTheFileDialogAndTheFits)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    BgndGrid.LoadFromBase();
    // Three by three cells, so that the column 2 and row 3 used below exist, each 500 by 500 to
    // begin with.
    BgndGrid.SetParams(0, 0, 3, 3, 500, 500, true, true, false, 0);
    Reopen();
    fForm->ShowPageForPicture(TParamsForm::pgRastr);
    TXSGridPro* grid = Child<TXSGridPro>("BgndFilesGrid");
    const QString path = TestBmp::WriteFile(
        fDir, QStringLiteral("sheet.bmp"), TestBmp::Rgb24(50, 40, [](int, int) { return QColor(Qt::gray); }));
    // Prepares the answers for the next file dialog. The values and the path are copied into the
    // lambda, as it runs only at the later click.
    const auto fill = [&](const QString& col, const QString& row, const QString& x, const QString& scale) {
        fBoxes.OnModal = [=](QDialog& d) {
            auto& dlg = static_cast<TEditFileForm&>(d);
            EXPECT_FALSE(dlg.FileColEd->isReadOnly());
            dlg.PathFileEd->setText(path);
            dlg.FileColEd->setText(col);
            dlg.FileRowEd->setText(row);
            dlg.FileXEd->setText(x);
            dlg.FileScaleEd->setText(scale);
            dlg.OkBtnClick();
        };
    };
    const QString files = QStringLiteral(
        "SELECT FilePath, FileCol, FileRow, Xo, CAST(Scale * 100 AS INTEGER) FROM user_bgnd_files WHERE UserId = 17");
    const QString cell = QStringLiteral("SELECT Width, Height FROM user_bgnd WHERE UserId = 17 AND IsDefault = 0");

    fill(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("2"));
    Child<QPushButton>("BgndFileNewSB")->click();
    ASSERT_EQ(grid->RowCount(), 2);
    // The page counts cells from 1 and the server from 0: column 2 and row 3 here are 1 and 2 in
    // the stored row.
    EXPECT_EQ(grid->Rows(1).mid(0, 7), (QStringList {path, "2", "3", "7", "0", "2", "1"}));
    EXPECT_EQ(fServer.SqlRows(files), QStringList {path + QStringLiteral("|1|2|7|200")});

    // The edit moves it to another cell.
    grid->SetRow(1);
    fill(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("-3"), QStringLiteral("0.5"));
    Child<QPushButton>("BgndFileEditSB")->click();
    EXPECT_EQ(fServer.SqlRows(files), QStringList {path + QStringLiteral("|0|0|-3|50")});

    // The fits ask first ("No" changes nothing), then store the cell or the scales.
    fBoxes.OnModal = nullptr;
    fBoxes.Texts.clear();
    grid->SetRow(1);
    fBoxes.Script = {TDialogAnswer::No()};
    Child<QPushButton>("FitGridToHWScaleSB")->click();
    ASSERT_EQ(fBoxes.Texts.size(), 1);
    EXPECT_TRUE(fBoxes.Texts[0].startsWith(QStringLiteral("Отмена результатов данной операции не возможна!")));
    EXPECT_EQ(fServer.SqlRows(cell), QStringList {QStringLiteral("500|500")});
    Child<QPushButton>("FitGridToHWScaleSB")->click();
    EXPECT_EQ(fServer.SqlRows(cell), QStringList {QStringLiteral("25|20")}) << "the image's 50 x 40 at 0.5";
    EXPECT_EQ(Child<QLineEdit>("BgndGridWidthEd")->text(), QStringLiteral("25"));
    EXPECT_EQ(Child<QLineEdit>("BgndGridHeightEd")->text(), QStringLiteral("20"));
    // Fits the cell to the image itself, 50 by 40, without regard to the scale of 0.5 that the
    // previous fit took into account.
    Child<QPushButton>("FitGridToWHSB")->click();
    EXPECT_EQ(fServer.SqlRows(cell), QStringList {QStringLiteral("50|40")});
    Child<QLineEdit>("BgndGridWidthEd")->setText(QStringLiteral("100"));
    Child<QLineEdit>("BgndGridHeightEd")->setText(QStringLiteral("60"));
    // The cell sizes were only typed and not saved, and the fit still uses them. The smaller of
    // the two ratios is taken so that the whole image fits: at 1.5 it is 75 by 60 in a cell of 100
    // by 60.
    Child<QPushButton>("FitScaleToGridSB")->click();
    EXPECT_EQ(fServer.SqlRows(files), QStringList {path + QStringLiteral("|0|0|-3|150")}) << "min(100/50, 60/40)";
    EXPECT_EQ(grid->Cells(5, 1), QStringLiteral("1.5"));

    // The manual assignment opens over the dialog.
    QString shown;
    fBoxes.OnModal = [&](QDialog& d) {
        if (qobject_cast<TRastrFilesGrid*>(&d))
            shown = d.windowTitle();
    };
    Child<QPushButton>("RastMeshSB")->click();
    EXPECT_EQ(S(shown), S(QStringLiteral("Назначение файлов растровой подложки")));

    // Deleting goes to the server.
    fBoxes.OnModal = nullptr;
    grid->SetRow(1);
    fForm->BgndFileDelSBClick();
    EXPECT_TRUE(fServer.SqlRows(files).isEmpty());
    EXPECT_EQ(grid->RowCount(), 1);
}

TEST_F(UnderlayPagesTest, LoadedRasterDefaultsShowOnThePageAndAreWhatTheSaveKeeps)
{
    fServer.SetAccess(kRole, QStringLiteral("fn_Rastr"), 2);
    ASSERT_NO_FATAL_FAILURE(Open());
    // The grid is loaded before the defaults are put on the server, so the user's own grid keeps
    // its width of 1000 and the two can be told apart.
    BgndGrid.LoadFromBase();
    // Defaults kept since the user's own grid was made.
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO user_bgnd (UserId, IsDefault, GridCols, GridRows, Width, "
                                           "Height) VALUES (17, 1, 4, 5, 700, 600);")));
    Reopen();
    fForm->ShowPageForPicture(TParamsForm::pgRastr);
    ASSERT_EQ(Child<QLineEdit>("BgndGridWidthEd")->text(), QStringLiteral("1000"));
    // Takes the defaults into the grid in use and into the edits. Both have to change: the save
    // below reads the page, so old numbers left there would overwrite the defaults.
    Child<QPushButton>("BgndFromNullSB")->click();
    EXPECT_EQ(BgndGrid.Width, 700);
    EXPECT_EQ(Child<QLineEdit>("BgndGridWidthEd")->text(), QStringLiteral("700"));
    EXPECT_EQ(Child<QLineEdit>("BgndGridColsEd")->text(), QStringLiteral("4"));
    Child<QPushButton>("BgndToNullSB")->click();
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT GridCols, GridRows, Width, Height FROM user_bgnd "
                                             "WHERE UserId = 17 ORDER BY IsDefault")),
        (QStringList {QStringLiteral("4|5|700|600"), QStringLiteral("4|5|700|600")}));
}

TEST_F(UnderlayPagesTest, RasterWritesTheServerRefusesKeepNothing)
{
    const QString path = TestBmp::WriteFile(
        fDir, QStringLiteral("sheet.bmp"), TestBmp::Rgb24(50, 40, [](int, int) { return QColor(Qt::gray); }));
    ASSERT_TRUE(fServer.Sql(QStringLiteral("INSERT INTO user_bgnd (UserId, IsDefault, GridCols, GridRows, Width, "
                                           "Height, isVisibleBgnd) VALUES (19, 0, 2, 2, 300, 300, 0);"
                                           "INSERT INTO user_bgnd_files (Id, UserId, FilePath, Scale) "
                                           "VALUES (5, 19, '%1', 1);")
                                .arg(path)));
    // A read-only session: the grid and the file rows are read, never written.
    ASSERT_NO_FATAL_FAILURE(Open(QStringLiteral("sidorov")));
    ASSERT_TRUE(ReadOnlyMode);
    BgndGrid.LoadFromBase();
    ASSERT_EQ(BgndGrid.FileCount(), 1);
    Reopen();
    fForm->ShowPageForPicture(TParamsForm::pgRastr);
    // The box would normally switch the underlay on at once. As the server refuses the change, the
    // grid in memory must stay as it was too.
    Child<QCheckBox>("IsVisPodlCB")->setChecked(true);
    EXPECT_FALSE(BgndGrid.isVisibleBgnd);
    Child<TXSGridPro>("BgndFilesGrid")->SetRow(1);
    Child<QPushButton>("FitGridToWHSB")->click();
    EXPECT_EQ(BgndGrid.Width, 300);
    EXPECT_EQ(Child<QLineEdit>("BgndGridWidthEd")->text(), QStringLiteral("300"));
    // Had it been stored, the scale would be min(300/50, 300/40) = 6, well apart from the 1 that
    // has to remain.
    Child<QPushButton>("FitScaleToGridSB")->click();
    EXPECT_DOUBLE_EQ(BgndGrid.Files[0].Scale, 1);
    EXPECT_EQ(fServer.SqlRows(QStringLiteral("SELECT Width, isVisibleBgnd FROM user_bgnd WHERE UserId = 19")),
        QStringList {QStringLiteral("300|0")});
}

// Works on the service without the page. The same file is added twice under different ids, so the
// placement has to follow the id: a change to the other entry is stored but does not move the
// drawing on screen, while a change to the current one does.
TEST_F(UnderlayPagesTest, StoringAnotherFilesPlacementLeavesTheCurrentDrawingWhereItIs)
{
    const QString path = Plan();
    ASSERT_NO_FATAL_FAILURE(Open());
    IUnderlaySettings& u = Service<IUnderlaySettings>();
    const int current = u.AddVectorFile(path, 1, 10, 20);
    const int other = u.AddVectorFile(path, 1, 0, 0);
    ASSERT_GT(other, current);
    u.SetActiveVectorFile(current);
    ASSERT_EQ(VectPodl.ActiveFileId, current);
    ASSERT_TRUE(u.EditVectorFile(other, 4, 500, 600));
    EXPECT_EQ(VectPodl.XOffset, 10);
    EXPECT_EQ(VectPodl.YOffset, 20);
    EXPECT_DOUBLE_EQ(VectPodl.Scale, 1);
    ASSERT_TRUE(u.EditVectorFile(current, 2, 30, 40));
    EXPECT_EQ(VectPodl.XOffset, 30);
    EXPECT_DOUBLE_EQ(VectPodl.Scale, 2);
}

// A picture of every page for whoever reviews the dialog (artefacts/settings-<page>.png), and
// a check that no caption is cut short.
TEST_F(ParamsFormTest, EveryPageShowsItsCaptionsWhole)
{
    // With a network chosen the page shows its name and its temperatures instead of the hint to
    // choose one.
    ActiveNetwork.Id = 1;
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString dir = ArtefactsDir();
    ASSERT_TRUE(QDir().mkpath(dir));
    // The captions are judged at the size the dialog asks for itself, not at one the test happened
    // to give it.
    fForm->resize(fForm->sizeHint());
    for (int page = 0; page < TParamsForm::PageCount; ++page) {
        SCOPED_TRACE(page);
        fForm->SelectPage(page);
        // Brings up the raster page, from which the selection above would lead away. For the other
        // pages it shows the page already selected.
        fForm->ShowPageForPicture(page);
        // The widths are right only after the layout has been worked out and the pending events
        // have run; measured earlier, a page just shown could report captions as cut.
        fForm->layout()->activate();
        QCoreApplication::processEvents();
        QWidget* shown = fForm->ParamsPages->currentWidget();
        QStringList clipped;
        // A caption is cut when its widget is narrower than its own minimum hint. Hidden widgets
        // and empty texts are passed over, and all offenders of a page are gathered, so one run
        // names them together with both widths.
        auto look = [&](QWidget* w, const QString& text) {
            if (w->isVisibleTo(fForm.get()) && !text.isEmpty() && w->width() < w->minimumSizeHint().width())
                clipped << QStringLiteral("%1 \"%2\": %3 < %4")
                               .arg(w->objectName(), text)
                               .arg(w->width())
                               .arg(w->minimumSizeHint().width());
        };
        // Labels that wrap are left out, because they answer a lack of width with another line and
        // not with a cut text.
        for (QLabel* l : shown->findChildren<QLabel*>())
            if (!l->wordWrap())
                look(l, l->text());
        for (QAbstractButton* b : shown->findChildren<QAbstractButton*>())
            look(b, b->text());
        for (QGroupBox* g : shown->findChildren<QGroupBox*>())
            look(g, g->title());
        EXPECT_TRUE(clipped.isEmpty()) << S(clipped.join(QStringLiteral("; ")));
        // The number of the page is padded to two digits, as in settings-03.png, so the files sort
        // in the order of the pages.
        EXPECT_TRUE(fForm->grab().save(
            QDir(dir).filePath(QStringLiteral("settings-%1.png").arg(page, 2, 10, QLatin1Char('0')))));
    }
}

// The main window's settings command opens the dialog through the program's wiring; after OK a
// changed kind of pipe diameter asks for a restart.
TEST(ParamsFormCommandTest, TheSettingsCommandOpensTheDialogAndAsksForARestart)
{
    TDevServer server(TDevServer::Demo(QStringLiteral("ivanov")));
    ASSERT_TRUE(server.Started()) << S(server.Error());
    TAppWiring wiring;
    auto client = std::make_unique<TClientStart>(server, QStringLiteral("ivanov"));
    // Start returns a value only when the start-up ended early, so an empty result means that the
    // main window is there.
    ASSERT_FALSE(client->Start().has_value());
    TMainCForm* f = client->Form();
    ASSERT_NE(f, nullptr);
    auto attached = wiring.Attach(*f);
    const int ispDiam = ParamSet.Tables.IspDiam;
    int shown = 0;
    client->Boxes.OnModal = [&](QDialog& d) {
        auto* form = qobject_cast<TParamsForm*>(&d);
        ASSERT_NE(form, nullptr);
        ++shown;
        form->SelectPage(TParamsForm::pgTables);
        // One step further among the three choices, and from 2 round to 0, so the value differs
        // from the current one wherever it starts. Without a change there would be no request for
        // a restart.
        form->findChild<QComboBox*>(QStringLiteral("IspDiamCBox"))->setCurrentIndex((ispDiam + 1) % 3);
        // Left to the answer: a positive one is the dialog's own OK, which saves.
    };
    f->RunCommand(QStringLiteral("acParams"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ParamSet.Tables.IspDiam, (ispDiam + 1) % 3);
    EXPECT_EQ(S(client->Boxes.Texts.last()),
        S(QStringLiteral("Изменен тип диаметров трубопроводов. Для вступления "
                         "изменений в силу необходимо перезагрузить \"Ведомир\"!")));
    // The command must not leave its dialog behind as a child of the main window, where each
    // further opening would add another.
    EXPECT_EQ(f->findChildren<QDialog*>().size(), 0);
    // The connection to the main window is ended before the client stops, while the window still
    // exists. This test has no fixture, so it also puts the global state back itself.
    attached.reset();
    client->Stop();
    ActiveKontur = {};
    ActiveIstok = {};
    ActiveNetwork = {};
    ActiveObjectId = -1;
    AccRules.clear();
    ParamSet = TParamSet();
}

} // namespace
