// The captions of the element passports as a user reads them, page by page and row by row,
// against the captions each passport must show: no caption of the form's own, none missing,
// none out of place. The expected lists are written out here by hand, not read from the
// declarations.

#include "PassportFixture.h"
#include "UserActions.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>

using namespace passport_test;

namespace {

// Pages, group captions, labels and the captions of check boxes and buttons, in the order the
// user reads them. A button showing "..." stands for a glyph, not a caption.
class TCaptionReader
{
public:
    explicit TCaptionReader(QWidget& form) : fForm(form) {}

    QStringList Read()
    {
        auto* pages = fForm.findChild<QTabWidget*>();
        if (!pages)
            return fOut;
        int shown = 0;
        for (int i = 0; i < pages->count(); ++i)
            shown += pages->isTabVisible(i) ? 1 : 0;
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabVisible(i))
                continue;
            // A lone page's tab is no caption the user reads apart from the form's.
            if (shown > 1)
                Add(pages->tabText(i));
            // A page not in front is hidden as a whole: what it shows is read within it.
            fPage = pages->widget(i);
            Widget(fPage);
        }
        return fOut;
    }

private:
    void Add(const QString& caption)
    {
        const QString c = ui_test::PlainCaption(caption);
        // A check box and the edit beside it carry the same caption: the user reads it once.
        if (!c.isEmpty() && c != QLatin1String("...") && (fOut.isEmpty() || fOut.last() != c))
            fOut << c;
    }

    void Widget(QWidget* w)
    {
        if (!w || (w != fPage && !w->isVisibleTo(fPage)) || w->objectName() == QLatin1String("PassImagesFrame1"))
            return;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            Add(l->text());
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            Add(b->text());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            Add(g->title());
            Walk(g->layout());
        } else if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            Widget(scroll->widget());
        } else {
            Walk(w->layout());
        }
    }

    void Item(QLayoutItem* it)
    {
        if (!it)
            return;
        if (it->widget())
            Widget(it->widget());
        else if (it->layout())
            Walk(it->layout());
    }

    void Walk(QLayout* layout)
    {
        if (!layout)
            return;
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            // A row that spans the form answers for both of its roles: read it once.
            for (int r = 0; r < form->rowCount(); ++r) {
                QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
                QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
                QLayoutItem* span = form->itemAt(r, QFormLayout::SpanningRole);
                Item(label);
                if (field != label)
                    Item(field);
                if (span != label && span != field)
                    Item(span);
            }
            return;
        }
        for (int i = 0; i < layout->count(); ++i)
            Item(layout->itemAt(i));
    }

    QWidget& fForm;
    QWidget* fPage = nullptr;
    QStringList fOut;
};

struct TExpectedCaptions
{
    const char* Key;
    QStringList Captions;
};

QStringList L(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

const std::vector<TExpectedCaptions>& ExpectedCaptions()
{
    static const std::vector<TExpectedCaptions> all = {
        {"TUselDatForm",
            L({"Параметры", "Наименование", "Геодезия, м", "Глубина заложения, м", "Дополнительная информация",
                "Изображения"})},
        {"TSchetDatForm",
            L({"Параметры", "Наименование", "Марка", "Диаметр, мм", "Геодезия, м", "Дата установки", "Дата поверки",
                "Дата посл. ремонта", "Дополнительная информация", "Изображения"})},
        {"TPNSDatForm",
            L({"Параметры", "Наименование", "Геодезия, м", "Напор на холостом ходу, м",
                "Сопротивление рабочего колеса, м*ч²/т", "Количество насосов", "Схема включения", "Установлен",
                "Изменение приходящего напора, м", "Догревать температуру в подающ. магистрали",
                "Дополнительная информация", "Изображения"})},
        {"THydroRezervWhaterForm",
            L({"Параметры", "Наименование", "Участвует в расчете", "Адрес", "Улица", "Дом", "Геодезия",
                "Высота воды в резервуаре, м", "Произв-ть скважины, м3/ч", "Выходное отверстие", "Диаметр, м",
                "Длина, м", "Напор на выходе, м", "Расход воды, м3/ч", "Насосная группа", "Марка насоса",
                "Количество насосов", "Мощность электромотора, кВт", "Схема включения", "Дополнительная информация",
                "Изображения"})},
        {"THydroKolodecForm",
            L({"Общие данные", "Наименование", "Тип", "Минимальное давление, м", "Расчетный расход, т/ч",
                "Принадлежность", "Материал", "Состояние", "Дата ввода", "Высотные отметки, м", "верх крышки",
                "верх трубы", "Дополнительная информация", "Изображения"})},
        {"TGeoLabDatForm", L({"Геодезия, м"})},
        {"TKadastrDatForm", L({"Номер", "Строения"})},
        {"TDrKolodecForm",
            L({"Параметры", "Наименование", "Геодезия, м", "Повысительная насосная станция", "ПНС", "Расход, л/с",
                "Напор, м", "Марка", "Дополнительная информация", "Изображения"})},
        {"TClearDatForm",
            L({"Параметры", "Наименование", "Геодезия, м", "Глубина выпуска, м", "Дополнительная информация",
                "Изображения"})},
    };
    return all;
}

} // namespace

class PassportCaptionsTest : public TPassportServerTest, public ::testing::WithParamInterface<TExpectedCaptions>
{
protected:
    void SetUp() override
    {
        Use(QString::fromLatin1(GetParam().Key));
        TPassportServerTest::SetUp();
    }
};

TEST_P(PassportCaptionsTest, TheFormShowsItsCaptionsInTheirOrder)
{
    SetAllRules(2);
    TSchemObject* obj = Object();
    QStringList shown;
    OnForm = [&](TPassportForm& f) {
        f.layout()->activate();
        shown = TCaptionReader(f).Read();
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    Open(obj);
    ASSERT_EQ(Shown, 1);
    EXPECT_EQ(S(shown.join(QStringLiteral(" | "))), S(GetParam().Captions.join(QStringLiteral(" | "))));
}

INSTANTIATE_TEST_SUITE_P(Expected, PassportCaptionsTest, ::testing::ValuesIn(ExpectedCaptions()),
    [](const ::testing::TestParamInfo<TExpectedCaptions>& i) { return std::string(i.param.Key); });

// Every control a passport's hooks reach is declared under its handle once; a declaration
// that lost one is reported, not found at run time as a null pointer.
TEST(PassportDeclarations, EveryHandleHasOneControl)
{
    for (const TPassportDecl& d : ElementPassports()) {
        SCOPED_TRACE(d.Key.toStdString());
        TPassportForm form(d);
        EXPECT_TRUE(form.DeclarationErrors().isEmpty())
            << form.DeclarationErrors().join(QStringLiteral("; ")).toStdString();
    }
    const TPassportDecl* well = FindElementPassport(QStringLiteral("THydroKolodecForm"));
    ASSERT_TRUE(well);
    ASSERT_GT(well->HandleCount, 0);
    TPassportDecl broken = *well;
    broken.Controls.removeIf([](const TControlDecl& c) { return c.Handle == 0; });
    TPassportForm form(broken);
    EXPECT_EQ(form.DeclarationErrors(), QStringList({QStringLiteral("handle 0: no control")}));
    EXPECT_THROW(form.Ctl<QComboBox>(0), EControlDeclaration);
}

// A passport opened from another stands above it while it is open; when it ends, whichever way,
// the one below is the open passport again, and none is left over at the end.
TEST(PassportDeclarations, APassportOpenedFromAnotherIsTheOpenOneUntilItEnds)
{
    const auto& passports = ElementPassports();
    ASSERT_GE(passports.size(), 2);
    const TPassportDecl& a = passports[0];
    const TPassportDecl& b = passports[1];
    ASSERT_EQ(OpenPassport(), nullptr);
    {
        TPassportForm outer(a);
        EXPECT_EQ(OpenPassport(), &outer);
        {
            TPassportForm inner(b, &outer);
            EXPECT_EQ(OpenPassport(), &inner);
        }
        EXPECT_EQ(OpenPassport(), &outer);

        // The one opened first goes first: the later one stays the open one.
        auto earlier = std::make_unique<TPassportForm>(a);
        auto later = std::make_unique<TPassportForm>(b);
        earlier.reset();
        EXPECT_EQ(OpenPassport(), later.get());
        later.reset();
        EXPECT_EQ(OpenPassport(), &outer);
    }
    EXPECT_EQ(OpenPassport(), nullptr);
}
