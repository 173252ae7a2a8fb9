#pragma once
// The one preview window of every printed report: pages the report's bands laid out, lets the
// user page through them and zoom, prints them through the print dialog and saves them as PDF,
// spreadsheet, HTML, RTF, metafile or text.

#include "platform/report/Report.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QStatusBar;
class QToolButton;
class TReportView;

class TPreviewForm : public QWidget
{
    Q_OBJECT

public:
    explicit TPreviewForm(QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Lays the report out (under the wait window, Esc stops it) and shows its first page,
    // whole. false when the user stopped it; the window then shows no pages.
    bool Preview(const TReport& report);

    int PageNumber() const;
    int PageCount() const;
    int Zoom() const;

    // Paging: to the first, the previous, the next and the last page.
    void ToFirstPage();
    void PriorPage();
    void NextPage();
    void ToLastPage();
    // The typed page number (Enter in PageNumberEdit): unreadable or below 1 goes to page 1,
    // beyond the last to the last.
    void GoToTypedPage();

    void ZoomMinus(); // by 50 while above 50
    void ZoomPlus(); // by 50
    void GoToTypedZoom(); // Enter in ScaleEdit; unreadable text gives 100
    void SetZoom(int percent);
    void FitPage();
    void FitWidth();

    // The print dialog, then the chosen pages to the printer.
    void DocPrint();
    // The save dialog, then the file in the format its extension (or the chosen filter) asks.
    void SaveDocument();
    // Saves to fileName as SaveDocument does after its dialog; filterIndex stands for the
    // dialog's chosen filter (0 PDF ... 5 text). Returns whether a file was written.
    bool SaveTo(const QString& fileName, int filterIndex);

    // The printer DocPrint prints on; its settings stay for the window's life.
    QPrinter& Printer() { return *fPrinter; }
    QString PageStatus() const;

    QWidget* FuncPanel;
    QToolButton* DocPrintBtn;
    QWidget* PagesPanel;
    QToolButton* ToFirstPageBtn;
    QToolButton* PrivientPageDocBtn;
    QLineEdit* PageNumberEdit;
    QLabel* PageCountLab;
    QToolButton* NextPageDocBtn;
    QToolButton* ToLastPageBtn;
    QWidget* ZoomPanel;
    QToolButton* FitPageBtn;
    QToolButton* FitWidthPageBtn;
    QToolButton* Zoom_plusBtn;
    QToolButton* Zoom_minusBtn;
    QLineEdit* ScaleEdit;
    QToolButton* ScaleBtn;
    QToolButton* SaveBtn;
    TReportView* QRPr1;
    QStatusBar* StatusBar1;
    QLabel* PageStatusLab;
    QLabel* ReadyLab;
    QMenu* ScalePopMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPage(int page);
    void ShowZoom();

    std::unique_ptr<TReport> fReport;
    std::unique_ptr<QPrinter> fPrinter;
};

// The open preview window, or nullptr.
extern TPreviewForm* PreviewForm;

// A new preview window titled `title`, shown centred on the screen: a free-standing window of the
// application, with a taskbar button of its own, not modal, open until the user closes it (it
// then frees itself). Opened from a modal window (`opener`), it stays usable beside that window
// and outlives it.
TPreviewForm* OpenPreviewWindow(const QString& title, QWidget* opener = nullptr);

// The save dialog's filter and the extension each of its entries stands for.
QString PreviewSaveFilter();
QString PreviewFilterExtension(int filterIndex);
