#include "shell/DataTools.h"

#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

namespace {

// Hides the wait window when the tool leaves, however it leaves.
class TWaitGuard {
public:
  TWaitGuard() { ShowWait(); }
  ~TWaitGuard() { HideWait(); }
  TWaitGuard(const TWaitGuard&) = delete;
  TWaitGuard& operator=(const TWaitGuard&) = delete;
};

}  // namespace

bool WritingToolAllowed() { return EditorAllowed(); }

void SendClientQuery(const TSqlBatch& batch) {
  if (batch.IsEmpty()) return;
  Dm->cdsDop->Close();
  Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {batch.Text()});
}

void RunGeodesy(const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, bool singleNetwork) {
  if (!WritingToolAllowed()) {
    ShowMessageBox(QStringLiteral("Недостаточно прав для изменения данных!"));
    return;
  }
  if (Request(QStringLiteral("Назначить геодезию. Продолжить?"))) {
    TWaitGuard wait;
    if (singleNetwork) {
      QStringList skipped;
      const TSqlBatch batch = BuildGeodesyBatch(objects, marks, ActiveObjectId, &skipped);
      for (const QString& caption : skipped)
        qWarning("Geodesy: the mark caption \"%s\" is not a height", qPrintable(caption));
      SendClientQuery(batch);
    }
  }
  ShowMessageBox(QStringLiteral("Анализ закончен!"));
}
