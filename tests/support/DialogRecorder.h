#pragma once
// Records every message box, question and modal form for the life of the
// object, answering each positively unless a script says otherwise.

#include "platform/ui/Dialogs.h"

#include <QStringList>

#include <deque>
#include <functional>

class TDialogRecorder
{
public:
    TDialogRecorder()
    {
        fPrevious = SetDialogAnswerer([this](const TDialogEvent& e) {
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
        });
    }
    ~TDialogRecorder() { SetDialogAnswerer(fPrevious); }
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    QStringList Texts;
    QStringList Titles;
    std::deque<TDialogAnswer> Script;
    std::function<void(QDialog&)> OnModal;

private:
    TDialogAnswerer fPrevious;
};
