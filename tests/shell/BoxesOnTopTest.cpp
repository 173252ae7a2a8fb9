// The windows that stay on top (wait window, splash, tips) never cover a box the user must
// answer: real boxes stay on top themselves, and those windows are out of the way while a box
// is up and back after it, unless the work closed them meanwhile.
#include "platform/ui/Dialogs.h"
#include "shell/LogoForm.h"
#include "shell/TipsForm.h"
#include "shell/WaitForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TSeen
{
    bool boxOnTop = false;
    bool waitVisible = true;
    bool logoVisible = true;
    bool tipsVisible = true;
};

class BoxesOnTopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ShowWait();
        fLogo = new TLogoForm;
        fLogo->show();
        fTips = new TTipsForm;
        fTips->show();
    }
    void TearDown() override
    {
        while (WaitForm)
            HideWait();
        delete fLogo.data();
        delete fTips.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What the three windows looked like while the real box was up; the box is answered by
    // its default button once looked at, and `during` runs first.
    TSeen WhileTheBoxIsUp(const std::function<void()>& showBox, const std::function<void()>& during = {})
    {
        TSeen seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.boxOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.waitVisible = WaitForm && WaitForm->isVisible();
            seen.logoVisible = fLogo && fLogo->isVisible();
            seen.tipsVisible = fTips && fTips->isVisible();
            if (during)
                during();
            box->buttons().first()->click();
        });
        showBox();
        return seen;
    }

    QPointer<TLogoForm> fLogo;
    QPointer<TTipsForm> fTips;
};

TEST_F(BoxesOnTopTest, MessagesAndQuestionsShowAboveTheWindowsThatStayOnTop)
{
    ASSERT_FALSE(HasDialogAnswerer());
    const std::function<void()> boxes[] = {
        [] { ShowMessageBox(QStringLiteral("Текущий контур находится на вершине дерева контуров!")); },
        [] { MessageDlg(QStringLiteral("Выйти из \"Ведомир\"?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo); },
    };
    for (const auto& show : boxes) {
        const TSeen seen = WhileTheBoxIsUp(show);
        EXPECT_TRUE(seen.boxOnTop);
        EXPECT_FALSE(seen.waitVisible);
        EXPECT_FALSE(seen.logoVisible);
        EXPECT_FALSE(seen.tipsVisible);
        // Back once the box is answered.
        ASSERT_NE(WaitForm, nullptr);
        EXPECT_TRUE(WaitForm->isVisible());
        EXPECT_TRUE(fLogo->isVisible());
        EXPECT_TRUE(fTips->isVisible());
    }
}

TEST_F(BoxesOnTopTest, AWindowClosedWhileTheBoxIsUpStaysClosed)
{
    WhileTheBoxIsUp([] { ShowMessageBox(QStringLiteral("Связь с сервером прервана!")); },
        [this] {
            HideWait();
            fTips->close();
        });
    EXPECT_EQ(WaitForm, nullptr);
    EXPECT_FALSE(fTips && fTips->isVisible());
    EXPECT_TRUE(fLogo->isVisible());
}

TEST_F(BoxesOnTopTest, AnsweredBoxesAlsoFindTheWindowsOutOfTheWay)
{
    bool waitVisible = true;
    const TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogEvent&) {
        waitVisible = WaitForm && WaitForm->isVisible();
        return TDialogAnswer::Yes();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("Выйти из \"Ведомир\"?"), TMsgDlgType::Confirmation, TMsgDlgButtons::YesNo),
        TAnswer::Yes);
    SetDialogAnswerer(previous);
    EXPECT_FALSE(waitVisible);
    ASSERT_NE(WaitForm, nullptr);
    EXPECT_TRUE(WaitForm->isVisible());
}

} // namespace
