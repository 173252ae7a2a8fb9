#pragma once
// The bookmark window ("Закладки"): ten bookmark buttons (left release: go there, right
// release: set it from the scheme window), the caption of each, "с контуром" (going to a
// bookmark also makes its contour active) and the button that clears them all. It is made
// hidden with the main window's first showing and lives to the end; the main window's
// bookmark button shows and hides it. The scheme window's digit keys use the same bookmarks.
//
// User-interface thread only.

#include "shell/HotPoints.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QToolButton;

// The scheme window takes bookmark i's zoom and scroll positions; when WithKontur is on and
// the bookmark has a contour that the user's contour list offers to the user, that contour
// becomes the active one as well. A contour the list does not hold, or one closed to the
// user, leaves the contour as it is.
void GoToHotPoint(int i);
// Bookmark i takes the view and the active contour, and the bookmark window shows it.
void SetHotPointShown(int i, int x, int y, int scale);

class THotPointsForm : public QWidget
{
    Q_OBJECT
public:
    explicit THotPointsForm(QWidget* owner);
    ~THotPointsForm() override;

    std::array<QToolButton*, kHotPointCount> HotPointB {};
    std::array<QLineEdit*, kHotPointCount> CapEdit {};
    QToolButton* ClearAllSB = nullptr;
    QCheckBox* WithKonturCB = nullptr;

    // The edits as the bookmarks are: a set one enabled with its caption, a free one
    // disabled with "Свободно".
    void ShowHotPoints();
    // After the question, every bookmark becomes free and the settings file gets them at once.
    void ClearHotPoints();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CapEditChange(int i);
    // Beside the scheme: at the top right of the scheme window's drawing area.
    void PlaceBesideScheme();
    bool fPlaced = false;
};
