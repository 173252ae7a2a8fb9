// The flat speed button driven by real mouse events on the offscreen platform: hot and pushed
// states, the drop part, clicks, auto-check, the accelerating repeat and the hover watchdog.

#include "platform/ui/FlatSpeedButton.h"
#include "platform/ui/ImageList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QDataStream>
#include <QPointer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <array>

namespace {

QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Gives no sign of whether the condition was met or the time ran out, so callers must check the
// condition themselves afterwards.
void WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
}

// Puts one 53 x 27 button on a shown host window and moves the real cursor about, so that hot and
// pushed states come from events and not from direct calls.
class FlatSpeedButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache of renderings is shared by all buttons in the process, so it is emptied before
        // and after each test.
        CacheClear();
        host.resize(240, 120);
        button = new TSpeedButtonKru(&host);
        button->SetBounds(20, 20, 53, 27);
        host.show();
        // Mouse events reach the button only once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        Away();
    }

    void TearDown() override
    {
        Away();
        CacheClear();
    }

    // Sets the global cursor position, then lets the enter and leave events it causes be delivered
    // before returning.
    void MoveTo(QWidget* w, QPoint p)
    {
        QCursor::setPos(w->mapToGlobal(p));
        QCoreApplication::processEvents();
    }
    // A third of the way in, for the test button at (17, 9), which is clear of a drop part at the
    // right edge or in the lower right corner.
    void Over(QWidget* w) { MoveTo(w, QPoint(w->width() / 3, w->height() / 3)); }
    // The point (230, 110) lies in the 240 x 120 host but outside the buttons the tests put on it.
    void Away() { MoveTo(&host, QPoint(230, 110)); }
    // The same point that Over moves to, so presses are sent where the cursor already is.
    QPoint Centre(QWidget* w) { return QPoint(w->width() / 3, w->height() / 3); }
    // A point of the host far from the button, in the button's coordinates.
    QPoint Outside() { return button->mapFrom(&host, QPoint(230, 110)); }

    QWidget host;
    // Owned by the host through its parent. A test that deletes it early must set this to null.
    TSpeedButtonKru* button = nullptr;
};

} // namespace

TEST_F(FlatSpeedButton, StartsAsAPlainSingleBorderedButton)
{
    TSpeedButtonKru fresh(&host);
    EXPECT_EQ(fresh.size(), QSize(28, 28));
    EXPECT_EQ(fresh.Painter()->Width(), 28);
    EXPECT_EQ(fresh.Border(), KruSingleBorder);
    EXPECT_EQ(fresh.BtnFrameColor(), 0xC66931);
    EXPECT_EQ(fresh.SelectedColor(), 0xEFD3C6);
    EXPECT_EQ(fresh.Spacing(), 2);
    EXPECT_EQ(fresh.Painter()->BkColor(), clBtnFace);
    EXPECT_TRUE(fresh.AutoHot());
    EXPECT_FALSE(fresh.AutoCheck());
    EXPECT_EQ(fresh.ImageIndex(), -1);
    for (int i = 0; i < TGliphs::giCount; ++i)
        EXPECT_EQ(fresh.Gliphs()->Index(TGliphs::TIndex(i)), -1);
}

TEST_F(FlatSpeedButton, GlyphChoiceFollowsTheState)
{
    TCustomImageList list(8, 8);
    // Twenty images make all the indexes used below valid, the highest being 12.
    for (int i = 0; i < 20; ++i)
        list.Add(Solid(8, 8, qRgb(i * 10, 0, 0)));
    enum { N = 10, P = 7, C = 5, NH = 12, CH = 6, D = 11, CD = 8 };
    // Indexes in the order normal, push, check, normal hot, check hot, disable, check disable.
    using TSet = std::array<int, TGliphs::giCount>;
    const TSet normal = {N, -1, -1, -1, -1, -1, -1};
    // One state of the button with the image expected for it. A missing state image falls back to
    // another one, and adjusted then tells that the picture has to be altered to show the state.
    // Checked and disabled without an image of its own, for example, falls back to the checked
    // image 5, adjusted. A hot XP face is adjusted even when it has a hot image.
    struct TCase
    {
        const char* name;
        TKruButtonBorder border;
        TSet gliphs;
        bool checked, hot, pushed, enabled;
        int index;
        bool adjusted;
    } cases[] = {
        {"normal", KruFlatBorder, normal, false, false, false, true, N, false},
        {"hot without a hot image", KruFlatBorder, normal, false, true, false, true, N, true},
        {"hot with its image", KruFlatBorder, {N, -1, -1, NH, -1, -1, -1}, false, true, false, true, NH, false},
        {"hot on an XP face", KruXPBorder, {N, -1, -1, NH, -1, -1, -1}, false, true, false, true, NH, true},
        {"disabled without a disabled image", KruFlatBorder, normal, false, false, false, false, N, true},
        {"disabled with its image", KruFlatBorder, {N, -1, -1, -1, -1, D, -1}, false, false, false, false, D, false},
        {"pushed with its image", KruFlatBorder, {N, P, -1, -1, -1, -1, -1}, false, true, true, true, P, false},
        {"pushed without", KruFlatBorder, normal, false, true, true, true, N, true},
        {"checked", KruFlatBorder, {N, -1, C, -1, -1, -1, -1}, true, false, false, true, C, false},
        {"checked without a checked image", KruFlatBorder, normal, true, false, false, true, N, true},
        {"checked and hot", KruFlatBorder, {N, -1, C, -1, CH, -1, -1}, true, true, false, true, CH, false},
        {"checked and disabled", KruFlatBorder, {N, -1, C, -1, -1, -1, CD}, true, false, false, false, CD, false},
        {"checked, disabled, no image", KruFlatBorder, {N, -1, C, -1, -1, -1, -1}, true, false, false, false, C, true},
        {"no images", KruFlatBorder, {-1, -1, -1, -1, -1, -1, -1}, false, false, false, true, -1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each case, so no state is carried over from the one before.
        TSpeedButtonKru b(&host);
        b.SetBounds(100, 20, 28, 28);
        b.show();
        // The list is set before the indexes because indexes are checked against it.
        b.SetImageList(&list);
        b.SetBorder(c.border);
        for (int i = 0; i < TGliphs::giCount; ++i)
            b.Gliphs()->SetIndex(TGliphs::TIndex(i), c.gliphs[i]);
        b.SetChecked(c.checked);
        b.setEnabled(c.enabled);
        // Set directly with the cursor elsewhere; the glyph is read before the event loop runs, so
        // the hover check cannot clear the state first.
        if (c.hot)
            b.SetHot(true);
        if (c.pushed)
            b.SetPushed(true);
        EXPECT_EQ(b.Painter()->Index(), c.index);
        EXPECT_EQ(b.Painter()->Adjusted(), c.adjusted);
    }

    // A drawn sign takes minus its kind, always adjusted.
    button->SetButtonKind(KruBKDownArrow);
    button->UpdateGlyph();
    EXPECT_EQ(button->Painter()->Index(), -int(KruBKDownArrow));
    EXPECT_TRUE(button->Painter()->Adjusted());
}

TEST_F(FlatSpeedButton, ImageIndexesAreCheckedAgainstTheImageList)
{
    TCustomImageList list(8, 8);
    for (int i = 0; i < 3; ++i)
        list.Add(Solid(8, 8, 0xFF000000));
    TCustomImageList empty(8, 8);

    button->SetImageList(&list);
    // The list holds three images, so 5 is out of range. Here the button quietly falls back to -1,
    // while the setters of Gliphs below throw for the same value.
    button->SetImageIndex(5);
    EXPECT_EQ(button->ImageIndex(), -1);
    button->SetImageIndex(2);
    EXPECT_EQ(button->ImageIndex(), 2);
    EXPECT_EQ(button->Painter()->Index(), 2);
    button->SetImageIndex(-4);
    EXPECT_EQ(button->ImageIndex(), -1);

    // With an empty list there is nothing to check against, so any number is stored as given, even
    // a negative one.
    button->SetImageList(&empty);
    button->Gliphs()->SetImageIndexNormal(0);
    button->Gliphs()->SetImageIndexPush(-3);
    EXPECT_EQ(button->Gliphs()->ImageIndexNormal(), 0);
    EXPECT_EQ(button->Gliphs()->ImageIndexPush(), -3);

    button->SetImageList(&list);
    try {
        button->Gliphs()->SetImageIndexCheck(5);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "Неверный номер изображения (5)");
    }
    // The refused value was not stored; the index is still the initial -1.
    EXPECT_EQ(button->Gliphs()->ImageIndexCheck(), -1);
    button->Gliphs()->SetImageIndexCheck(2);
    EXPECT_EQ(button->Gliphs()->ImageIndexCheck(), 2);
}

TEST_F(FlatSpeedButton, GliphsErrorsAndStreaming)
{
    try {
        // The set of indexes cannot exist without an owner.
        TGliphs orphan(nullptr);
        FAIL() << "no error";
    } catch (const EKruButtonError& e) {
        EXPECT_STREQ(e.what(), "AOwner=nil");
    }
    QObject stranger;
    try {
        button->Gliphs()->Assign(&stranger);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Невозможно конвертировать объект QObject в TGliphs");
    }

    // The button has no image list here, so 10 and 11 are accepted unchecked.
    button->Gliphs()->SetImageIndexNormal(10);
    button->Gliphs()->SetImageIndexDisable(11);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        button->Gliphs()->SaveToStream(out);
    }
    TSpeedButtonKru copy(&host);
    QSignalSpy changed(copy.Gliphs(), &TGliphs::OnChanged);
    {
        QDataStream in(bytes);
        copy.Gliphs()->LoadFromStream(in);
    }
    EXPECT_EQ(copy.Gliphs()->ImageIndexNormal(), 10);
    EXPECT_EQ(copy.Gliphs()->ImageIndexDisable(), 11);
    EXPECT_EQ(copy.Painter()->Index(), 10);
    // Loading replaces the whole set but reports a single change, not one for each index.
    EXPECT_EQ(changed.count(), 1);

    // Three bytes short, so the data ends inside the set. Loading must throw and leave the
    // target's index at -1, not half filled.
    QDataStream cut(bytes.left(bytes.size() - 3));
    TSpeedButtonKru other(&host);
    EXPECT_THROW(other.Gliphs()->LoadFromStream(cut), EConvertError);
    EXPECT_EQ(other.Gliphs()->ImageIndexNormal(), -1);

    // Null is allowed and resets the indexes to -1.
    copy.SetGliphs(nullptr);
    EXPECT_EQ(copy.Gliphs()->ImageIndexNormal(), -1);
    copy.SetGliphs(button->Gliphs());
    EXPECT_EQ(copy.Gliphs()->ImageIndexDisable(), 11);
}

TEST_F(FlatSpeedButton, DropPartIsPlacedByStyleAndBorder)
{
    // The scroll-bar extent depends on the widget style in use, so the expected strip is computed
    // and not fixed.
    const int arrow = button->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, button);
    const int strip = std::min(18, arrow); // (53 + 2) / 3, at most a scroll-bar arrow
    // With an extent of 16 the strip would be 16 wide and start at 20 + 53 - 16 = 57, leaving the
    // painter 37 of the 53 pixels. The small KruBSDrop part lies over the button instead, so the
    // painter keeps the full width; it ends at 72, one pixel short of the button's right edge at
    // 73.
    struct TCase
    {
        TKruButtonStyle style;
        TKruButtonBorder border;
        QRect child;
        int painterWidth;
        TKruButtonKind kind;
        bool transparent;
    } cases[] = {
        {KruBSDropDown, KruFlatBorder, QRect(20 + 53 - strip, 20, strip, 27), 53 - strip, KruBKDownArrow, false},
        {KruBSDropRight, KruFlatBorder, QRect(20 + 53 - strip, 20, strip, 27), 53 - strip, KruBKRightArrow, false},
        {KruBSDrop, KruFlatBorder, QRect(20 + 53 - 10, 20 + 27 - 10, 9, 9), 53, KruBKDownArrow, true},
        {KruBSDrop, KruSingleBorder, QRect(20 + 53 - 9, 20 + 27 - 9, 8, 8), 53, KruBKDownArrow, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << int(c.style) << " border " << int(c.border));
        // Going back to the normal style removes the drop part, so each case builds its own from
        // the start.
        button->SetStyle(KruBSNormal);
        EXPECT_EQ(button->ChildButton(), nullptr);
        EXPECT_EQ(button->Painter()->Width(), 53);
        button->SetBorder(c.border);
        button->SetStyle(c.style);
        TSpeedButtonKru* child = button->ChildButton();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->geometry(), c.child);
        // The drop part is a sibling of the button, not its child. Its geometry is therefore in
        // host coordinates, and the button itself has to move, hide and delete it.
        EXPECT_EQ(child->parentWidget(), &host);
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(button->Painter()->Width(), c.painterWidth);
        EXPECT_EQ(child->ButtonKind(), c.kind);
        EXPECT_EQ(child->Transparent(), c.transparent);
        EXPECT_EQ(child->Border(), c.border);
    }
    // The drop part moves with the button.
    button->SetBounds(40, 50, 53, 27);
    // The last case above is still in force: the 8 x 8 part under a single border now starts at
    // (84, 68).
    EXPECT_EQ(button->ChildButton()->geometry(), QRect(40 + 53 - 9, 50 + 27 - 9, 8, 8));
}

TEST_F(FlatSpeedButton, ButtonAndDropPartAreHotTogether)
{
    button->SetBorder(KruFlatBorder);
    button->SetStyle(KruBSDropDown);
    TSpeedButtonKru* child = button->ChildButton();
    ASSERT_NE(child, nullptr);
    QSignalSpy hotChanges(button, &TSpeedButtonKru::onHotChanged);

    Over(button);
    EXPECT_TRUE(button->Hot());
    EXPECT_TRUE(child->Hot());
    EXPECT_EQ(hotChanges.count(), 1);

    // Moving between the two parts must not drop the hot state of either.
    Over(child);
    EXPECT_TRUE(button->Hot());
    EXPECT_TRUE(child->Hot());

    Away();
    EXPECT_FALSE(button->Hot());
    EXPECT_FALSE(child->Hot());

    // A press on the drop part is the owner's drop-down, not its click.
    QSignalSpy dropDowns(button, &TSpeedButtonKru::OnDropDown);
    QSignalSpy clicks(button, &TSpeedButtonKru::OnClick);
    Over(child);
    QTest::mouseClick(child, Qt::LeftButton, {}, Centre(child));
    EXPECT_EQ(dropDowns.count(), 1);
    EXPECT_EQ(clicks.count(), 0);
    // ... and a press on the button pushes its drop part too.
    Over(button);
    QTest::mousePress(button, Qt::LeftButton, {}, Centre(button));
    EXPECT_TRUE(child->Pushed());
    QTest::mouseRelease(button, Qt::LeftButton, {}, Centre(button));
    EXPECT_FALSE(child->Pushed());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(dropDowns.count(), 1);
}

TEST_F(FlatSpeedButton, DropPartEndsWithItsButtonWhileHot)
{
    button->SetStyle(KruBSDropDown);
    // QPointer turns null when the object is destroyed, which shows that the drop part went with
    // its button although the host is its parent.
    QPointer<TSpeedButtonKru> child = button->ChildButton();
    Over(child);
    ASSERT_TRUE(button->Hot());
    delete button;
    // Keeps the fixture from holding a pointer to the deleted button.
    button = nullptr;
    QCoreApplication::processEvents();
    EXPECT_TRUE(child.isNull());

    // A drop part that ends first leaves its button without one.
    auto* other = new TSpeedButtonKru(&host);
    other->SetStyle(KruBSDrop);
    other->show();
    delete other->ChildButton();
    EXPECT_EQ(other->ChildButton(), nullptr);
    // Becoming hot normally passes to the drop part as well, so this would touch a deleted object
    // if the button had kept its pointer.
    Over(other);
    EXPECT_TRUE(other->Hot());
    delete other;
}

TEST_F(FlatSpeedButton, ClickAndAutoCheck)
{
    // Auto-check toggles only together with auto-hot, and a release outside the button neither
    // clicks nor toggles.
    struct TCase
    {
        const char* name;
        bool autoHot, autoCheck, releaseInside;
        int clicks;
        bool checked;
    } cases[] = {
        {"plain click", true, false, true, 1, false},
        {"auto-check toggles", true, true, true, 1, true},
        {"auto-check needs auto-hot", false, true, true, 1, false},
        {"release outside", true, true, false, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSpeedButtonKru b(&host);
        b.SetBounds(120, 20, 40, 30);
        b.show();
        b.SetAutoHot(c.autoHot);
        b.SetAutoCheck(c.autoCheck);
        QSignalSpy clicks(&b, &TSpeedButtonKru::OnClick);
        Over(&b);
        EXPECT_EQ(b.Hot(), c.autoHot);
        QTest::mousePress(&b, Qt::LeftButton, {}, Centre(&b));
        EXPECT_TRUE(b.Pushed());
        QPoint release = Centre(&b);
        // Qt keeps sending moves to the widget that was pressed, so after the cursor has left a
        // move with an outside position is sent to the button by hand.
        if (!c.releaseInside) {
            release = b.mapFrom(&host, QPoint(230, 110));
            Away();
            QTest::mouseMove(&b, release); // the held button follows the mouse
            EXPECT_FALSE(b.Pushed());
        }
        QTest::mouseRelease(&b, Qt::LeftButton, {}, release);
        EXPECT_FALSE(b.Pushed());
        EXPECT_EQ(clicks.count(), c.clicks);
        EXPECT_EQ(b.Checked(), c.checked);
        // The next case puts its button in the same place, so the cursor must be gone for it to
        // start out not hot.
        Away();
    }
}

TEST_F(FlatSpeedButton, LeavingWhileHeldEndsThePushAndTheRepeat)
{
    // With auto-check on, a click counted by mistake would also show as a checked button.
    button->SetAutoCheck(true);
    int repeats = 0;
    // A connected onClicks handler is what makes a held button repeat, so the connection is needed
    // for the wait below to prove anything.
    QObject::connect(button, &TSpeedButtonKru::onClicks, button, [&] { ++repeats; });
    QSignalSpy clicks(button, &TSpeedButtonKru::OnClick);
    Over(button);
    QTest::mousePress(button, Qt::LeftButton, {}, Centre(button));
    ASSERT_TRUE(button->Pushed());

    Away();
    QTest::mouseMove(button, Outside()); // the held button follows the mouse
    EXPECT_FALSE(button->Pushed());
    EXPECT_FALSE(button->Hot());
    // Waits 250 ms beyond the moment the first repeat would have come.
    QTest::qWait(TSpeedButtonKru::RepeatDelayMs + 250);
    EXPECT_EQ(repeats, 0);

    QTest::mouseRelease(button, Qt::LeftButton, {}, Outside());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(button->Checked());
}

TEST_F(FlatSpeedButton, HoldingRepeatsAtAnAcceleratingRateAndSwallowsTheClick)
{
    QElapsedTimer clock;
    std::vector<qint64> at;
    QObject::connect(button, &TSpeedButtonKru::onClicks, button, [&] { at.push_back(clock.elapsed()); });
    QSignalSpy clicks(button, &TSpeedButtonKru::OnClick);
    Over(button);
    // Started just before the press, so a measured time can only be longer than the button's own
    // delay, never shorter.
    clock.start();
    QTest::mousePress(button, Qt::LeftButton, {}, Centre(button));
    WaitUntil([&] { return at.size() >= 6; }, 5000);
    QTest::mouseRelease(button, Qt::LeftButton, {}, Centre(button));
    // Asserted because the loop below indexes the first six times.
    ASSERT_GE(at.size(), 6u);

    // 199 ms, then 200, 100, 50 and every 40 ms. A busy machine may deliver a
    // tick late (and the next one sooner), so the check is on the running
    // total: never ahead of the schedule, and far quicker than a repeat that
    // kept its first interval.
    const int gaps[] = {199, 200, 100, 50, 40, 40};
    // The running total of the gaps: 199, 399, 499, 549, 589 and 629 ms. The check allows 2 ms for
    // rounding.
    qint64 due = 0;
    for (int i = 0; i < 6; ++i) {
        due += gaps[i];
        EXPECT_GE(at[i], due - 2) << "repeat " << i;
    }
    // The schedule needs 430 ms from the first to the sixth repeat; five steps of a constant 200
    // ms would need 1000, so 900 separates the two.
    EXPECT_LT(at[5] - at[0], 900) << "the repeat did not speed up";
    // Once repeats have been sent, the release does not add a click of its own.
    EXPECT_EQ(clicks.count(), 0);

    // A short press clicks as usual.
    Over(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, Centre(button));
    EXPECT_EQ(clicks.count(), 1);
}

// Nothing is connected to onClicks, so a long hold stays one ordinary click given on release.
TEST_F(FlatSpeedButton, HoldingWithoutRepeatHandlerClicksOnce)
{
    QSignalSpy clicks(button, &TSpeedButtonKru::OnClick);
    Over(button);
    QTest::mousePress(button, Qt::LeftButton, {}, Centre(button));
    QTest::qWait(TSpeedButtonKru::RepeatDelayMs + 250);
    QTest::mouseRelease(button, Qt::LeftButton, {}, Centre(button));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(FlatSpeedButton, RepeatIntervalsAccelerate)
{
    struct TCase
    {
        // The first delay of 199 leads to 200, which is then halved down to 50. Half of that would
        // be 25, but the interval stops at 40 and stays there.
        int current, next;
    } cases[] = {{199, 200}, {200, 100}, {100, 50}, {50, 40}, {40, 40}};
    for (const TCase& c : cases)
        EXPECT_EQ(TSpeedButtonKru::NextRepeatInterval(c.current), c.next) << c.current;
}

TEST_F(FlatSpeedButton, WatchdogCatchesAMouseThatLeftUnnoticed)
{
    button->SetHot(true); // hot without the mouse over it
    EXPECT_TRUE(button->Hot());
    WaitUntil([&] { return !button->Hot(); }, 2000);
    EXPECT_FALSE(button->Hot());

    Over(button);
    EXPECT_TRUE(button->Hot());
    // Two periods of the hover check pass with the cursor really over the button, so the check
    // must leave a true hot state alone.
    QTest::qWait(TSpeedButtonKru::HoverCheckMs * 2);
    EXPECT_TRUE(button->Hot());
}

TEST_F(FlatSpeedButton, DisablingAndHidingClearHotAndPushed)
{
    button->SetStyle(KruBSDropDown);
    TSpeedButtonKru* child = button->ChildButton();
    Over(button);
    // The press puts the button in both states at once, so disabling it has both to clear.
    QTest::mousePress(button, Qt::LeftButton, {}, Centre(button));
    ASSERT_TRUE(button->Pushed());

    button->setEnabled(false);
    EXPECT_FALSE(button->Hot());
    EXPECT_FALSE(button->Pushed());
    EXPECT_FALSE(button->Painter()->Enabled());
    EXPECT_FALSE(child->isEnabled());
    // A disabled button refuses the hot state even when it is set directly.
    button->SetHot(true);
    EXPECT_FALSE(button->Hot());
    // Ends the press made above, on the host, so that no mouse button is left held for the steps
    // that follow.
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(230, 110));

    // Enabled again under the cursor, it is hot at once.
    button->setEnabled(true);
    EXPECT_TRUE(button->Hot());
    EXPECT_TRUE(child->isEnabled());

    // The cursor is still over the button, so the hot state is cleared by hiding alone. The drop
    // part must be hidden and shown along with it, being a sibling.
    button->hide();
    EXPECT_FALSE(button->Hot());
    EXPECT_FALSE(child->isVisible());
    button->show();
    EXPECT_TRUE(child->isVisible());
}

TEST_F(FlatSpeedButton, PaintsItsFaceAndForgetsRenderingsOnFontAndListChanges)
{
    // Without a border the pixel read below is sure to be the plain face.
    button->SetBorder(KruNoBorder);
    // Colours are given with red in the lowest byte: 0x0000FF comes out as qRgb(255, 0, 0).
    button->SetColor(0x0000FF);
    const QImage shot = button->grab().toImage();
    EXPECT_EQ(shot.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_GT(CacheCount(), 0);

    QFont font = button->font();
    // The pixel size is -1 when a font was set in points, so a fixed size is used then. Either way
    // the new font differs in size from the old one.
    font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 5 : 20);
    button->setFont(font);
    EXPECT_EQ(CacheCount(), 0);

    // Made on the heap because the test deletes it while the button still uses it.
    auto* list = new TCustomImageList(8, 8);
    list->Add(Solid(8, 8, 0xFF00FF00));
    button->SetImageList(list);
    button->Gliphs()->SetImageIndexNormal(0);
    EXPECT_EQ(button->Painter()->Index(), 0);
    // Paints at once, so the cache has something in it for the changed list to clear.
    button->repaint();
    EXPECT_GT(CacheCount(), 0);
    list->Add(Solid(8, 8, 0xFF0000FF)); // a changed list makes old renderings stale
    EXPECT_EQ(CacheCount(), 0);
    delete list;
    // The button and its painter each keep a pointer to the list, and both must be cleared when it
    // is deleted.
    EXPECT_EQ(button->ImageList(), nullptr);
    EXPECT_EQ(button->Painter()->ImageList(), nullptr);
}

TEST_F(FlatSpeedButton, FollowsItsAction)
{
    QAction action(QStringLiteral("Новый Узел"));
    action.setCheckable(true);
    button->SetAction(&action);
    EXPECT_EQ(button->Caption(), QStringLiteral("Новый Узел"));

    // Auto-check is off by default, so the checked state seen after the click can only have come
    // from the checkable action.
    QSignalSpy triggered(&action, &QAction::triggered);
    Over(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, Centre(button));
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_TRUE(action.isChecked());
    EXPECT_TRUE(button->Checked());

    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

TEST(InternalTimer, StopTellsWhetherTheEventRan)
{
    TInternalTimer timer;
    // Nothing has run yet, so the answer is false.
    EXPECT_FALSE(timer.Stop());

    int ticks = 0;
    QObject* sender = nullptr;
    // A delay fires once and passes the timer itself as the sender.
    timer.ExecuteDelay(10, [&](QObject* s) {
        ++ticks;
        sender = s;
    });
    EXPECT_TRUE(timer.One());
    EXPECT_TRUE(timer.First());
    EXPECT_NE(timer.Handle(), 0);
    WaitUntil([&] { return ticks > 0; }, 2000);
    // Five times the delay, long enough for a second tick to show if there were one.
    QTest::qWait(50);
    EXPECT_EQ(ticks, 1); // once only
    EXPECT_EQ(sender, &timer);
    // A handle of 0 means that no timer is running; it is already 0 after the single tick, without
    // a call to Stop.
    EXPECT_EQ(timer.Handle(), 0);
    EXPECT_FALSE(timer.First());
    EXPECT_TRUE(timer.Stop());
    // Stopping again does not forget that the event ran.
    EXPECT_TRUE(timer.Stop());

    timer.ExecuteInterval(5, [&](QObject*) { ++ticks; });
    EXPECT_FALSE(timer.One());
    // Stopped before the event loop could deliver a tick. The false also shows that a new start
    // clears the mark left by the earlier run.
    EXPECT_FALSE(timer.Stop());

    ticks = 0;
    timer.ExecuteInterval(5, [&](QObject*) { ++ticks; });
    WaitUntil([&] { return ticks >= 3; }, 2000);
    // Unlike a delay, an interval is still running after its ticks and has to be stopped.
    EXPECT_NE(timer.Handle(), 0);
    EXPECT_TRUE(timer.Stop());

    // A delay of 0 starts no timer, so the handle stays 0.
    timer.ExecuteDelay(0, [&](QObject*) { ++ticks; });
    EXPECT_EQ(timer.Handle(), 0);
    EXPECT_FALSE(timer.First());
}
