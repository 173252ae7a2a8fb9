/*
 * Imports rows of an Excel sheet into the database. Opening a workbook turns its caption row into
 * fCols, one entry per sheet column, and the grid shows these in the same order, so a grid row
 * number is also an index into fCols. Choosing an object kind sets fActiveObj, and the cell editor
 * then writes a field number of that kind into the column's entry through SetMapping. The import
 * needs both the columns and a kind; it reads the workbook again, builds statements row by row,
 * sends them to the server and lists a result for each.
 */
#include "sourcedata/grids/ExcelImportForm.h"

#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/sheet/SheetReader.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <deque>

namespace {

const QString kNotImported = QStringLiteral("Не импортировать");
// Shown in the grid for field 0, where the open list shows kNotImported instead.
const QString kNone = QStringLiteral("  -  ");
const QString kResultsHead = QStringLiteral("Результаты импорта");

// Text that is not a whole number, empty text included, gives the fallback. Zero and negative
// numbers are returned as typed, so a caller has to check the range itself.
int NumberOr(const QLineEdit* edit, int fallback)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

// -- the cell editor -------------------------------------------------------------------------

TExcelImpEditor::TExcelImpEditor(TExcelImportForm& form) : QStyledItemDelegate(&form), fForm(form) {}

QWidget* TExcelImpEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The sheet captions in column 0 stay read-only; a null editor means that the cell is not
    // edited.
    if (index.column() != 1)
        return nullptr;
    auto* list = new QComboBox(parent);
    list->setObjectName(QStringLiteral("MappingEdit"));
    list->setEditable(false);
    // This entry must stay first: the list index is stored as the field number, so 0 means not
    // imported and index 3 means ImpParams[2]. Sorting the list or putting another entry in front
    // would shift every mapping.
    list->addItem(kNotImported);
    const int kind = fForm.ActiveObj();
    if (kind >= 0 && kind < fForm.ImpElements().size()) {
        for (const TVDField& p : fForm.ImpElements()[kind].ImpParams)
            list->addItem(p.Cap);
    }
    // The cast is needed because createEditor is const, while an event filter is a non-const
    // QObject.
    list->installEventFilter(const_cast<TExcelImpEditor*>(this));
    return list;
}

void TExcelImpEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* list = static_cast<QComboBox*>(editor);
    const int row = index.row();
    // A row outside fCols, or a field number the list does not have, falls back to entry 0, not
    // imported.
    const int field = row >= 0 && row < fForm.ColCaps().size() ? fForm.ColCaps()[row].NVDField : 0;
    list->setCurrentIndex(field < list->count() ? field : 0);
}

void TExcelImpEditor::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    // The model is bypassed: SetMapping changes fCols, from which the import is built, and then
    // the text of the cell.
    fForm.SetMapping(index.row(), static_cast<QComboBox*>(editor)->currentIndex());
}

void TExcelImpEditor::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

// Gives the closed list the keys of a grid cell. In each branch that keeps the choice, commitData
// comes before closeEditor, because the value has to be read while the editor is still there.
bool TExcelImpEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* list = qobject_cast<QComboBox*>(watched);
    if (list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Just these three modifiers are tested, so an arrow key that arrives marked as a keypad
        // key still counts as plain.
        const bool plain = (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && plain && !list->view()->isVisible()) {
            // The grid takes the key: the choice is kept and the row above or below becomes current.
            emit commitData(list);
            emit closeEditor(list, NoHint);
            // Posted rather than sent, so the grid handles the arrow after this handler has
            // returned and the closing of the editor has been requested.
            QCoreApplication::postEvent(fForm.ParamsVST, new QKeyEvent(QEvent::KeyPress, key->key(), Qt::NoModifier));
            return true;
        }
        // Returning true also keeps Enter from travelling on to the dialog, where it could press a
        // button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit commitData(list);
            emit closeEditor(list, NoHint);
            return true;
        }
        // Closes without commitData, so fCols keeps the old field. The key stops here, since an
        // Escape that reached the dialog would close it.
        if (key->key() == Qt::Key_Escape) {
            emit closeEditor(list, RevertModelCache);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// -- the window ------------------------------------------------------------------------------

TExcelImportForm::TExcelImportForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ExcelImportForm"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    resize(617, 589);
    setSizeGripEnabled(true);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* fileBox = new QVBoxLayout;
    fileBox->addWidget(new QLabel(QStringLiteral("Наименование файла"), this));
    auto* fileRow = new QHBoxLayout;
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    OpenBtn = new QPushButton(QStringLiteral("Обзор"), this);
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    OpenBtn->setToolTip(QStringLiteral("Открыть Excel - файл"));
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(OpenBtn);
    fileBox->addLayout(fileRow);

    auto* state = new QGroupBox(QStringLiteral("Состояние"), this);
    auto* sl = new QVBoxLayout(state);
    StatusLabel = new QLabel(QStringLiteral("Файл не загружен"), state);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    sl->addWidget(StatusLabel);
    fileBox->addWidget(state);

    auto* grid = new QGridLayout;
    IdentLabel = new QLabel(QStringLiteral("Ключевое поле"), this);
    IdentLabel->setObjectName(QStringLiteral("IdentLabel"));
    SetCapCB = new QComboBox(this);
    SetCapCB->setObjectName(QStringLiteral("SetCapCB"));
    grid->addWidget(IdentLabel, 0, 0);
    grid->addWidget(SetCapCB, 0, 1);
    // Adds one labelled number field to the grid and returns the edit, so that the caller can keep
    // it in its member.
    const auto numberRow = [&](int row, const QString& caption, const QString& name, const QString& text) {
        auto* label = new QLabel(caption, this);
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(name);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    CapRowEdit = numberRow(1, QStringLiteral("Cтрока заголовков"), QStringLiteral("CapRowEdit"), QStringLiteral("1"));
    DataRowEdit =
        numberRow(2, QStringLiteral("Начало данных (строка)"), QStringLiteral("DataRowEdit"), QStringLiteral("2"));
    // Left empty by default, which makes the first empty cell the end of both the captions and the
    // data.
    SymbolEdit = numberRow(3, QStringLiteral("Символ конца данных"), QStringLiteral("SymbolEdit"), QString());
    SymbolEdit->setToolTip(QStringLiteral(
        "Располагается в первой ячейке последней строки,  а так же в последнем столбце строки заголовков"));
    fileBox->addLayout(grid);
    top->addLayout(fileBox, 1);

    PuskBtn = new QPushButton(QStringLiteral("Импорт"), this);
    PuskBtn->setObjectName(QStringLiteral("PuskBtn"));
    PuskBtn->setToolTip(QStringLiteral("Произвести импорт данных"));
    PuskBtn->setMinimumSize(90, 90);
    top->addWidget(PuskBtn, 0, Qt::AlignTop);
    root->addLayout(top);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* middle = new QWidget(splitter);
    auto* ml = new QHBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    auto* elem = new QGroupBox(QStringLiteral("Элемент"), middle);
    auto* el = new QVBoxLayout(elem);
    ObjectTV = new QTreeWidget(elem);
    ObjectTV->setObjectName(QStringLiteral("ObjectTV"));
    ObjectTV->setHeaderHidden(true);
    ObjectTV->setRootIsDecorated(false);
    ObjectTV->setToolTip(QStringLiteral("Выбирите тип объекта из списка"));
    el->addWidget(ObjectTV);
    auto* params = new QGroupBox(QStringLiteral("Параметры"), middle);
    auto* pl = new QVBoxLayout(params);
    ParamsVST = new QTreeWidget(params);
    ParamsVST->setObjectName(QStringLiteral("ParamsVST"));
    ParamsVST->setRootIsDecorated(false);
    ParamsVST->setHeaderLabels({QStringLiteral("Excel столбец"), QStringLiteral("Программное поле")});
    ParamsVST->header()->resizeSection(0, 175);
    ParamsVST->header()->resizeSection(1, 190);
    // A view does not take ownership of its delegate; this one is freed with the form, which its
    // constructor takes as parent.
    ParamsVST->setItemDelegate(new TExcelImpEditor(*this));
    ParamsVST->setEditTriggers(
        QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    pl->addWidget(ParamsVST);
    ml->addWidget(elem, 1);
    ml->addWidget(params, 1);
    ResultMemo = new QPlainTextEdit(splitter);
    ResultMemo->setObjectName(QStringLiteral("ResultMemo"));
    ResultMemo->setReadOnly(true);
    ResultMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ResultMemo->setPlainText(kResultsHead);
    splitter->addWidget(middle);
    splitter->addWidget(ResultMemo);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    root->addWidget(splitter, 1);

    // The kinds, with the model and network current now.
    fElements = BuildImpElements(ActiveObjectId, ActiveNetwork.Id);
    // The index stored with the item is what ObjectTVChange puts into fActiveObj, so fElements
    // must keep its order as long as the tree shows these items.
    for (int i = 0; i < fElements.size(); ++i) {
        auto* item = new QTreeWidgetItem(ObjectTV, {fElements[i].Cap});
        item->setData(0, Qt::UserRole, i);
    }
    // No kind is chosen at the start, so the user has to pick one before importing. The signals
    // are connected further down, so filling the tree does not run ObjectTVChange.
    ObjectTV->setCurrentItem(nullptr);
    ObjectTV->clearSelection();

    connect(OpenBtn, &QPushButton::clicked, this, &TExcelImportForm::OpenBtnClick);
    connect(PuskBtn, &QPushButton::clicked, this, &TExcelImportForm::PuskBtnClick);
    connect(ObjectTV, &QTreeWidget::itemSelectionChanged, this, &TExcelImportForm::ObjectTVChange);
    // A click on the mapping cell opens its list at once.
    connect(ParamsVST, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1)
            ParamsVST->editItem(item, 1);
    });
}

// Field numbers count from 1: field 2 is ImpParams[1]. Field 0, a number past the end and a form
// without a chosen kind all give the dash text.
QString TExcelImportForm::FieldCaption(int field) const
{
    if (field <= 0 || fActiveObj < 0 || fActiveObj >= fElements.size() ||
        field > fElements[fActiveObj].ImpParams.size())
        return kNone;
    return fElements[fActiveObj].ImpParams[field - 1].Cap;
}

void TExcelImportForm::FillGrid()
{
    ParamsVST->clear();
    for (int i = 0; i < fCols.size(); ++i) {
        auto* item = new QTreeWidgetItem(ParamsVST, {fCols[i].Cap, FieldCaption(fCols[i].NVDField)});
        // Tree items are not editable by default; without this flag neither a click nor a key
        // would open the list.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setToolTip(0, fCols[i].Cap);
        item->setToolTip(1, item->text(1));
        item->setData(0, Qt::UserRole, i);
    }
}

// Called by the cell editor with the list index as the field.
void TExcelImportForm::SetMapping(int row, int field)
{
    if (row < 0 || row >= fCols.size())
        return;
    // A combo box without a selection reports -1, which is stored as 0, not imported.
    fCols[row].NVDField = std::max(0, field);
    if (QTreeWidgetItem* item = ParamsVST->topLevelItem(row)) {
        item->setText(1, FieldCaption(fCols[row].NVDField));
        item->setToolTip(1, item->text(1));
    }
}

void TExcelImportForm::ObjectTVChange()
{
    // An emptied selection leaves the last chosen kind and its mappings in force.
    const QList<QTreeWidgetItem*> selected = ObjectTV->selectedItems();
    if (selected.isEmpty())
        return;
    fActiveObj = selected.first()->data(0, Qt::UserRole).toInt();
    // Field numbers refer to the parameters of one kind. Field 3 of the previous kind would name
    // an unrelated parameter of the new one, so the mappings start again from 0.
    for (TColumnCap& c : fCols)
        c.NVDField = 0;
    IdentLabel->setText(QStringLiteral("Ключевое поле (") + fElements[fActiveObj].CodField.Cap + QLatin1Char(')'));
    FillGrid();
}

// Used both for opening and for importing; the workbook is not kept in between. An import
// therefore takes its rows from a new read of the file, while the columns and mappings stay those
// found when it was opened. On failure the result is empty and the user has already been told.
std::optional<TSheetReader> TExcelImportForm::ReadBook()
{
    // Read aside while the window keeps painting; a refused workbook says why under the status.
    QString why;
    std::optional<TSheetReader> book;
    {
        // The inner block ends the wait window before the outcome is shown.
        TWaitScope wait;
        book = TSheetReader::OpenWaiting(fileName, &why);
    }
    if (!book) {
        StatusLabel->setText(QStringLiteral("Ошибка загрузки файла!"));
        ResultMemo->setPlainText(QStringLiteral("Книга не прочитана: ") + why);
    }
    return book;
}

void TExcelImportForm::OpenBtnClick()
{
    const QString name = GetOpenFileName(this, QString(), QString(), QStringLiteral("MS Excel|*.xls;*.xlsx"));
    // A cancelled dialog leaves the loaded workbook and its mappings as they were.
    if (name.isEmpty())
        return;
    fileName = name;
    FileEdit->setText(name);
    // Cleared before reading, so that after a failed read PuskBtnClick finds no columns and
    // refuses to import.
    fCols.clear();
    SetCapCB->clear();
    ParamsVST->clear();
    // The previous workbook and whatever its load said are gone while this one reads.
    StatusLabel->setText(QStringLiteral("Файл не загружен"));
    ResultMemo->setPlainText(kResultsHead);
    const int captionRow = NumberOr(CapRowEdit, 1);
    const std::optional<TSheetReader> book = ReadBook();
    if (!book)
        return;
    const QString symbol = SymbolEdit->text();
    // The columns up to the end symbol (an empty cell by default), within the sheet.
    for (int c = 1; c <= book->ColumnCount() + 1; ++c) {
        const QString caption = book->Cell(captionRow, c);
        if (caption == symbol)
            break;
        // Columns are stored without gaps from sheet column 1. With the default empty symbol,
        // captions "Code", "Name", "", "Note" give columns 1 and 2, and "Note" is not reached.
        fCols.append({c, caption, 0});
    }
    PuskBtn->setEnabled(true);
    StatusLabel->setText(QStringLiteral("Файл загружен"));
    for (const TColumnCap& c : fCols)
        SetCapCB->addItem(c.Cap);
    SetCapCB->setCurrentIndex(fCols.isEmpty() ? -1 : 0);
    FillGrid();
}

void TExcelImportForm::PuskBtnClick()
{
    // The message names what is missing: the workbook first, then the kind.
    if (fCols.isEmpty() || fileName.isEmpty())
        return ShowMessageBox(QStringLiteral("Файл не загружен"), this);
    if (fActiveObj < 0)
        return ShowMessageBox(QStringLiteral("Не выбран тип объекта"), this);
    ResultMemo->clear();
    const std::optional<TSheetReader> book = ReadBook();
    if (!book)
        return;
    const TImpElement& e = fElements[fActiveObj];
    // fCols[i] is sheet column i + 1, and the key list is filled in the same order, so list index
    // 2 means sheet column 3.
    const int keyCol = SetCapCB->currentIndex() + 1;
    const QString symbol = SymbolEdit->text();
    // Every statement is answered on its own ("[успешно]", "[не найден]", "[не удачно]"), but
    // they go out ahead of their answers, a window of them at a time (by count and by size,
    // well within what a server keeps waiting), so that the server works through the next ones
    // while this side reads the last: each line is filled when its answer is taken, in the
    // order the statements were sent.
    constexpr qsizetype kAhead = 256;
    // 1,048,576 characters of statement text may wait for answers at one time.
    constexpr qsizetype kAheadChars = 1 << 20;
    struct TSent
    {
        qint64 Id;
        // An index rather than a reference, because lines keeps growing while answers are
        // outstanding and may move its strings.
        qsizetype Line;
        qsizetype Chars;
    };
    qsizetype aheadChars = 0;
    TSocketConnection& server = *Dm->SConnection1;
    std::deque<TSent> sent;
    // Answers not taken when a lost connection ends the import are given up.
    const auto forget = qScopeGuard([&] {
        // The guard is declared after the queue, so it runs while the queue still exists. After a
        // complete import the queue is empty and nothing is given up.
        for (const TSent& s : sent)
            server.Forget(s.Id);
    });
    QStringList lines;
    const auto takeOne = [&] {
        // Taken off the queue before the answer is read, so if TakeCall throws, the guard does not
        // give up the same call again.
        const TSent s = sent.front();
        sent.pop_front();
        aheadChars -= s.Chars;
        QString& line = lines[s.Line];
        // A server error marks this one line and the import goes on. Any other exception leaves
        // the handler, ending the import.
        try {
            const bool found = server.TakeCall(s.Id, QStringLiteral("ClientQuery")).ToBool();
            line.prepend(found ? QStringLiteral("[успешно] ") : QStringLiteral("[не найден] "));
        } catch (const EServerError&) {
            line.prepend(QStringLiteral("[не удачно] "));
        }
    };
    {
        TWaitScope wait;
        Dm->cdsDop->Close();
        // Rows until the end symbol in the first cell; the sheet's end stops an end symbol that
        // never comes.
        for (int r = NumberOr(DataRowEdit, 2); r >= 1 && r <= book->RowCount() + 1; ++r) {
            // The row with the end symbol is not imported itself. With the default empty symbol, a
            // blank first cell ends the import even if filled rows follow.
            if (book->Cell(r, 1) == symbol)
                break;
            QString key;
            bool refused = false;
            const QList<TImpStatement> statements = RowStatements(e, fCols, *book, r, keyCol, key, refused);
            // A refused row sends nothing, so its line gets its mark here instead of from an
            // answer.
            if (refused) {
                lines << QStringLiteral("[не удачно] ") + key;
                continue;
            }
            for (const TImpStatement& s : statements) {
                // Takes the oldest answers until the new statement fits. With 1,000,000 characters
                // waiting, one of 100,000 would make 1,100,000, over the limit, so answers are
                // read first. The test for an empty queue lets a statement longer than the whole
                // limit go out alone.
                while (!sent.empty() && (qsizetype(sent.size()) == kAhead || aheadChars + s.Sql.size() > kAheadChars))
                    takeOne();
                // lines.size() is the index of the line appended just below, so the append has to
                // come after this. A row with several statements gets several lines with the same
                // key.
                sent.push_back({server.PostCall(QStringLiteral("ClientQuery"), {s.Sql}), lines.size(), s.Sql.size()});
                aheadChars += s.Sql.size();
                lines << key;
            }
        }
        // The last statements are still unanswered when the rows run out; without this their lines
        // would carry no result.
        while (!sent.empty())
            takeOne();
    }
    // The list is shown once all answers are in; an import ended by an exception does not get here
    // and leaves the memo empty.
    ResultMemo->setPlainText(lines.join(QLatin1Char('\n')));
    StatusLabel->setText(QStringLiteral("Данные обновлены!"));
}
