// A picture of every declared passport as it opens, kept beside the build (artefacts/) for
// whoever reviews the forms, and a check that no caption of the form is cut short: every
// label, check box, button, group and page caption gets at least the width it asks for.

#include "ExternalReaders.h"
#include "PassportFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

using namespace passport_test;

class PassportPicturesTest : public TPassportServerTest, public ::testing::WithParamInterface<QString>
{
protected:
    void SetUp() override
    {
        Use(GetParam());
        TPassportServerTest::SetUp();
    }

    // The captions of the form that do not get the width their text needs.
    static QStringList Clipped(TPassportForm& f)
    {
        QStringList out;
        auto check = [&](QWidget* w, const QString& text) {
            if (w->isVisibleTo(&f) && !text.isEmpty() && w->width() < w->minimumSizeHint().width())
                out << QStringLiteral("%1 \"%2\": %3 < %4")
                           .arg(w->objectName(), text)
                           .arg(w->width())
                           .arg(w->minimumSizeHint().width());
        };
        for (QLabel* l : f.findChildren<QLabel*>())
            if (!l->wordWrap())
                check(l, l->text());
        for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
            check(b, b->text());
        for (QGroupBox* g : f.findChildren<QGroupBox*>())
            check(g, g->title());
        for (QTabBar* t : f.findChildren<QTabBar*>())
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i) && t->tabRect(i).width() < t->fontMetrics().horizontalAdvance(t->tabText(i)))
                    out << QStringLiteral("page \"%1\"").arg(t->tabText(i));
        return out;
    }
};

TEST_P(PassportPicturesTest, EachFormShowsItsCaptionsWhole)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    const QString dir = ArtefactsDir();
    ASSERT_TRUE(QDir().mkpath(dir));
    QStringList clipped;
    bool saved = false;
    OnForm = [&](TPassportForm& f) {
        f.show();
        f.layout()->activate();
        clipped = Clipped(f);
        saved = f.grab().save(QDir(dir).filePath(QStringLiteral("passport-%1.png").arg(GetParam())));
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(clipped.isEmpty()) << S(clipped.join(QStringLiteral("; ")));
}

INSTANTIATE_TEST_SUITE_P(Declared, PassportPicturesTest, ::testing::ValuesIn([] {
    std::vector<QString> keys;
    for (const TPassportDecl& d : ElementPassports())
        keys.push_back(d.Key);
    return keys;
}()),
    [](const ::testing::TestParamInfo<QString>& i) { return i.param.toStdString(); });

INSTANTIATE_TEST_SUITE_P(ChamberAndValves, PassportPicturesTest,
    ::testing::Values(QStringLiteral("TTkDatForm"), QStringLiteral("TZadDatForm"), QStringLiteral("TZadHydroDatForm")),
    [](const ::testing::TestParamInfo<QString>& i) { return i.param.toStdString(); });
