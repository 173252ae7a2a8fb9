#include "shell/DataTools.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <functional>

bool WritingToolAllowed()
{
    return EditorAllowed();
}

bool CheckWritingTool()
{
    if (WritingToolAllowed())
        return true;
    ShowMessageBox(QStringLiteral("Недостаточно прав для изменения данных!"));
    return false;
}

void SendClientQuery(const TSqlBatch& batch)
{
    // An empty batch returns before cdsDop is touched, so its rows stay open in that case.
    // Otherwise rows that a caller still reads from cdsDop are gone after this call.
    if (batch.IsEmpty())
        return;
    Dm->cdsDop->Close();
    ServerCalls::ClientQuery(*Dm->SConnection1, batch.Text());
}

// The result stays in cdsSpisok until the next request on that dataset, so a caller has to finish
// with one category before it asks for another.
void GetProblemElements(int kontur, int category)
{
    TClientDataSet& ds = *Dm->cdsSpisok;
    ds.Close();
    int network = ActiveNetwork.Id;
    int source = ActiveIstok.Id;
    ServerCalls::ProblemElements(*Dm->SConnection1, network, source, kontur, category);
    ds.Open();
    ds.First();
}

void GetUnrefinedList(int list)
{
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int model = ActiveObjectId;
    int kontur = ActiveKontur.Id;
    ServerCalls::Unrefined(*Dm->SConnection1, model, kontur, list);
    ds.Open();
    ds.First();
}

namespace {

QString Text(TClientDataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1String(field))->AsString();
}
int Int(TClientDataSet& ds, const char* field)
{
    return ds.FieldByName(QLatin1String(field))->AsInteger();
}

// The address caption of a row's address fields, each trimmed.
QString RowAddress(TClientDataSet& ds, const char* street)
{
    return MakeAddressCaption(Text(ds, street).trimmed(), Text(ds, "Number").trimmed(), Text(ds, "Block").trimmed(),
        Text(ds, "Structure").trimmed(), Text(ds, "VvodNumber").trimmed());
}

// Log entries: a header is a top-level entry of mode 3 without object; an item
// is a child of the last top-level entry.
void LogHeader(const QString& text)
{
    // The last argument tells the two kinds of entry apart: false adds a top-level entry, true a
    // child. An item therefore has to follow its header.
    MsgForm->AddMsg(text, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("3"), false);
}
void LogItem(const QString& text, int id, int logType, int mode)
{
    MsgForm->AddMsg(text, QString::number(id), QString::number(logType), QString::number(mode), true);
}

// One category of problem elements as the log shows it.
struct TProblemCategory
{
    // Code selects the list on the server, while LogType goes into the log entry. IdField names
    // the column with the element's id and has to exist in the rows of that category, as do the
    // columns RowText reads.
    int Code;
    const char* Header;
    int LogType;
    const char* IdField;
    std::function<QString(TClientDataSet&)> RowText;
};

// The order of the table is the order of the headers in the log. The table is built once, on the
// first call; the three pipe categories share one caption function and take their id from ID2D.
const QList<TProblemCategory>& ProblemCategories()
{
    static const std::function<QString(TClientDataSet&)> section = [](TClientDataSet& ds) {
        return SectionCaption(ds);
    };
    static const std::function<QString(TClientDataSet&)> cod = [](TClientDataSet& ds) { return Text(ds, "Cod"); };
    static const QList<TProblemCategory> categories = {
        {2, "Трубопроводы с проблемными узлами", 2, "ID2D", section},
        {22, "Закрытые трубопроводы", 2, "ID2D", section},
        {8, "Нетранзитные Трубопроводы, не ссылающиеся на источники", 2, "ID2D", section},
        {1, "Потребители", 1, "ID", [](TClientDataSet& ds) { return RowAddress(ds, "Cap"); }},
        {7, "Источники с более чем одним не транзитным трубопроводом", 7, "ID", cod},
        {3, "ТК и Узлы", 3, "ID", cod},
    };
    return categories;
}

// Without the log window the writers stop before any server request; only a warning is left, the
// user sees no message.
bool HaveLog()
{
    if (MsgForm)
        return true;
    qWarning("The message log is not there: the list is not written");
    return false;
}

} // namespace

void WriteProblemElementsToLog()
{
    if (!HaveLog())
        return;
    const int kontur = ParamSet.CalcIsts == 1 ? -ActiveKontur.Id : ActiveKontur.Id;
    const TWaitScope wait;
    MsgForm->ClearMsg();
    int total = 0;
    TClientDataSet& ds = *Dm->cdsSpisok;
    for (const TProblemCategory& c : ProblemCategories()) {
        GetProblemElements(kontur, c.Code);
        // A category without rows leaves no header behind.
        if (ds.IsEmpty())
            continue;
        LogHeader(QString::fromUtf8(c.Header));
        SetWaitMax(ds.RecordCount());
        // Numbering starts again in each category, while total runs on. With 3 rows in one
        // category and 2 in another the items read 1 to 3 and 1 to 2, and the last line says 5.
        // Rows are counted, so an element listed in two categories counts twice.
        int n = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            StepWait(1);
            LogItem(QString::number(++n) + QStringLiteral(": ") + c.RowText(ds), Int(ds, c.IdField), c.LogType, 1);
        }
        total += n;
    }
    LogHeader(QStringLiteral("Всего проблемных элементов: ") + QString::number(total));
}

void WriteUnrefinedToLog()
{
    if (!HaveLog())
        return;
    const TWaitScope wait;
    MsgForm->ClearMsg();
    LogHeader(QStringLiteral("Не уточненные элементы:"));
    TClientDataSet& ds = *Dm->cdsDop;
    GetUnrefinedList(1);
    SetWaitMax(ds.RecordCount());
    int n = 0;
    for (; !ds.Eof(); ds.Next()) {
        StepWait(1);
        const QString cod = Text(ds, "Cod");
        // A consumer with a code is shown by it; the address is put together only when the code is
        // empty.
        const QString text = cod.isEmpty() ? RowAddress(ds, "StreetCap") : cod;
        LogItem(QString::number(++n) + QStringLiteral(": ") + text + QStringLiteral(": ") + Text(ds, "Info"),
            Int(ds, "Id"), 1, 2);
    }
    ResetWait();
    // This refills cdsDop, the dataset the loop above has just read, so the consumers must be in
    // the log by now. GetUnrefinedList leaves the dataset on its first row, which is why neither
    // loop calls First.
    GetUnrefinedList(2);
    SetWaitMax(ds.RecordCount());
    int m = 0;
    for (; !ds.Eof(); ds.Next()) {
        StepWait(1);
        LogItem(QString::number(++m) + QStringLiteral(": ") + SectionCaption(ds) + QStringLiteral(": ") +
                Text(ds, "CheckInfo"),
            Int(ds, "Id2D"), 2, 2);
    }
    LogHeader(QStringLiteral("ВСЕГО ОШИБОК: ") + QString::number(n + m));
}

void RunGeodesy(const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, bool singleNetwork)
{
    if (!CheckWritingTool())
        return;
    // The wait window starts only after the answer and ends with this block, so it covers neither
    // the question nor the closing message.
    if (Request(QStringLiteral("Назначить геодезию. Продолжить?"))) {
        const TWaitScope wait;
        if (singleNetwork) {
            QStringList skipped;
            const TSqlBatch batch = BuildGeodesyBatch(objects, marks, ActiveObjectId, &skipped);
            // A caption that is not a height costs only its own mark: it is reported here and the
            // batch is still sent.
            for (const QString& caption : skipped)
                qWarning("Geodesy: the mark caption \"%s\" is not a height", qPrintable(caption));
            SendClientQuery(batch);
        }
    }
    ShowMessageBox(QStringLiteral("Анализ закончен!"));
}

namespace {

// Without the object arrays there is nothing for the tools to work on.
class TNoDataTools : public IDataToolsService
{
public:
    void SelectProblemPipes() override { Say(); }
    void AssignKadastrs() override { Say(); }
    void AnalyseTopology() override { Say(); }
    void MakeTrunkPipes() override { Say(); }
    void AssignGeodesy() override { Say(); }
    void ReadKadastrs() override { Say(); }
    void BindPipesToChannels() override { Say(); }
    void AlignPipesToMuid() override { Say(); }

private:
    static void Say() { ShowMessageBox(QStringLiteral("Схема не загружена: инструмент недоступен.")); }
};

} // namespace

IDataToolsService& IDataToolsService::NotRegistered()
{
    // One shared object without state, created on the first call; callers get a reference and do
    // not own it.
    static TNoDataTools none;
    return none;
}
