/*
 * Draws straight into a scheme window's back buffer, keeps a journal of geometry changes for
 * position caches, and supplies the do-nothing bodies of the interfaces' optional operations. A
 * cache remembers the stamp it last saw and later asks for the notes after it, following single
 * objects or rebuilding when the answer is false. The stamp, the note list and its starting stamp
 * are shared state that must move together; a hold stops both the stamp and the list until the
 * last one is released.
 */
#include "schemdefs/SchemServices.h"

#include <QImage>
#include <QPainter>
#include <QtDebug>

#include <atomic>

void PaintIntoWindow(ISchemWindow* window, const std::function<void(QPainter&)>& draw)
{
    if (!window)
        return;
    QImage* buffer = window->BackBuffer();
    if (!buffer || buffer->isNull())
        return;
    // Read once, so that the area drawn and the area shown are the same even if the callback
    // changes the window's state.
    const TIntRect clip = window->ClipR();
    {
        // The inner block ends the painter before the buffer is shown, so its drawing is finished
        // by then.
        QPainter p(buffer);
        p.setClipRect(clip.ToQRect());
        draw(p);
    }
    window->ShowArea(clip);
}

namespace {
quint64 gGeometryStamp = 0;
// The notes since gNotesFrom, one per stamp after it (gNotes[k] was noted at stamp
// gNotesFrom + k + 1); bounded, so that a load of many objects costs no memory here.
constexpr std::size_t kMaxGeometryNotes = 1 << 14;
std::vector<TSchemGeometryNote> gNotes;
// Outside a call, gGeometryStamp equals gNotesFrom plus the number of notes; the index arithmetic
// below relies on it.
quint64 gNotesFrom = 0;
// How many TSchemGeometryNotesHeld stand; read by whatever thread notes.
std::atomic<int> gNotesHeld {0};
} // namespace

quint64 SchemGeometryStamp()
{
    return gGeometryStamp;
}

void NoteSchemGeometryChange(const void* obj, int arrayIndex)
{
    if (gNotesHeld.load(std::memory_order_relaxed) > 0)
        return;
    ++gGeometryStamp;
    if (!obj) {
        // Raising the start to the new stamp makes every earlier stamp fail the range check, which
        // forces those caches to rebuild.
        gNotes.clear();
        gNotesFrom = gGeometryStamp;
        return;
    }
    if (gNotes.size() >= kMaxGeometryNotes) {
        // The older half goes: a cache asked since then keeps following one object at a time.
        const std::size_t drop = gNotes.size() / 2;
        // With 16384 notes the first 8192 go and the start rises by 8192, so the remaining notes
        // keep their stamps.
        gNotes.erase(gNotes.begin(), gNotes.begin() + std::ptrdiff_t(drop));
        gNotesFrom += drop;
    }
    gNotes.push_back(TSchemGeometryNote {obj, arrayIndex});
}

TSchemGeometryNotesHeld::TSchemGeometryNotesHeld()
{
    ++gNotesHeld;
}

TSchemGeometryNotesHeld::~TSchemGeometryNotesHeld()
{
    // The count must reach zero before the call, or the note would be ignored like those made
    // during the hold.
    if (--gNotesHeld == 0)
        NoteSchemGeometryChange();
}

bool SchemGeometryNotesSince(quint64 stamp, std::vector<TSchemGeometryNote>& out)
{
    out.clear();
    if (stamp < gNotesFrom || stamp > gGeometryStamp)
        return false;
    // With the start at 10 and the current stamp at 15, asking from 12 skips two notes and returns
    // those of 13, 14 and 15. Asking from 15 gives an empty list and true.
    out.assign(gNotes.begin() + std::ptrdiff_t(stamp - gNotesFrom), gNotes.end());
    return true;
}

// Defaults of the operations added after the first implementers: a safe "nothing".

int ISchemWindow::PopupUselsMenu(int, int)
{
    return 0;
}

void ISchemArrays::FindUselAt(int, int, int&, QString& idText, int, int& index)
{
    idText.clear();
    index = -1;
}

TSchemObject* ISchemArrays::ObjectAt(TObjType, int)
{
    return nullptr;
}

// The id is left untouched, so callers must test the result before reading it.
int ISchemArrays::FirstInKontur(TObjType, int, int&)
{
    return -1;
}

void ISchemArrays::UnSelectAll() {}

void ISchemArrays::SelectFromDataset(TClientDataSet&) {}

void ISchemArrays::RefreshPipeLabels(int, int, const TPipeLabCaps&) {}

void ISchemArrays::LoadPipeValves(int) {}

QString ISchemEditorTools::TempEditText()
{
    return {};
}

void ISchemWindow::SetCopyPasteMenuTag(int) {}

TSchemObject* ISchemArrays::AddObject(TObjType)
{
    return nullptr;
}

void ISchemEditorTools::PaletteEndObjectEdit() {}

void ISchemWindow::PopupIstokMenu(int, int, bool)
{
    qWarning("Scheme objects: this scheme window has no source menu");
}

void ISchemWindow::PopupDrClearMenu(int) {}

bool ISchemEditorTools::PaletteCancelBtnEnabled()
{
    return false;
}

void ISchemEditorTools::PaletteChooseNewTool(TNewTool) {}

bool ISchemEditorTools::PaletteSaveObjEnabled()
{
    return false;
}

void ISchemEditorTools::PaletteSaveObj() {}

bool ISchemEditorTools::PaletteCancelObjEnabled()
{
    return false;
}

void ISchemEditorTools::PaletteCancelObj() {}

void ISchemEditorTools::PaletteAddPointEDown() {}

void ISchemEditorTools::PaletteAddPolyGeom(int) {}

ISchemEditorTools::TNewLineParams ISchemEditorTools::PaletteNewLineParams()
{
    // The empty braces keep the struct's own member initialisers, so the defaults are changed in
    // the header.
    return {};
}

void ISchemWindow::ShowTextCaret(int, int) {}

void ISchemWindow::SetTextCaretPos(int, int) {}

void ISchemWindow::HideTextCaret() {}

void ISchemEditorTools::PaletteShowTextFont(const TTextFont&) {}

void ISchemEditorTools::PaletteSetSaveObjEnabled(bool) {}

bool ISchemEditorTools::BgndToSchemeOn()
{
    return false;
}

void ISchemEditorTools::SetBgndToSchemeOn(bool) {}

void ISchemEditorTools::PaletteContinuePipeAtEnd() {}

ISchemEditorTools::TNewTextParams ISchemEditorTools::PaletteNewTextParams()
{
    return {};
}

bool ISchemArrays::RemoveObject(TObjType, int)
{
    return false;
}

bool ISchemArrays::SelectAt(TObjType, int)
{
    return false;
}

bool ISchemArrays::SelectById(TObjType, int)
{
    return false;
}

void ISchemArrays::ClearRouteMarks() {}

void ISchemWindow::SetMeasurePanelVisible(bool) {}
