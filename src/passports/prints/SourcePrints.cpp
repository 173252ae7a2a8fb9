// The prints of a source: the boiler house passport with its networks from the server, and the
// pump group window with its chart.

#include "passports/prints/PassportPrints.h"

#include "passports/consumers/IstNasosForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/chart/QtChartView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>

#include <memory>

namespace {

// A caption and its values a column each, each value after its own caption.
void Labelled(TPrintBuilder& b, const TPassportView& v, const QString& caption, const QList<TPrintItem>& values)
{
    QStringList cells;
    for (const TPrintItem& i : values)
        cells << QString::fromUtf8(i.Caption) + QLatin1Char(' ') + v.Text(QString::fromLatin1(i.Control));
    b.Columns(caption, cells);
}

// A value the network uses only where its flag is set; "Нет" otherwise.
QString Used(const TPrintRow& n, const char* flag, const char* field)
{
    return n.Flag(QString::fromLatin1(flag)) ? n.Text(QString::fromLatin1(field)) : kNo;
}

// The temperature schedule by the network type's base: heat networks supply/return, hot water
// return/cut-off; other bases have none.
QString Schedule(const TPrintRow& n)
{
    switch (n.Int(QStringLiteral("IdBase"))) {
    case 0:
        return n.Text(QStringLiteral("Tvod_p")) + QLatin1Char('/') + n.Text(QStringLiteral("Tvod_o"));
    case 1:
        return n.Text(QStringLiteral("Tvod_o")) + QLatin1Char('/') + n.Text(QStringLiteral("Tvod_ns"));
    default:
        return {};
    }
}

TReportBand NetworkBand(const TPrintRow& n)
{
    TPrintBuilder one;
    one.Item(QStringLiteral("Коммуникационная сеть:"), n.Text(QStringLiteral("CapNetwork")));
    one.Item(QStringLiteral("Тип сетей:"), n.Text(QStringLiteral("TipSeteiCap")));
    one.Item(QStringLiteral("Напор в подающей (м) :"), Used(n, "UseNaporP", "NaporP"));
    one.Item(QStringLiteral("Напор в обратной (м):"), Used(n, "UseNaporO", "NaporO"));
    one.Item(QStringLiteral("Фиксированный расход (т/ч):"), Used(n, "UseFixRashod", "FixRashod"));
    one.Item(QStringLiteral("Максимальный расход (т/ч):"), n.Text(QStringLiteral("MaxRashod")));
    one.Item(QStringLiteral("Фиксированная подпитка (т/ч):"), Used(n, "UseFixPodpitka", "FixPodpitka"));
    one.Item(QStringLiteral("Максимальная подпитка (т/ч):"), n.Text(QStringLiteral("MaxPodpitka")));
    one.Item(QStringLiteral("Темп. график:"), Schedule(n));
    // A blank line between two networks.
    one.Item(QString(), QString());
    return one.Stacked();
}

} // namespace

TReport SourcePrint(const TPassportView& v)
{
    // The networks first: a failed call shows no preview.
    PassportCalls::IstokNetworks(v.Form().CurrObjId, 0, 5);
    const QList<TPrintRow> networks = ReadRows(QStringLiteral("dspUchastki"));

    TPrintBuilder b;
    b.Title(QStringLiteral("Паспортные данные:"), v.Text(QStringLiteral("NameEdit")));
    b.Heading(QStringLiteral("Общие сведения"));
    const TPrintItem common[] = {{"Адрес:", "AddressEdit"}, {"Принадлежность:", "PrinCBox"},
        {"Начальник:", "OtvetCBox"}, {"Телефон:", "DBEdit10"}};
    PrintItems(b, v, common);
    // The heat values print as the passport shows them, whatever the user's unit.
    b.Heading(QStringLiteral("Основные данные"));
    b.Item(QStringLiteral("Геодезия:"), v.Text(QStringLiteral("DBEdit1")));
    Labelled(
        b, v, QStringLiteral("Расчетный расход в сети (т/ч):"), {{"Летний:", "DBEdit29"}, {"Зимний:", "DBEdit30"}});
    const TPrintItem powers[] = {{"Выдано теxн.условий (ГКал/ч):", "DBEdit15"},
        {"Потери в тепловых сетях (ГКал/ч):", "DBEdit16"}, {"Собственные нужды (ГКал/ч):", "DBEdit17"},
        {"Резерв тепловой мощности (ГКал/ч):", "DBEdit18"},
        {"Тепловая мощность установленного оборудования (ГКал/ч):", "DBEdit13"},
        {"Тепловая мощность присоединенных потребителей (ГКал/ч):", "DBEdit11"},
        {"Количество подключенных жилых домов:", "DBEdit28"}, {"Число жителей, пользующихся ГВС:", "DBEdit19"}};
    PrintItems(b, v, powers);
    b.Item(QStringLiteral("Протяженность тепловых сетей в твухтрубном исчислении (м)"), QString());
    Labelled(b, v, QString(),
        {{"Всего:", "DBEdit24"}, {"Магистр.:", "DBEdit25"}, {"Внутрикв. отоп.:", "DBEdit26"}, {"ГВС:", "DBEdit27"}});
    b.Item(QStringLiteral("Подпитка сетевой воды"), QString());
    const TPrintItem makeUp[] = {{"Тип:", "DBEdit33"}, {"Производительность:", "DBEdit34"}};
    PrintItems(b, v, makeUp);
    Labelled(b, v, QStringLiteral("Нормативная подпитка (т/ч):"), {{"летняя:", "DBEdit31"}, {"зимняя:", "DBEdit32"}});
    const TPrintItem rest[] = {{"Высота трубы (м):", "DBEdit20"}, {"Материал трубы (м):", "DBEdit21"},
        {"Площадь заним. терр. (м²):", "DBEdit23"}, {"Тип деаэрационной установки:", "DeaerCBox"}};
    PrintItems(b, v, rest);

    b.Heading(QStringLiteral("Котлы и хозяйство"));
    b.Item(QStringLiteral("Мазутное"), QString());
    const TPrintItem oil[] = {{"Размещение резервуаров хранения мазута:", "ComboBox1"},
        {"Количестсво резервуаров:", "DBEdit37"}, {"Общий объем резервуаров (м³):", "DBEdit36"},
        {"Объем одного резервуара (м³):", "DBEdit38"}};
    PrintItems(b, v, oil);
    b.Item(QStringLiteral("Газовое"), QString());
    const TPrintItem gas[] = {{"Расчетное давление в ГРУ:", "DBEdit39"},
        {"Тип комерческого прибора учета газа:", "DBEdit41"}, {"Диаметр ввода газопровода (мм):", "DBEdit40"},
        {"Предохранительный клапан:", "DBEdit42"}, {"Регулирующий клапан:", "DBEdit43"},
        {"Сбросной клапан:", "DBEdit44"}};
    PrintItems(b, v, gas);

    // The networks on a page of their own, one block per network in the server's order.
    b.Heading(QStringLiteral("Характеристики по сетям"), true);
    TReport& r = b.Report();
    r.RowCount = int(networks.size());
    r.RowBand = [networks](int row) { return NetworkBand(networks.at(row)); };

    b.AfterSummary();
    b.Heading(QStringLiteral("Дополнительная информация"));
    b.Memo(QStringLiteral("Система циркуляции"), v.Lines(QStringLiteral("DBMemo3")));
    b.Memo(QStringLiteral("Система подогрева"), v.Lines(QStringLiteral("DBMemo2")));
    b.Memo(QStringLiteral("Дополнительная информация"), v.Lines(QStringLiteral("DBMemo1")));
    return b.Take();
}

TReport PumpGroupPrint(const TIstNasosForm& w)
{
    TPrintBuilder b;
    b.Title(QStringLiteral("Паспортные данные"), w.IstCap);
    b.Heading(QStringLiteral("Насосная группа"));
    b.Item(QStringLiteral("Сеть:"), w.NetCap);
    const std::pair<const char*, QString> items[] = {{"Макс. напор насоса на холостом ходу (м):", w.DBEdit7->text()},
        {"Номинальный расход (т/ч):", w.DBEdit35->text()}, {"Сопр. рабочего колеса (м*ч²/т²):", w.DBEdit12->text()},
        {"Марки насосов:", w.DBEdit14->text()}, {"Количество:", w.DBEdit8->text()},
        {"Схема включения:", w.SposCBox->currentText()}};
    for (const auto& [caption, value] : items)
        b.Item(QString::fromUtf8(caption), value);

    // The chart as the window draws it now: a view of the print's own, off the screen and of the
    // window's size, takes its axes, series and points, so that the print outlives the window.
    auto view = std::make_shared<TQtChartView>();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(w.Chart1->size());
    view->Chart() = w.Chart1->Chart();
    view->Chart().Gradient = false;
    view->show();
    view->Refresh();
    TReportBand band;
    TReportCell cell;
    cell.Width = kPrintWidth;
    cell.Picture = [view](QPainter& p, const QRectF& rect) { view->Render(p, rect); };
    band.Cells << cell;
    band.MinHeight = 130;
    b.Report().Bands << band;
    return b.Take();
}
