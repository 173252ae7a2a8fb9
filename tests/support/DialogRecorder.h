#pragma once
// Records every message box, question and modal form for the life of the
// object, answering each positively unless a script says otherwise.

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>

class TDialogRecorder
{
public:
    TDialogRecorder()
    {
        fPrevious = SetDialogAnswerer([this](const TDialogEvent& e) {
            // A real box takes the activation from the window under it while it is up, and
            // gives it back when it closes.
            QWidget* under = TakeActivation ? QApplication::activeWindow() : nullptr;
            QWidget box;
            if (TakeActivation) {
                box.show();
                QApplication::setActiveWindow(&box);
            }
            const TDialogAnswer a = Answer(e);
            if (TakeActivation) {
                box.hide();
                if (under)
                    QApplication::setActiveWindow(under);
            }
            return a;
        });
    }
    ~TDialogRecorder() { SetDialogAnswerer(fPrevious); }
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    QStringList Texts;
    QStringList Titles;
    std::deque<TDialogAnswer> Script;
    std::function<void(QDialog&)> OnModal;
    // Each box takes the activation as a real modal box does (a test of what a window does
    // when it loses and regains the activation to its own boxes).
    bool TakeActivation = false;

private:
    TDialogAnswer Answer(const TDialogEvent& e)
    {
        Texts << e.Text;
        Titles << e.Title;
        // A test fills in a modal form and presses its buttons itself.
        if (e.Kind == TDialogKind::Modal && OnModal)
            OnModal(*e.Dialog);
        if (!Script.empty()) {
            TDialogAnswer a = Script.front();
            Script.pop_front();
            return a;
        }
        return TDialogAnswer::OK();
    }

    TDialogAnswerer fPrevious;
};
