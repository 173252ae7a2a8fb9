// The main window's scheme modes besides information and editor: moving the
// scheme with the mouse and selecting elements. Both write the editor state's
// modes, which the scheme windows and the scheme objects act on.

#include "platform/ui/Dialogs.h"
#include "scheme/model/EditorState.h"
#include "scheme/model/SchemServices.h"
#include "shell/CommandState.h"
#include "shell/Kontur.h"
#include "shell/MainCForm.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

namespace {
const QString kEditorBusy =
    QStringLiteral("Вы находитесь в режиме редактирования объекта. Нажмите кнопку записи или отмены изменеий.");

void SetSchemCursor(Qt::CursorShape shape) {
  if (ISchemWindows* windows = SchemWindowsService())
    for (ISchemWindow* w : windows->OpenWindows()) w->SetCursor(shape);
}

// An object is being edited: the palette's cancel command is enabled.
bool EditorBusy() {
  if (!EditorState.ModeFlags().Contains(emEditor)) return false;
  ISchemEditorTools* tools = SchemEditorToolsService();
  return tools && tools->PaletteCancelBtnEnabled();
}
}  // namespace

void TMainCForm::BuildModeCommands() {
  auto* bar = addToolBar(QStringLiteral("Сервис"));
  bar->setObjectName(QStringLiteral("ServiceToolBar"));

  acMoveScreen = new QAction(QStringLiteral("Перемещение схемы"), this);
  acMoveScreen->setObjectName(QStringLiteral("acMoveScreen"));
  acMoveScreen->setToolTip(QStringLiteral("Перемещение схемы"));
  acMoveScreen->setCheckable(true);
  connect(acMoveScreen, &QAction::triggered, this, &TMainCForm::acMoveScreenExecute);
  bar->addAction(acMoveScreen);
  bar->widgetForAction(acMoveScreen)->setObjectName(QStringLiteral("MoveModeBtn"));

  acSelElems = new QAction(QStringLiteral("Выделение"), this);
  acSelElems->setObjectName(QStringLiteral("acSelElems"));
  acSelElems->setToolTip(QStringLiteral("Режим выделения элементов схемы"));
  acSelElems->setCheckable(true);
  connect(acSelElems, &QAction::triggered, this, &TMainCForm::acSelElemsExecute);
  bar->addAction(acSelElems);
  bar->widgetForAction(acSelElems)->setObjectName(QStringLiteral("SelRegimBtn"));
}

void TMainCForm::ApplyEditorButtonRule(bool forMoveScreen) {
  if (KonturEdit && KonturEdit->text() == QString::fromUtf8(kKonturNotFound)) return;
  bool on = EditorAllowed();
  if (forMoveScreen && EditorState.ModeFlags().Contains(emSelect)) on = false;
  acEditObjMode->setEnabled(on);
}

void TMainCForm::acMoveScreenExecute() {
  // While an editor operation is under way only the checked state changes.
  if (EditorState.Operation() != opNil) return;
  if (acMoveScreen->isChecked()) {
    EditorState.SavedModeFlags = EditorState.ModeFlags();
    EditorState.SetModeFlags(TEditModes{emMoveScreen});
    InfoObjMode->setEnabled(false);
    acEditObjMode->setEnabled(false);
    acSelElems->setEnabled(false);
    SetSchemCursor(Qt::SizeAllCursor);
  } else {
    SetSchemCursor(Qt::ArrowCursor);
    EditorState.SetModeFlags(EditorState.SavedModeFlags);
    InfoObjMode->setEnabled(true);
    acSelElems->setEnabled(true);
    ApplyEditorButtonRule(true);
  }
}

void TMainCForm::acSelElemsExecute() {
  if (EditorBusy()) {
    ShowMessageBox(kEditorBusy);
    acSelElems->setChecked(false);
    return;
  }
  TEditModes flags = EditorState.ModeFlags();
  if (acSelElems->isChecked()) {
    flags.Exclude(emRuler);
    flags.Include(emSelect);
    EditorState.SetModeFlags(flags);
    InfoObjMode->setEnabled(false);
    acEditObjMode->setEnabled(false);
    acMoveScreen->setEnabled(false);
  } else {
    flags.Exclude(emSelect);
    EditorState.SetModeFlags(flags);
    InfoObjMode->setEnabled(true);
    acMoveScreen->setEnabled(true);
    ApplyEditorButtonRule(false);
  }
}
