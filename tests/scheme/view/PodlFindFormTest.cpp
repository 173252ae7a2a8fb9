// The caption search on the vector underlay: which captions are offered and in what order,
// the binary walk that finds a caption by its beginning, completion while typing (case-
// insensitive, no completion after a character removed at the end, an unknown prefix left as
// typed), the drop-down list of eight with its scroll bar, and a dialog without captions that
// does nothing.

#include "scheme/objects/BgndLists.h"
#include "scheme/objects/BgndObj.h"
#include "scheme/view/PodlFindForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

class PodlFindFormTest : public testing::Test
{
protected:
    void SetUp() override { ClearUnderlayLists(); }
    void TearDown() override { ClearUnderlayLists(); }

    static void Buildings(const QStringList& caps)
    {
        ClearUnderlayLists();
        // Filled by hand: the lists count as filled until they are emptied again.
        EnsureUnderlayLists();
        for (const QString& c : caps) {
            auto* o = new TBgndObj();
            o->SetTip(TBgndObj::bkBuilding);
            o->SetCap(c);
            AddUnderlayObject(kBgndBuildings, o);
        }
    }

    static QStringList Offered(const TPodlFindForm& f)
    {
        QStringList out;
        for (const TCapRec& r : f.CapsArr.Caps)
            out << r.Caption;
        return out;
    }

    // Types text into the edit as a user would, one key at a time.
    static void Type(TPodlFindForm& f, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(f.CapEdit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(f.CapEdit, &release);
        }
    }
};

TEST_F(PodlFindFormTest, OnlyRealCaptionsAreOfferedInCaseInsensitiveOrder)
{
    Buildings({QStringLiteral("школа № 5"), QStringLiteral("Не задано, дом 1"), QStringLiteral("Дом"),
        QStringLiteral("Баня"), QStringLiteral("АЗС"), QStringLiteral("Больница"), QStringLiteral("аптека 3")});
    TPodlFindForm f;
    f.show();
    EXPECT_EQ(Offered(f),
        (QStringList {QStringLiteral("аптека 3"), QStringLiteral("Баня"), QStringLiteral("Больница"),
            QStringLiteral("школа № 5")}));
    // Each caption remembers its building.
    EXPECT_EQ(f.CapsArr.Caps[0].Index, 6);
    EXPECT_EQ(f.CapsArr.Caps[3].Index, 0);
    // The first caption stands in the edit.
    EXPECT_EQ(S(f.CapEdit->text()), "аптека 3");
    EXPECT_EQ(f.CapsArr.fItemIndex, 0);
}

TEST_F(PodlFindFormTest, TheWalkFindsACaptionByItsBeginning)
{
    TCapsArr a;
    for (const char* c : {"ALPHA", "BETA", "DELTA", "EPSILON", "GAMMA", "KAPPA", "OMEGA", "SIGMA", "ZETA"})
        a.Caps.append(TCapRec {QLatin1String(c), 0});
    struct
    {
        const char* Key;
        int Index;
    } cases[] = {{"alpha", 0}, {"be", 1}, {"D", 2}, {"eps", 3}, {"g", 4}, {"KAPPA", 5}, {"om", 6}, {"sig", 7}, {"z", 8},
        {"x", -1}, {"AB", -1}, {"ZETAS", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(a.FindCap(QLatin1String(c.Key)), c.Index) << c.Key;
    EXPECT_EQ(TCapsArr().FindCap(QStringLiteral("a")), -1);
}

TEST_F(PodlFindFormTest, TypingCompletesTheCaptionAndSelectsTheRest)
{
    Buildings({QStringLiteral("Школа № 5"), QStringLiteral("Баня"), QStringLiteral("Больница")});
    TPodlFindForm f;
    f.show();
    f.CapEdit->clear();
    LastCapText.clear();
    Type(f, QStringLiteral("шк"));
    EXPECT_EQ(S(f.CapEdit->text()), "Школа № 5");
    EXPECT_EQ(f.CapEdit->cursorPosition(), 2);
    EXPECT_EQ(S(f.CapEdit->selectedText()), "ола № 5");
    EXPECT_EQ(f.CapsArr.fItemIndex, 2);

    // Removing the last character of the completed text, nothing selected, does not complete
    // again.
    QTest::keyClick(f.CapEdit, Qt::Key_End);
    QTest::keyClick(f.CapEdit, Qt::Key_Backspace);
    EXPECT_EQ(S(f.CapEdit->text()), "Школа № ");
    EXPECT_FALSE(f.CapEdit->hasSelectedText());

    // A prefix that no caption has stays as typed.
    f.CapEdit->clear();
    LastCapText.clear();
    Type(f, QStringLiteral("Ю"));
    EXPECT_EQ(S(f.CapEdit->text()), "Ю");
    EXPECT_FALSE(f.CapEdit->hasSelectedText());
}

TEST_F(PodlFindFormTest, TheDropDownShowsEightCaptionsAndScrolls)
{
    QStringList caps;
    for (int i = 0; i < 20; ++i)
        caps << QStringLiteral("Строение %1").arg(i, 2, 10, QLatin1Char('0'));
    Buildings(caps);
    TPodlFindForm f;
    f.show();
    EXPECT_EQ(f.CapsSBar->maximum(), 12);
    EXPECT_EQ(f.height(), 60);
    f.CapBtn->click();
    EXPECT_TRUE(f.CapsListShown());
    EXPECT_EQ(f.height(), 135);
    ASSERT_EQ(f.CapsListBox->count(), 8);
    EXPECT_EQ(S(f.CapsListBox->item(0)->text()), "Строение 00");
    f.CapsSBar->setValue(10);
    ASSERT_EQ(f.CapsListBox->count(), 8);
    EXPECT_EQ(S(f.CapsListBox->item(0)->text()), "Строение 10");
    f.CapsListBoxClick(3);
    EXPECT_EQ(S(f.CapEdit->text()), "Строение 13");
    EXPECT_EQ(f.CapsArr.fItemIndex, 13);
    EXPECT_FALSE(f.CapsListShown());

    // Shown again, the list is built again from the underlay as it is now.
    f.hide();
    Buildings({QStringLiteral("Новый дом")});
    f.show();
    EXPECT_EQ(Offered(f), QStringList {QStringLiteral("Новый дом")});
    EXPECT_EQ(f.CapsSBar->maximum(), 0);
}

TEST_F(PodlFindFormTest, WithoutCaptionsNothingHappens)
{
    Buildings({QStringLiteral("Дом"), QStringLiteral("Не задано, улица")});
    TPodlFindForm f;
    f.show();
    EXPECT_TRUE(f.CapsArr.Caps.isEmpty());
    f.CapBtn->click();
    EXPECT_FALSE(f.CapsListShown());
    Type(f, QStringLiteral("До"));
    EXPECT_EQ(S(f.CapEdit->text()), "До");
    f.ShowBtnClick();
    EXPECT_TRUE(f.isVisible());
}

} // namespace
