/*
 * Runs a print preview window: a report is laid out into pages, shown in a view, then printed or
 * exported from those same pages. Preview has to succeed first, since printing and saving return
 * at once while the view holds no pages. Page moves end in ShowPage, and zoom changes end in
 * ShowZoom; both read the value back from the view, so the fields show what it settled on. The
 * view thus holds the current page and zoom, while the labels and fields are only copies. The
 * window deletes itself when closed, and the global PreviewForm points to the one built last until
 * that one is destroyed.
 */
#include "shell/PreviewForm.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "shell/WaitProgress.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QWindow>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TPreviewForm* PreviewForm = nullptr;

namespace {

// In the order of the filters in PreviewSaveFilter, counted from 0: index 1 is "Excel files" there
// and ".xls" here. A format added to one list must go to the same place in the other, and the
// clamp in PreviewFilterExtension must grow with them.
const char* const kExtensions[] = {".pdf", ".xls", ".html", ".rtf", ".wmf", ".txt"};

QToolButton* FlatButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(hint);
    return b;
}

// The validator keeps letters and signs out while typing, but an empty field and 0 can still be
// entered, so GoToTypedPage and GoToTypedZoom handle both themselves. The validator is a child of
// the field and goes with it.
QLineEdit* DigitEdit(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new QIntValidator(0, 999999, e));
    e->setAlignment(Qt::AlignRight);
    e->setToolTip(hint);
    e->setFixedWidth(48);
    return e;
}

// Takes over widgets that were created on another parent: from here on the group owns them and
// deletes them with itself. They are laid out from left to right in list order.
QWidget* Group(QWidget* parent, const char* name, const QList<QWidget*>& items)
{
    auto* g = new QWidget(parent);
    g->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(2, 0, 2, 0);
    l->setSpacing(1);
    for (QWidget* w : items) {
        w->setParent(g);
        l->addWidget(w);
    }
    return g;
}

} // namespace

QString PreviewSaveFilter()
{
    return QStringLiteral("PDF files|*.pdf|Excel files|*.xls|Html files|*.html|RTF files|*.rtf|WMF files|*.wmf|"
                          "Text files|*.txt");
}

// An index outside the list is pulled to the nearest end instead of reading past the array: -1
// gives ".pdf" and 9 gives ".txt".
QString PreviewFilterExtension(int filterIndex)
{
    return QLatin1String(kExtensions[std::clamp(filterIndex, 0, 5)]);
}

TPreviewForm::TPreviewForm(QWidget* parent)
    : QWidget(parent,
          Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
              Qt::WindowCloseButtonHint),
      fPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("PreviewForm"));
    // Closing destroys the object, so the form has to be created with new, and a pointer kept by a
    // caller is dead once the window is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    resize(856, 808);
    // The newest window takes the global over from an older one that may still be open; the
    // destructor allows for this.
    PreviewForm = this;

    FuncPanel = new QWidget(this);
    FuncPanel->setObjectName(QStringLiteral("FuncPanel"));
    FuncPanel->setFixedHeight(37);
    DocPrintBtn = FlatButton(FuncPanel, "DocPrintBtn", QStyle::SP_DialogOkButton, QStringLiteral("Печать документа"));

    // The page and zoom controls start as children of the form because their panels do not exist
    // yet; Group moves them into PagesPanel and ZoomPanel.
    ToFirstPageBtn = FlatButton(
        this, "ToFirstPageBtn", QStyle::SP_MediaSkipBackward, QStringLiteral("Перейти к первой странице документа"));
    PrivientPageDocBtn = FlatButton(this, "PrivientPageDocBtn", QStyle::SP_MediaSeekBackward,
        QStringLiteral("Перейти к предыдущей странице документа"));
    PageNumberEdit = DigitEdit(this, "PageNumberEdit", QStringLiteral("1"), QStringLiteral("Номер текущей страницы"));
    PageCountLab = new QLabel(QStringLiteral("/ 1"), this);
    PageCountLab->setObjectName(QStringLiteral("PageCountLab"));
    NextPageDocBtn = FlatButton(
        this, "NextPageDocBtn", QStyle::SP_MediaSeekForward, QStringLiteral("Перейти к следующей странице документа"));
    ToLastPageBtn = FlatButton(
        this, "ToLastPageBtn", QStyle::SP_MediaSkipForward, QStringLiteral("Перейти к последней странице документа"));
    PagesPanel = Group(FuncPanel, "PagesPanel",
        {ToFirstPageBtn, PrivientPageDocBtn, PageNumberEdit, PageCountLab, NextPageDocBtn, ToLastPageBtn});

    FitPageBtn =
        FlatButton(this, "FitPageBtn", QStyle::SP_TitleBarNormalButton, QStringLiteral("Показать страницу целиком"));
    FitWidthPageBtn = FlatButton(
        this, "FitWidthPageBtn", QStyle::SP_TitleBarMaxButton, QStringLiteral("Подогнать страницу по ширине"));
    Zoom_plusBtn =
        FlatButton(this, "Zoom_plusBtn", QStyle::SP_ArrowUp, QStringLiteral("Увеличить масштаб отображения"));
    Zoom_minusBtn =
        FlatButton(this, "Zoom_minusBtn", QStyle::SP_ArrowDown, QStringLiteral("Уменьшить масштаб отображения"));
    ScaleEdit = DigitEdit(this, "ScaleEdit", QStringLiteral("100"), QStringLiteral("Текущий масштаб отображения"));
    ScaleBtn = FlatButton(this, "ScaleBtn", QStyle::SP_ToolBarVerticalExtensionButton,
        QStringLiteral("Выбрать масштаб отображения из списка"));
    ZoomPanel =
        Group(FuncPanel, "ZoomPanel", {FitPageBtn, FitWidthPageBtn, Zoom_plusBtn, Zoom_minusBtn, ScaleEdit, ScaleBtn});

    SaveBtn =
        FlatButton(FuncPanel, "SaveBtn", QStyle::SP_DialogSaveButton, QStringLiteral("Сохранить документ в файл"));

    auto* strip = new QHBoxLayout(FuncPanel);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(DocPrintBtn);
    strip->addWidget(PagesPanel);
    strip->addWidget(ZoomPanel);
    strip->addStretch();
    strip->addWidget(SaveBtn);

    QRPr1 = new TReportView(this);
    QRPr1->setObjectName(QStringLiteral("QRPr1"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    PageStatusLab = new QLabel(QStringLiteral("Страница: 1 из 1"), StatusBar1);
    PageStatusLab->setMinimumWidth(110);
    ReadyLab = new QLabel(QStringLiteral("Готово"), StatusBar1);
    ReadyLab->setMinimumWidth(50);
    StatusBar1->addWidget(PageStatusLab);
    StatusBar1->addWidget(ReadyLab);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FuncPanel);
    // The stretch of 1 gives the view all spare height, so the toolbar and the status bar keep
    // theirs when the window grows.
    layout->addWidget(QRPr1, 1);
    layout->addWidget(StatusBar1);

    ScalePopMenu = new QMenu(this);
    ScalePopMenu->setObjectName(QStringLiteral("ScalePopMenu"));
    for (int percent : {10, 25, 50, 75, 100, 125, 150, 200, 400, 800, 1600, 2400, 3200}) {
        QAction* a = ScalePopMenu->addAction(QString::number(percent));
        a->setData(percent);
        // The percentage is captured by value, so each menu entry keeps its own number after the
        // loop has ended.
        connect(a, &QAction::triggered, this, [this, percent] { SetZoom(percent); });
    }

    connect(ToFirstPageBtn, &QToolButton::clicked, this, &TPreviewForm::ToFirstPage);
    connect(PrivientPageDocBtn, &QToolButton::clicked, this, &TPreviewForm::PriorPage);
    connect(NextPageDocBtn, &QToolButton::clicked, this, &TPreviewForm::NextPage);
    connect(ToLastPageBtn, &QToolButton::clicked, this, &TPreviewForm::ToLastPage);
    connect(Zoom_minusBtn, &QToolButton::clicked, this, &TPreviewForm::ZoomMinus);
    connect(Zoom_plusBtn, &QToolButton::clicked, this, &TPreviewForm::ZoomPlus);
    connect(FitPageBtn, &QToolButton::clicked, this, &TPreviewForm::FitPage);
    connect(FitWidthPageBtn, &QToolButton::clicked, this, &TPreviewForm::FitWidth);
    connect(ScaleBtn, &QToolButton::clicked, this,
        [this] { ScalePopMenu->popup(ScaleBtn->mapToGlobal(ScaleBtn->rect().bottomLeft())); });
    connect(DocPrintBtn, &QToolButton::clicked, this, &TPreviewForm::DocPrint);
    connect(SaveBtn, &QToolButton::clicked, this, &TPreviewForm::SaveDocument);
    // Enter and Escape in the two fields are caught in eventFilter, not through signals of the
    // fields.
    PageNumberEdit->installEventFilter(this);
    ScaleEdit->installEventFilter(this);
}

// Returns a visible window that has no pages yet; the caller fills it through Preview. The opener
// may be null, in which case neither the screen nor the transient parent is set. The window has no
// parent and frees itself on closing, so the caller must not delete it as its owner.
TPreviewForm* OpenPreviewWindow(const QString& title, QWidget* opener)
{
    auto* preview = new TPreviewForm(nullptr);
    preview->setWindowTitle(title);
    if (QScreen* screen = opener ? opener->screen() : nullptr)
        preview->setScreen(screen);
    // Its design size is taller than a laptop's screen: bounded by the screen, centred on it.
    CentreOnScreen(*preview);
    // A modal window blocks every window that is not its own; the preview is the application's,
    // so it is tied to the modal opener only as a transient window: usable while the opener
    // runs, and left open when the opener goes.
    if (opener && opener->window()->windowHandle()) {
        // Asking for the id forces the native window into being; before the first show
        // windowHandle() would otherwise be null and the tie to the opener would be skipped.
        preview->winId();
        if (QWindow* own = preview->windowHandle())
            own->setTransientParent(opener->window()->windowHandle());
    }
    preview->show();
    return preview;
}

TPreviewForm::~TPreviewForm()
{
    // Closing an older preview must not clear the pointer to a newer one: with A opened before B,
    // destroying A leaves PreviewForm at B.
    if (PreviewForm == this)
        PreviewForm = nullptr;
}

// Lays out the form's own copy of the report and shows the result. Returns false when the user
// cancelled the layout.
bool TPreviewForm::Preview(const TReport& report)
{
    fReport = std::make_unique<TReport>(report);
    std::shared_ptr<TReportPages> pages;
    {
        // Lives only in this block, so the wait indicator is gone before the view and the labels
        // are updated.
        TWaitProgress progress;
        pages = std::make_shared<TReportPages>(*fReport, progress);
    }
    if (pages->Cancelled()) {
        // A cancelled layout is not shown in part: the view is left without pages, which makes
        // PageCount 0 and turns DocPrint and SaveTo into no-ops.
        QRPr1->SetPages(nullptr);
        return false;
    }
    QRPr1->SetPages(pages);
    // As new pages arrive: the first page, whole.
    PageStatusLab->setText(QStringLiteral("Страница 1 из %1").arg(PageCount()));
    PageNumberEdit->setText(QStringLiteral("1"));
    PageCountLab->setText(QStringLiteral("/ %1").arg(PageCount()));
    // The fitted zoom is worked out by the view, so ShowZoom has to come after it to pick up the
    // new percentage.
    QRPr1->ZoomToFit();
    ShowZoom();
    return true;
}

int TPreviewForm::PageNumber() const
{
    return QRPr1->PageNumber();
}

int TPreviewForm::PageCount() const
{
    return QRPr1->Pages() ? QRPr1->Pages()->Count() : 0;
}

int TPreviewForm::Zoom() const
{
    return QRPr1->Zoom();
}

QString TPreviewForm::PageStatus() const
{
    return PageStatusLab->text();
}

// The page number is read back from the view after the move, so the label and the field agree with
// the page on display rather than with the argument.
void TPreviewForm::ShowPage(int page)
{
    QRPr1->SetPageNumber(page);
    PageStatusLab->setText(QStringLiteral("Страница %1 из %2").arg(PageNumber()).arg(PageCount()));
    PageNumberEdit->setText(QString::number(PageNumber()));
}

void TPreviewForm::ToFirstPage()
{
    if (PageNumber() > 1)
        ShowPage(1);
}

void TPreviewForm::PriorPage()
{
    if (PageNumber() > 1)
        ShowPage(PageNumber() - 1);
}

void TPreviewForm::NextPage()
{
    if (PageNumber() < PageCount())
        ShowPage(PageNumber() + 1);
}

void TPreviewForm::ToLastPage()
{
    if (PageNumber() < PageCount())
        ShowPage(PageCount());
}

// Brings what was typed into range before moving. In a document of 12 pages "40" goes to page 12,
// while "0" or an empty field goes to page 1.
void TPreviewForm::GoToTypedPage()
{
    bool ok = false;
    int page = PageNumberEdit->text().toInt(&ok);
    if (!ok || page < 1)
        page = 1;
    // Without pages the count is 0, and the inner maximum keeps the target at 1.
    if (page > PageCount())
        page = std::max(1, PageCount());
    ShowPage(page);
}

void TPreviewForm::ShowZoom()
{
    ScaleEdit->setText(QString::number(Zoom()));
}

void TPreviewForm::SetZoom(int percent)
{
    QRPr1->SetZoom(percent);
    ShowZoom();
}

// Steps down by 50 only while the result stays above 0: 120 becomes 70, then 20, and there it
// stays. When no step is possible the field is still rewritten, which replaces typed text that was
// never applied.
void TPreviewForm::ZoomMinus()
{
    if (Zoom() > 50)
        SetZoom(Zoom() - 50);
    else
        ShowZoom();
}

void TPreviewForm::ZoomPlus()
{
    SetZoom(Zoom() + 50);
}

// An empty field gives 100, not the zoom in use before.
void TPreviewForm::GoToTypedZoom()
{
    bool ok = false;
    const int percent = ScaleEdit->text().toInt(&ok);
    // A zoom of 0 would show nothing at all: it reads as unreadable.
    SetZoom(ok && percent > 0 ? percent : 100);
}

void TPreviewForm::FitPage()
{
    QRPr1->ZoomToFit();
    ShowZoom();
}

void TPreviewForm::FitWidth()
{
    QRPr1->ZoomToWidth();
    ShowZoom();
}

// Returning true keeps the handled key from the field itself. Escape in the page field drops the
// typed text and puts back the current page; in the zoom field it takes the normal path.
bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == PageNumberEdit || watched == ScaleEdit)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == PageNumberEdit)
                GoToTypedPage();
            else
                GoToTypedZoom();
            return true;
        }
        if (key == Qt::Key_Escape && watched == PageNumberEdit) {
            PageNumberEdit->setText(QString::number(PageNumber()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TPreviewForm::DocPrint()
{
    const TReportPages* pages = QRPr1->Pages();
    if (!pages)
        return;
    // The printer belongs to the form, so what was chosen in this dialog is still set when the
    // same window prints again.
    QPrintDialog dialog(fPrinter.get(), this);
    dialog.setMinMax(1, pages->Count());
    dialog.setFromTo(1, pages->Count());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    const Qt::WindowStates before = windowState();
    showMinimized();
    // The window is restored before the answer is looked at, so it comes back after a cancelled
    // dialog too.
    const bool confirmed = ExecModal(dialog, windowTitle()) == QDialog::Accepted;
    setWindowState(before & ~Qt::WindowMinimized);
    showNormal();
    if (!confirmed)
        return;
    // The whole document is printed unless the user picked a page range; a choice of 3 to 5 prints
    // just these pages.
    int first = 1, last = pages->Count();
    if (fPrinter->printRange() == QPrinter::PageRange) {
        first = fPrinter->fromPage();
        last = fPrinter->toPage();
    }
    if (!PrintReport(*pages, *fPrinter, first, last))
        ShowMessageBox(QStringLiteral("Ошибка печати!"), this);
}

void TPreviewForm::SaveDocument()
{
    int filterIndex = 0;
    const QString fileName = GetSaveFileName(this, QString(), QString(), PreviewSaveFilter(), &filterIndex);
    if (fileName.isEmpty())
        return;
    SaveTo(fileName, filterIndex);
}

// Exports the pages on display and returns true only when the file was written. The format follows
// from the final file name, not directly from the chosen filter.
bool TPreviewForm::SaveTo(const QString& chosen, int filterIndex)
{
    const TReportPages* pages = QRPr1->Pages();
    if (!pages)
        return false;
    QString fileName = chosen;
    // The filter counts only for a name without an extension: "report" with index 1 becomes
    // "report.xls", but "report.html" with index 0 stays as typed.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += PreviewFilterExtension(filterIndex);
    const std::optional<TReportFormat> format = ReportFormatForFile(fileName);
    if (!format) {
        ShowMessageBox(QStringLiteral("Данный формат не поддерживается!"), this);
        return false;
    }
    TExportResult result;
    QString error;
    {
        TWaitProgress progress;
        result = ExportReport(*pages, fileName, *format, progress, &error);
    }
    if (result == TExportResult::Failed) {
        ShowMessageBox(QStringLiteral("Ошибка экспорта!"), this);
        return false;
    }
    // An export that neither failed nor was written gives false without a message.
    return result == TExportResult::Written;
}
