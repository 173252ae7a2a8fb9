// Copies of a template panel: names unique in the window (1, 2, freed names reused, an empty
// name kept), children in the template's order and places, the template's texts and hidden
// state, bound handlers called with the copied button, and a class that cannot be copied
// refused before anything is made.

#include "platform/ui/CopyComponent.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds the panel that the tests copy, on a form of its own. The click handler captures this, so
// an instance must stay where it was built; each test keeps one as a local. The form owns the
// widgets through their Qt parents, so the plain pointers live as long as Form.
struct TTemplate
{
    QDialog Form;
    QWidget* Panel = nullptr;
    QLabel* Author = nullptr;
    QTextEdit* Memo = nullptr;
    QPushButton* Edit = nullptr;
    QList<QAbstractButton*> Senders;

    TTemplate()
    {
        Form.setObjectName(QStringLiteral("ForumForm"));
        auto* root = new QVBoxLayout(&Form);
        Panel = new QWidget(&Form);
        Panel->setObjectName(QStringLiteral("MessagePanel"));
        Panel->setProperty("MsgId", 0);
        auto* v = new QVBoxLayout(Panel);
        auto* top = new QHBoxLayout;
        // The caption gets no object name on purpose: it is the empty first entry in the lists
        // that Names returns.
        auto* caption = new QLabel(QStringLiteral("Автор:"), Panel);
        Author = new QLabel(QStringLiteral("Иванов"), Panel);
        Author->setObjectName(QStringLiteral("AuthorLab"));
        top->addWidget(caption);
        top->addWidget(Author, 1);
        v->addLayout(top);
        Memo = new QTextEdit(Panel);
        Memo->setObjectName(QStringLiteral("MessageMemo"));
        Memo->setReadOnly(true);
        Memo->setHtml(QStringLiteral("<b>Текст</b>"));
        v->addWidget(Memo);
        Edit = new QPushButton(QStringLiteral("Редактировать"), Panel);
        Edit->setObjectName(QStringLiteral("EditMsg"));
        Edit->setToolTip(QStringLiteral("Редактировать сообщение"));
        v->addWidget(Edit);
        root->addWidget(Panel);
        // Hidden explicitly before the form is shown, so Form.show() leaves it hidden and a copy
        // has a hidden state to take over.
        Panel->hide();
        // Senders records which button the handler was given, which tells a click on a copy from a
        // click on the template.
        BindClick(Edit, [this](QAbstractButton* sender) { Senders << sender; });
        Form.resize(400, 300);
        Form.show();
    }
};

// Lists only the direct children, in the order Qt keeps them. The panel's layout is a child object
// too, so the cast to QWidget drops it; the inner widgets of the text edit are one level deeper
// and never appear.
QStringList Names(QWidget* w)
{
    QStringList r;
    for (QObject* c : w->children())
        if (qobject_cast<QWidget*>(c))
            r << c->objectName();
    return r;
}

} // namespace

TEST(CopyComponentTest, CopiesAreNamedOneAndTwoAndFreedNamesAreReused)
{
    TTemplate t;
    QWidget* first = CopyComponent(t.Panel);
    QWidget* second = CopyComponent(t.Panel);
    EXPECT_EQ(first->objectName(), QStringLiteral("MessagePanel1"));
    EXPECT_EQ(second->objectName(), QStringLiteral("MessagePanel2"));
    EXPECT_EQ(Names(first),
        QStringList(
            {QString(), QStringLiteral("AuthorLab1"), QStringLiteral("MessageMemo1"), QStringLiteral("EditMsg1")}));
    EXPECT_EQ(Names(second),
        QStringList(
            {QString(), QStringLiteral("AuthorLab2"), QStringLiteral("MessageMemo2"), QStringLiteral("EditMsg2")}));
    // The copy becomes a sibling of the template, under the same form.
    EXPECT_EQ(first->parentWidget(), &t.Form);
    EXPECT_TRUE(first->isHidden()) << "the copy of a hidden template is hidden";
    // Both copies go, so number 1 is free again and the next copy takes it rather than 3.
    delete first;
    delete second;
    QWidget* again = CopyComponent(t.Panel);
    EXPECT_EQ(again->objectName(), QStringLiteral("MessagePanel1"));
    EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("AuthorLab1"))->text(), QStringLiteral("Иванов"));
    // Many at once are named as one after another would be, after the names already taken.
    const QList<QWidget*> more = CopyComponents(t.Panel, 2);
    // The copy in again holds number 1, so the two made together get 2 and 3. The size is asserted
    // first because the elements are indexed below.
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more[0]->objectName(), QStringLiteral("MessagePanel2"));
    EXPECT_EQ(Names(more[1]),
        QStringList(
            {QString(), QStringLiteral("AuthorLab3"), QStringLiteral("MessageMemo3"), QStringLiteral("EditMsg3")}));
}

TEST(CopyComponentTest, ACopyKeepsTheTemplatesStateLayoutAndHandlers)
{
    TTemplate t;
    QWidget* copy = CopyComponent(t.Panel);
    // The copy starts hidden like its template. It has to be shown and the event loop run once
    // before its layout gives the children the geometry compared below.
    copy->show();
    QTest::qWait(0);
    auto* memo = copy->findChild<QTextEdit*>(QStringLiteral("MessageMemo1"));
    auto* edit = copy->findChild<QPushButton*>(QStringLiteral("EditMsg1"));
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Текст"));
    // Its own text: what the copy is given leaves the template's as it was.
    memo->setPlainText(QStringLiteral("Другой"));
    // Looked up by the name without a number, which finds the template's own memo.
    EXPECT_EQ(t.Panel->findChild<QTextEdit*>(QStringLiteral("MessageMemo"))->toPlainText(), QStringLiteral("Текст"));
    EXPECT_EQ(edit->text(), QStringLiteral("Редактировать"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Редактировать сообщение"));
    EXPECT_EQ(copy->property("MsgId").toInt(), 0);
    // The same places: the memo below the author, the button below the memo.
    EXPECT_LT(copy->findChild<QLabel*>(QStringLiteral("AuthorLab1"))->geometry().bottom(), memo->geometry().top());
    // Both rectangles are in the copy's coordinates, so their edges can be compared directly.
    EXPECT_LT(memo->geometry().bottom(), edit->geometry().top());
    edit->click();
    ASSERT_EQ(t.Senders.size(), 1);
    EXPECT_EQ(t.Senders[0], edit);
    EXPECT_EQ(t.Senders[0]->parentWidget(), copy);
    // The template is still hidden here, but click() needs only an enabled button, not a visible
    // one.
    t.Edit->click();
    ASSERT_EQ(t.Senders.size(), 2);
    EXPECT_EQ(t.Senders[1], t.Edit) << "the template's own button is its sender";
}

TEST(CopyComponentTest, AClassWithoutAFactoryIsRefusedBeforeAnythingIsMade)
{
    TTemplate t;
    auto* slider = new QSlider(t.Panel);
    slider->setObjectName(QStringLiteral("Slider"));
    // The count is recursive over the whole form, so a half-made copy left anywhere under it would
    // change the number.
    const int before = int(t.Form.findChildren<QWidget*>().size());
    EXPECT_THROW(CopyComponent(t.Panel), ECopyError);
    EXPECT_EQ(int(t.Form.findChildren<QWidget*>().size()), before);
    // The factory returns a slider without a parent. Once the class is registered, the very panel
    // refused above can be copied, and the slider is found inside the copy with its number added.
    RegisterControlClass(QSlider::staticMetaObject, [] { return new QSlider; });
    QWidget* copy = CopyComponent(t.Panel);
    EXPECT_NE(copy->findChild<QSlider*>(QStringLiteral("Slider1")), nullptr);
}
