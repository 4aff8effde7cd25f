/*
 * Tests the workspace's thumbnail slots: where each slot sits on the six tabs, parking the view's
 * image in a slot with a left click and bringing it back with a right press, and the reduced copy
 * a slot paints from. Each test gets a fresh WindowsFixture in init, opened on the workspace
 * through the start window, and cleanup destroys it, so no parked image or undo history carries
 * from one test to the next. The helpers reach the imaging object through the workspace's view and
 * find slots by object name. Images come from deepRamp or the radiograph helper and are compared
 * sample for sample.
 */
#include "WindowsFixture.h"

#include "support/Radiographs.h"

#include "app/StartWindow.h"
#include "core/Twips.h"
#include "imaging/ImagingObject.h"
#include "workspace/thumbnails/ThumbnailSlot.h"
#include "workspace/thumbnails/ThumbnailTabs.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// A 16-bit ramp whose samples use all 16 bits (no two neighbours share their high byte only).
QImage deepRamp(int width, int height, int seed) {
    // Grayscale16 gives each pixel one quint16 sample, so a copy that lost depth on the way
    // through a slot would not compare equal.
    QImage image(width, height, QImage::Format_Grayscale16);
    for (int y = 0; y < height; ++y) {
        // Each row is fetched with scanLine because rows are padded to 32-bit boundaries, so the
        // pixels cannot be indexed as one flat buffer.
        auto* row = reinterpret_cast<quint16*>(image.scanLine(y));
        // The seeds used here differ by less than 500, so seed * 131 shifts every sample and ramps
        // with different seeds never match; for example, (0,0) holds 131 for seed 1 and 262 for
        // seed 2.
        for (int x = 0; x < width; ++x)
            row[x] = quint16((x * 2311 + y * 977 + seed * 131) & 0xFFFF);
    }
    return image;
}

// Both the format and the pixels must match, so an image converted to another sample type counts
// as different.
bool sameSamples(const QImage& a, const QImage& b) {
    return a.format() == b.format() && a == b;
}

}  // namespace

class TestThumbnails : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowsFixture> m_f;

    WindowsFixture& f() { return *m_f; }
    WorkspaceWindow& workspace() { return f().workspace(); }
    ImagingObject& imaging() { return workspace().view().imaging(); }
    ThumbnailTabs& tabs() { return workspace().thumbnails(); }
    // Searches all of the workspace's descendants for the name "ThumbView<number>" and returns
    // null when no slot has that number.
    ThumbnailSlot* slot(int number) {
        return workspace().findChild<ThumbnailSlot*>(QStringLiteral("ThumbView%1").arg(number));
    }
    // Imports with the "no undo" tag; parkedImageComesBackExactly relies on this leaving undoCount
    // at 0.
    void setImage(const QImage& picture) {
        QVERIFY(imaging().importer().fromPicture(picture, QStringLiteral("no undo")));
    }
    // Shows the slot's tab and clicks the slot with `button`.
    void press(int number, Qt::MouseButton button) {
        ThumbnailSlot* s = slot(number);
        QVERIFY(s);
        // The slot's parent is its tab page, so making that page current shows the slot before the
        // mouse event reaches it.
        tabs().setCurrentWidget(s->parentWidget());
        // A left button gets a full press and release, while other buttons get only a press,
        // because the tests of giving back act on the press alone.
        if (button == Qt::LeftButton)
            QTest::mouseClick(s, Qt::LeftButton);
        else
            QTest::mousePress(s, button);
    }

  private Q_SLOTS:
    void init() {
        // A new fixture for every test means every slot starts empty and the undo history is
        // clean.
        m_f = std::make_unique<WindowsFixture>();
        f().start().chooseWorkspace();
    }
    void cleanup() { m_f.reset(); }

    // Each row gives a slot number, the zero-based index of its tab page, and its expected
    // geometry in twips.
    void layout_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QRect>("twips");
        const auto row = [](int number, int tab, int left, int top, int width, int height) {
            QTest::addRow("ThumbView%d", number)
                << number << tab << QRect(left, top, width, height);
        };
        // Slots 1 to 9 and 10 to 18 use the same 3 by 3 grid: i % 3 picks the column and i / 3 the
        // row, so i = 4 puts slot 5 on tab 0 and slot 14 on tab 5 at (2520, 2040).
        const int xs[] = {120, 2520, 4920};
        const int ys[] = {360, 2040, 3720};
        for (int i = 0; i < 9; ++i) {
            row(1 + i, 0, xs[i % 3], ys[i / 3], 2310, 1545);
            row(10 + i, 5, xs[i % 3], ys[i / 3], 2310, 1545);
        }
        // Tab index 1 holds four equal slots in a 2 by 2 grid.
        row(19, 1, 480, 480, 3000, 1995);
        row(20, 1, 3840, 480, 3000, 1995);
        row(21, 1, 480, 2880, 3000, 1995);
        row(22, 1, 3840, 2880, 3000, 1995);
        // On tab index 2 the slots run 26, 23, 25 from left to right, as their x positions show,
        // so the rows follow screen order rather than slot number.
        row(26, 2, 360, 960, 1995, 3000);
        row(23, 2, 2640, 960, 1995, 3000);
        row(25, 2, 5040, 960, 1995, 3000);
        // Slot 24 is a tall box on the left of tab index 3, beside two wide slots stacked on the
        // right.
        row(24, 3, 360, 480, 2935, 4400);
        row(27, 3, 3840, 480, 3000, 1995);
        row(28, 3, 3840, 2880, 3000, 1995);
        row(29, 4, 360, 600, 6600, 4395);
    }
    void layout() {
        QFETCH(int, number);
        QFETCH(int, tab);
        QFETCH(QRect, twips);
        // The tab widget checks repeat for every row, so a wrong tab count or title fails each
        // slot's case.
        QCOMPARE(tabs().objectName(), QStringLiteral("SSTab1"));
        QCOMPARE(tabs().count(), 6);
        for (int t = 0; t < 6; ++t)
            QCOMPARE(tabs().tabText(t), QStringLiteral("Tab %1").arg(t + 1));
        // Expected rectangles are given in twips and converted by twipsRect, the same conversion
        // used for every slot below.
        QCOMPARE(tabs().geometry(), twipsRect(7920, 960, 7365, 5415));
        ThumbnailSlot* s = slot(number);
        QVERIFY(s);
        QCOMPARE(s->parentWidget(), tabs().widget(tab));
        QCOMPARE(s->geometry(), twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        // In a fresh fixture, every slot, on every tab, starts empty.
        QVERIFY(s->isEmpty());
    }

    // A 12-bit radiograph parked: its thumbnail shows it spread over the gray scale, as the view
    // does; the samples stay as they are.
    void aTwelveBitRadiographShowsInItsThumbnail() {
        const QImage radiograph = twelveBitRadiograph(600, 400);
        setImage(radiograph);
        // A left click parks the view's image in slot 19.
        press(19, Qt::LeftButton);
        const QImage thumbnail = slot(19)->reducedCopy();
        QVERIFY(!thumbnail.isNull());
        // A spread of at least 100 gray levels shows the 12-bit samples were stretched across the
        // 8-bit scale; the failure message prints the measured spread.
        QVERIFY2(graySpread(thumbnail) >= 100, qPrintable(QString::number(graySpread(thumbnail))));
        // Parking leaves the view's own samples untouched.
        QVERIFY(sameSamples(imaging().image().pixels(), radiograph));
    }

    // A 16-bit radiograph parked, edited away, and brought back: identical samples and type,
    // one undo step, and "Annulla" returns to the edited image.
    void parkedImageComesBackExactly() {
        const QImage original = deepRamp(300, 200, 1);
        setImage(original);
        // The type code is recorded so that its return can be checked after the give-back, not
        // just the pixels.
        const int typeCode = imaging().image().typeCode();
        press(19, Qt::LeftButton);
        QVERIFY(!slot(19)->isEmpty());
        // Parking is not an undo step.
        QCOMPARE(imaging().undoCount(), 0);

        // A gamma of 1.1 changes the samples, as the next check confirms, so the give-back is
        // detectable.
        QVERIFY(imaging().filters().gamma(1.1));
        const QImage edited = imaging().image().pixels();
        QVERIFY(!sameSamples(edited, original));
        const int undoBefore = imaging().undoCount();

        press(19, Qt::RightButton);
        QVERIFY(sameSamples(imaging().image().pixels(), original));
        QCOMPARE(imaging().image().typeCode(), typeCode);
        // Bringing back counts as exactly one undo step, which is why Undo then restores the
        // edited image.
        QCOMPARE(imaging().undoCount(), undoBefore + 1);
        QVERIFY(imaging().Undo());
        QVERIFY(sameSamples(imaging().image().pixels(), edited));
    }

    // Slots that do not give back, and empty slots, leave the view and its history alone.
    void rightPressThatDoesNothing_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("parkFirst");
        // Slots 10 and 18 are on tab 6 and hold an image after parking, yet do not give it back;
        // slots 1 and 29 are never parked.
        QTest::newRow("Tab 6, holding an image") << 10 << true;
        QTest::newRow("Tab 6, last slot") << 18 << true;
        QTest::newRow("empty slot of Tab 1") << 1 << false;
        QTest::newRow("empty slot of Tab 5") << 29 << false;
    }
    void rightPressThatDoesNothing() {
        QFETCH(int, number);
        QFETCH(bool, parkFirst);
        setImage(deepRamp(60, 40, 2));
        if (parkFirst)
            press(number, Qt::LeftButton);
        // Editing after parking makes any give-back visible, since it would replace these edited
        // samples.
        QVERIFY(imaging().filters().gamma(1.1));
        const QImage shown = imaging().image().pixels();
        const int undo = imaging().undoCount();
        press(number, Qt::RightButton);
        QVERIFY(sameSamples(imaging().image().pixels(), shown));
        QCOMPARE(imaging().undoCount(), undo);
        // The right press neither parks into an empty slot nor empties a full one.
        QCOMPARE(slot(number)->isEmpty(), !parkFirst);
    }

    // Every slot of tabs 1 to 5 gives back what it holds.
    void everyGivingSlotGivesBack() {
        for (int number = 1; number <= 29; ++number) {
            // givesBack decides which of the 29 numbers to try, so slots of tab 6 are skipped.
            if (!ThumbnailTabs::givesBack(number))
                continue;
            // Seeding with the slot number makes each parked image differ from the seed-100 image
            // shown before the right press.
            const QImage parked = deepRamp(40, 30, number);
            setImage(parked);
            press(number, Qt::LeftButton);
            setImage(deepRamp(40, 30, 100));
            press(number, Qt::RightButton);
            QVERIFY2(sameSamples(imaging().image().pixels(), parked),
                     qPrintable(QString::number(number)));
        }
    }

    void clickingAgainReplacesTheParkedCopy() {
        setImage(deepRamp(60, 40, 3));
        press(5, Qt::LeftButton);
        QVERIFY(imaging().filters().gamma(1.1));
        const QImage edited = imaging().image().pixels();
        // A second left click overwrites the parked copy with the 1.1-gamma image, so the right
        // press after the 0.9 gamma brings back that edited image.
        press(5, Qt::LeftButton);
        QVERIFY(imaging().filters().gamma(0.9));
        press(5, Qt::RightButton);
        QVERIFY(sameSamples(imaging().image().pixels(), edited));
    }

    void clickWithEmptyViewKeepsTheParkedCopy() {
        const QImage parked = deepRamp(60, 40, 4);
        setImage(parked);
        press(27, Qt::LeftButton);
        // With the view emptied, the next left click has nothing to park and must leave slot 27's
        // copy in place.
        workspace().removeWorkingImage();
        QVERIFY(imaging().isEmpty());
        press(27, Qt::LeftButton);
        QVERIFY(!slot(27)->isEmpty());
        press(27, Qt::RightButton);
        QVERIFY(sameSamples(imaging().image().pixels(), parked));
    }

    // A right press only brings back: it never parks the view's image first.
    void rightPressDoesNotPark() {
        const QImage parked = deepRamp(60, 40, 5);
        setImage(parked);
        press(2, Qt::LeftButton);
        setImage(deepRamp(60, 40, 6));
        // Slot 3 is empty and must stay so: the right press does not park the seed-6 image shown
        // in the view.
        press(3, Qt::RightButton);
        QVERIFY(slot(3)->isEmpty());
        press(2, Qt::RightButton);
        // Slot 2 still holds the seed-5 image after giving it back, so the press did not park the
        // view's image into it first.
        QVERIFY(sameSamples(slot(2)->image().pixels(), parked));
        // With the left button held, a right press is not "right alone".
        setImage(deepRamp(60, 40, 7));
        const QImage shown = imaging().image().pixels();
        // The event reports the right button as the one pressed while the button state holds both
        // left and right, and sendEvent delivers it straight to the slot.
        QMouseEvent both(QEvent::MouseButtonPress, QPointF(5, 5),
                         slot(2)->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                         Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(slot(2), &both);
        QVERIFY(sameSamples(imaging().image().pixels(), shown));
    }

    // The slot paints from a copy reduced to its size; the image itself stays whole.
    void slotPaintsFromAReducedCopy() {
        setImage(deepRamp(1200, 800, 8));
        press(29, Qt::LeftButton);
        ThumbnailSlot* s = slot(29);
        // contentsRect leaves out the slot's frame, giving the area the reduced copy must fit.
        const QSize box = s->contentsRect().size();
        const QImage& reduced = s->reducedCopy();
        QVERIFY(reduced.width() <= box.width() && reduced.height() <= box.height());
        // Fitting keeps the aspect ratio, so the copy fills one dimension of the box exactly and
        // fits within the other.
        QVERIFY(reduced.width() == box.width() || reduced.height() == box.height());
        QCOMPARE(s->image().width(), 1200);
        // The slot keeps the full-size image sharing its pixels with the view's image rather than
        // a separate copy.
        QVERIFY(s->image().sharesPixelsWith(imaging().image()));
    }

    void reductionAveragesSamples_data() {
        QTest::addColumn<QImage>("source");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("gray");
        QImage deep(400, 200, QImage::Format_Grayscale16);
        deep.fill(QColor(0x80, 0x80, 0x80));
        // The 400 by 200 source fits a 100 by 100 box at 100 by 50, keeping its 2:1 ratio.
        QTest::newRow("16-bit flat") << deep << QSize(100, 100) << QSize(100, 50) << 0x80;
        // Pairs of black and white columns average to mid gray.
        QImage stripes(400, 400, QImage::Format_RGB32);
        // (x / 2) % 2 gives pairs of columns: 0 and 1 black, 2 and 3 white, and so on.
        for (int x = 0; x < 400; ++x)
            for (int y = 0; y < 400; ++y)
                stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        // The square source is limited by the 50-wide box, so it becomes 50 by 50; each output
        // column covers 8 source columns, four black and four white, averaging 127.5.
        QTest::newRow("stripes") << stripes << QSize(50, 80) << QSize(50, 50) << 128;
        QImage small(10, 5, QImage::Format_Grayscale8);
        small.fill(33);
        // A source smaller than the box keeps its own 10 by 5 size.
        QTest::newRow("never enlarged") << small << QSize(100, 100) << QSize(10, 5) << 33;
    }
    void reductionAveragesSamples() {
        QFETCH(QImage, source);
        QFETCH(QSize, box);
        QFETCH(QSize, size);
        QFETCH(int, gray);
        const QImage reduced = ThumbnailSlot::reduceToFit(source, box);
        QCOMPARE(reduced.size(), size);
        for (int y = 0; y < reduced.height(); ++y)
            for (int x = 0; x < reduced.width(); ++x)
                QVERIFY2(qAbs(qGray(reduced.pixel(x, y)) - gray) <= 1,
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }
};

// Because the class is declared in this .cpp file with Q_OBJECT, the moc output is included here;
// QTEST_MAIN creates the application and runs each private slot.
QTEST_MAIN(TestThumbnails)
#include "test_thumbnails.moc"
