/*
 * Drives the workspace's printing end to end and checks what reaches paper. A fresh WindowsFixture
 * per test supplies the workspace, its printer and scripted prompts. Each print test queues a PDF
 * path with printerNext, triggers a print menu entry or button, then renders the PDF with pdftoppm
 * at 50 dpi. It compares the box of inked pixels and the gray at its centre against rectangles
 * computed from the A4 page. Placed-page observers and a zero-delay timer run code inside a job
 * while it spools, so cancels and mid-job edits can be tested. Pure layout helpers (placeOnPage,
 * naturalSize, pixelsForTarget) are called directly.
 */
#include "WindowsFixture.h"

#include "support/Radiographs.h"

#include "app/StartWindow.h"
#include "imaging/ImagingObject.h"
#include "workspace/printing/ImagePrintJob.h"
#include "workspace/printing/PrintLayout.h"
#include "workspace/printing/SpoolingWindow.h"
#include "workspace/printing/WorkspacePrinting.h"
#include "workspace/quickactions/QuickActionPanel.h"
#include "workspace/view/ImageView.h"
#include "workspace/WorkspaceWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quarzo;
using namespace quarzo::testing;

namespace {

// Pages are rendered at 50 dots per inch; an A4 page with 10 mm margins everywhere.
constexpr int kRenderDpi = 50;
// Every page test assumes these margins, because init sets this layout on the printer and
// renderedArea derives the expected printable box from the same constant.
constexpr double kMarginMm = 10;
const QPageLayout kA4Portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                              QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                              QPageLayout::Millimeter);

// The printable area of a rendered page, in rendered pixels.
QRectF renderedArea(const QPageLayout& layout) {
    // paintRectPoints is the page minus its margins in points (1/72 inch). On A4 the 10 mm margin
    // is about 28.35 points.
    const QRectF points = layout.paintRectPoints();
    // Scales points to rendered pixels. For example, 28.35 points × 50/72 gives about 19.7 pixels
    // of margin on the rendered page.
    const double k = kRenderDpi / 72.0;
    return QRectF(points.left() * k, points.top() * k, points.width() * k, points.height() * k);
}

// Every page of a PDF, rendered by poppler; none when there is no file.
QList<QImage> renderPages(const QString& pdf) {
    // An empty list, rather than a failure here, lets callers report a missing PDF through their
    // own page-count comparison.
    if (!QFile::exists(pdf))
        return {};
    // A missing pdftoppm aborts the whole run with qFatal, because no page check could mean
    // anything without it.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        qFatal("pdftoppm (poppler-utils, installed by scripts/setup.sh) is needed");
    // The temporary directory and its page images are deleted when it goes out of scope, after the
    // images have been loaded into memory.
    QTemporaryDir out;
    QProcess render;
    render.start(pdftoppm, {"-r", QString::number(kRenderDpi), "-png", pdf,
                            out.filePath(QStringLiteral("page"))});
    // Waits up to 60 seconds. A timeout or a nonzero exit gives no pages, which the caller's size
    // check then reports.
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    QList<QImage> pages;
    // Only the PNGs pdftoppm wrote under the "page" prefix are taken. They are sorted by file name
    // so the list follows their order on disk.
    const QStringList names = QDir(out.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        pages.append(QImage(out.filePath(name)).convertToFormat(QImage::Format_RGB32));
    return pages;
}

// The smallest rectangle holding every pixel darker than near-white.
QRect inkBox(const QImage& page) {
    // Starts as a null rectangle, so a blank page returns an empty box. Each dark pixel then grows
    // it by union.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Samples the middle of the ink box, where a flat test image shows its own gray, away from edges
// blended with white.
int grayAtCentre(const QImage& page) {
    return qGray(page.pixel(inkBox(page).center()));
}

// A flat image of gray `level`, `width` x `height` pixels at `dpi`.
QImage flat(int width, int height, int level, double dpi = 96) {
    // An 8-bit grayscale image filled with a single value, so every printed pixel should show the
    // same level.
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(level);
    // Qt stores resolution in dots per metre. For example, 96 dpi / 0.0254 ≈ 3779.5, which rounds
    // to 3780.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

// Both rectangles alike within `tolerance` rendered pixels on each edge.
bool near(const QRectF& a, const QRectF& b, double tolerance = 1.6) {
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance &&
           std::abs(a.bottom() - b.bottom()) <= tolerance;
}

QString describe(const QRectF& r) {
    // Formats a rectangle for QVERIFY2 failure messages, so a mismatch shows both boxes.
    return QStringLiteral("(%1, %2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

// One test class run by QTEST_MAIN. Qt Test calls init before and cleanup after each private slot.
class TestPrinting : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowsFixture> m_f;
    // One temporary directory holds every PDF written by the tests of this object, and it is
    // removed with the object.
    QTemporaryDir m_dir;

    WindowsFixture& f() { return *m_f; }
    WorkspaceWindow& workspace() { return f().workspace(); }
    ImagingObject& imaging() { return workspace().view().imaging(); }
    WorkspacePrinting& printing() { return workspace().printing(); }
    // The path of a named PDF inside the shared temporary directory.
    QString pdf(const char* name) { return m_dir.filePath(QString::fromLatin1(name)); }
    // A file of its own for each data row.
    QString rowPdf() {
        // Builds "function-tag.pdf", for example "ranges-pages 2..3.pdf". Each row then checks
        // only its own output, and a missing file cannot be hidden by an earlier row's file.
        return m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                              QString::fromLatin1(QTest::currentDataTag()) +
                              QStringLiteral(".pdf"));
    }

    QAction* printEntry(int entry) {
        // The three print entries are found by object name, mnuFilePrint(0) to mnuFilePrint(2). A
        // missing one gives null, which menuEntries checks.
        return workspace().findChild<QAction*>(QStringLiteral("mnuFilePrint(%1)").arg(entry));
    }
    // The view's list: one flat image per gray level, the first current.
    void setImages(const QList<QImage>& pictures) {
        // A QVERIFY failure here returns from this helper only, and the calling test goes on after
        // the failure is recorded.
        QVERIFY(imaging().images().clear(QStringLiteral("no undo")));
        for (const QImage& picture : pictures)
            QVERIFY(
                imaging().images().add(Image::fromQImage(picture), 0, QStringLiteral("no undo")));
        // Makes index 0 current. Tests that need another current image call setCurrent again
        // afterwards.
        QVERIFY(imaging().images().setCurrent(0));
    }
    // Runs `step` at the first spooling step of the next job.
    void atFirstSpoolingStep(std::function<void(SpoolingWindow&)> step) {
        // trigger() runs the job synchronously, so a zero-delay timer fires only once the job
        // processes events. That puts `step` inside the running job.
        QTimer::singleShot(0, this, [this, step] {
            SpoolingWindow* window = printing().spoolingWindow();
            // Fails when the job has no spooling window at the moment the timer fires.
            QVERIFY(window);
            step(*window);
        });
    }

  private Q_SLOTS:
    void init() {
        // A new fixture per test, so printer settings, prompts and images never leak from one test
        // into the next.
        m_f = std::make_unique<WindowsFixture>();
        f().start().chooseWorkspace();
        // Must come after the workspace exists, because the printer belongs to the workspace's
        // printing object.
        printing().printer().setPageLayout(kA4Portrait);
    }
    void cleanup() { m_f.reset(); }

    // The print entries 0 to 2 and the page setup action must exist with these exact captions.
    void menuEntries() {
        const QStringList captions = {QStringLiteral("Sinistra\\ alto"), QStringLiteral("Centrato"),
                                      QStringLiteral("Adatta alla pagina")};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(printEntry(i));
            QCOMPARE(printEntry(i)->text(), captions[i]);
        }
        auto* setup = workspace().findChild<QAction*>(QStringLiteral("mnuFilePageSetup"));
        QVERIFY(setup);
        QCOMPARE(setup->text(), QStringLiteral("Imposta Pagina..."));
    }

    void placementOnPage_data() {
        QTest::addColumn<QSizeF>("natural");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QRectF>("expected");
        // All rows are laid out in a 400 × 300 area, the size passed to placeOnPage below.
        const QSizeF area(400, 300);
        QTest::newRow("top left") << QSizeF(100, 50) << 0 << QRectF(0, 0, 100, 50);
        // Centred: (400 − 100)/2 = 150 across and (300 − 50)/2 = 125 down.
        QTest::newRow("centred") << QSizeF(100, 50) << 1 << QRectF(150, 125, 100, 50);
        // Fitted uses the smaller of the two scales, min(400/100, 300/50) = 4. That gives 400 ×
        // 200 with (300 − 200)/2 = 50 above it.
        QTest::newRow("fitted up") << QSizeF(100, 50) << 2 << QRectF(0, 50, 400, 200);
        // min(400/50, 300/100) = 3 gives 150 × 300, centred at (400 − 150)/2 = 125.
        QTest::newRow("fitted tall") << QSizeF(50, 100) << 2 << QRectF(125, 0, 150, 300);
        // Wider than the area even without fitting: scaled by 400/800 = 0.5 to 400 × 50 and kept
        // at the top left.
        QTest::newRow("top left shrunk") << QSizeF(800, 100) << 0 << QRectF(0, 0, 400, 50);
        QTest::newRow("centred shrunk") << QSizeF(800, 100) << 1 << QRectF(0, 125, 400, 50);
        // The scale min(0.25, 0.5) = 0.25 gives 400 × 150, placed (300 − 150)/2 = 75 down.
        QTest::newRow("fitted down") << QSizeF(1600, 600) << 2 << QRectF(0, 75, 400, 150);
        QTest::newRow("exactly the area") << QSizeF(400, 300) << 1 << QRectF(0, 0, 400, 300);
    }
    void placementOnPage() {
        QFETCH(QSizeF, natural);
        QFETCH(int, entry);
        QFETCH(QRectF, expected);
        // Entry numbers are mapped to a placement with PrintPlacement::ofEntry, the same numbers
        // the menu entries use.
        QCOMPARE(
            printlayout::placeOnPage(natural, QSizeF(400, 300), PrintPlacement::ofEntry(entry)),
            expected);
    }

    void naturalSizeFollowsTheImageResolution() {
        // The image's own resolution when it has one.
        QImage image = flat(192, 96, 0, 192);
        // 192 × 96 pixels at 192 dpi is 1 × 0.5 inch. With 600 per inch on each axis that gives
        // 600 × 300.
        QCOMPARE(printlayout::naturalSize(image, QSizeF(600, 600)).toSize(), QSize(600, 300));
        // A picture whose resolution says nothing (none above zero, as a file can state it) is
        // taken at 96 dpi.
        QImage plain(192, 96, QImage::Format_Grayscale8);
        // Minus one per metre stands for a file that states no usable resolution.
        plain.setDotsPerMeterX(-1);
        plain.setDotsPerMeterY(-1);
        QCOMPARE(plain.dotsPerMeterX(), -1);
        // The 96 dpi fallback makes it 2 × 1 inches. The expected 1200 × 300 means each inch is
        // scaled per axis: 2 × 600 and 1 × 300.
        QCOMPARE(printlayout::naturalSize(plain, QSizeF(600, 300)).toSize(), QSize(1200, 300));
    }

    void emptyViewPrintsNothing() {
        // The fixture starts with an empty view, and every print path must then stop before any
        // dialog.
        QVERIFY(imaging().isEmpty());
        f().prompts().printerNext(pdf("empty.pdf"));
        for (int i = 0; i < 3; ++i)
            printEntry(i)->trigger();
        // The quick-action button Command23 is held to the same rule as the three menu entries.
        workspace().quickActions().button(QStringLiteral("Command23"))->click();
        // No dialog was asked for, no PDF was written and no message was shown, even though a
        // printer path was queued.
        QVERIFY(f().prompts().printRangeCalls().isEmpty());
        QVERIFY(!QFile::exists(pdf("empty.pdf")));
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // One image, range "all": one page with the image where the placement puts it. The image
    // is 192 x 96 pixels at 96 dpi: 2 x 1 inches, 100 x 50 rendered pixels.
    void oneImageWithEachPlacement_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRectF>("expected");
        // About 374 × 564 rendered pixels on A4 at 50 dpi with 10 mm margins.
        const QRectF area = renderedArea(kA4Portrait);
        const QPointF centre = area.center();
        const QImage small = flat(192, 96, 40);
        QTest::newRow("Sinistra alto") << 0 << small << QRectF(area.topLeft(), QSizeF(100, 50));
        QTest::newRow("Centrato") << 1 << small
                                  << QRectF(centre - QPointF(50, 25), QSizeF(100, 50));
        // The 2:1 image fills the area's width, so its height is half that width.
        const double fittedHeight = area.width() / 2;
        QTest::newRow("Adatta alla pagina")
            << 2 << small
            << QRectF(area.left(), centre.y() - fittedHeight / 2, area.width(), fittedHeight);
        // 20 x 5 inches at 96 dpi: wider than the page, shrunk to its width.
        const QImage wide = flat(1920, 480, 40);
        // The 4:1 image is shrunk to the area's width, so it is a quarter of it tall.
        QTest::newRow("Sinistra alto shrunk")
            << 0 << wide << QRectF(area.topLeft(), QSizeF(area.width(), area.width() / 4));
        // 2 x 1 inches at 192 dpi are 1 x 0.5 inches on paper.
        QTest::newRow("Centrato at the image's dpi")
            << 1 << flat(192, 96, 40, 192) << QRectF(centre - QPointF(25, 12.5), QSizeF(50, 25));
        // A 16-bit grayscale image of the same size and gray, to check that deep samples print at
        // the same place and level.
        QImage deep(192, 96, QImage::Format_Grayscale16);
        deep.fill(QColor(40, 40, 40));
        deep.setDotsPerMeterX(qRound(96 / 0.0254));
        deep.setDotsPerMeterY(qRound(96 / 0.0254));
        QTest::newRow("16-bit, Centrato")
            << 1 << deep << QRectF(centre - QPointF(50, 25), QSizeF(100, 50));
    }
    void oneImageWithEachPlacement() {
        QFETCH(int, entry);
        QFETCH(QImage, picture);
        QFETCH(QRectF, expected);
        setImages({picture});
        const QString file = rowPdf();
        f().prompts().printerNext(file);
        printEntry(entry)->trigger();

        // Exactly one print dialog was asked for, for the single page.
        QCOMPARE(f().prompts().printRangeCalls().size(), 1);
        const PrintDialogRequest asked = f().prompts().printRangeCalls().first();
        QCOMPARE(asked.minPage, 1);
        QCOMPARE(asked.maxPage, 1);
        QVERIFY(asked.selectionEnabled);
        // Each job sets this document name on the printer.
        QCOMPARE(printing().printer().docName(), QStringLiteral("Quarzo - Stampa immagini"));

        const QList<QImage> pages = renderPages(file);
        QCOMPARE(pages.size(), 1);
        const QRect ink = inkBox(pages[0]);
        // The rendered ink box must match the expected placement within the tolerance set in near.
        QVERIFY2(near(ink, expected), qPrintable(describe(ink) + " vs " + describe(expected)));
        // The printed gray must stay within 3 of the source level 40.
        QVERIFY(qAbs(grayAtCentre(pages[0]) - 40) <= 3);
        // After the job the spooling window is gone and the workspace is usable again.
        QVERIFY(!printing().spoolingWindow());
        QVERIFY(workspace().isEnabled());
    }

    // A 12-bit radiograph on paper as on screen: spread over the gray scale, stored losslessly
    // in the PDF (no JPEG), and its samples untouched.
    void aTwelveBitRadiographPrintsAsItIsShown() {
        // twelveBitRadiograph comes from the test support code.
        const QImage radiograph = twelveBitRadiograph(192, 96);
        setImages({radiograph});
        const QString file = pdf("radiograph.pdf");
        f().prompts().printerNext(file);
        printEntry(1)->trigger();
        const QList<QImage> pages = renderPages(file);
        QCOMPARE(pages.size(), 1);
        // Shrinks the ink box by 2 pixels on each side, leaving out edge pixels blended with the
        // white paper.
        const QRect ink = inkBox(pages[0]).adjusted(2, 2, -2, -2);
        QVERIFY(!ink.isEmpty());
        // A gray spread of at least 100 inside the image shows the 12-bit samples were spread over
        // the gray scale and not squeezed.
        QVERIFY2(graySpread(pages[0], ink) >= 100,
                 qPrintable(QString::number(graySpread(pages[0], ink))));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // /DCTDecode is the PDF filter for JPEG data. Its absence shows the image was not stored
        // as JPEG.
        QVERIFY(!written.readAll().contains("/DCTDecode"));
        // The view still holds the exact source pixels, so printing changed none of them.
        QVERIFY(imaging().image().pixels() == radiograph);
    }

    // A page that cannot be begun is an error, not a printed job: the job stops, the partial
    // PDF is removed as for a cancel, and the user sees the print error box.
    void aPageThatCannotBeBegunStopsTheJobAsAnError() {
        // A printer whose newPage always fails. The first page is begun without it, so the job
        // breaks when it starts the second of the two images.
        struct NoNextPage : QPrinter {
            NoNextPage() : QPrinter(QPrinter::HighResolution) {}
            bool newPage() override { return false; }
        };
        // Replaces the workspace's printer for this test only, because init builds a new fixture
        // each time.
        printing().usePrinter(std::make_unique<NoNextPage>());
        setImages({flat(192, 96, 40), flat(192, 96, 80)});
        const QString file = pdf("two-pages.pdf");
        f().prompts().printerNext(file);
        printEntry(0)->trigger();
        QVERIFY(!QFile::exists(file));
        QCOMPARE(f().prompts().messages().size(), 1);
        const MessageRequest told = f().prompts().messages().first();
        QCOMPARE(told.icon, MessageIcon::Critical);
        // The message names page 2, the first page that needed newPage.
        QCOMPARE(told.text, QStringLiteral("Error: La stampa si è interrotta. La pagina 2 non può "
                                           "essere iniziata.\nSource: Stampa"));
        QVERIFY(!printing().spoolingWindow());
        QVERIFY(workspace().isEnabled());
    }

    void olderButtonPrintsFitted() {
        setImages({flat(192, 96, 40)});
        f().prompts().printerNext(pdf("button.pdf"));
        workspace().quickActions().button(QStringLiteral("Command23"))->click();
        const QList<QImage> pages = renderPages(pdf("button.pdf"));
        QCOMPARE(pages.size(), 1);
        // Command23 must print fitted: the ink spans the printable width within 2 pixels.
        QVERIFY(qAbs(inkBox(pages[0]).width() - renderedArea(kA4Portrait).width()) <= 2);
    }

    // Ranges of a list of four images of gray 20, 60, 100, 140: one job, one page per image.
    void ranges_data() {
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("grays");
        const QList<int> all = {20, 60, 100, 140};
        // All pages are printed, whatever from and to the dialog returns.
        QTest::newRow("all") << int(PrintRange::All) << 0 << 0 << all;
        QTest::newRow("all, whatever the dialog says") << int(PrintRange::All) << 2 << 3 << all;
        QTest::newRow("pages 2..3") << int(PrintRange::Pages) << 2 << 3 << QList<int>{60, 100};
        // Bounds outside 1 to 4 are clamped, so −1..9 prints all four pages.
        QTest::newRow("pages clamped") << int(PrintRange::Pages) << -1 << 9 << all;
        // 5..9 clamps to page 4 alone, so a range past the end still prints the last image.
        QTest::newRow("pages past the end") << int(PrintRange::Pages) << 5 << 9 << QList<int>{140};
        QTest::newRow("page 4 alone") << int(PrintRange::Pages) << 4 << 4 << QList<int>{140};
        // from greater than to prints no page, so both renderPages and the observer count must be
        // zero.
        QTest::newRow("from after to") << int(PrintRange::Pages) << 3 << 2 << QList<int>{};
        QTest::newRow("selection: the working image")
            << int(PrintRange::Selection) << 0 << 0 << QList<int>{100};
    }
    void ranges() {
        QFETCH(int, range);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, grays);
        setImages({flat(96, 96, 20), flat(96, 96, 60), flat(96, 96, 100), flat(96, 96, 140)});
        // Makes the third image current, the one the Selection row expects.
        QVERIFY(imaging().images().setCurrent(2));
        int placed = 0;
        // The observer is called for each placed page. Its count must equal the number of rendered
        // pages.
        printing().setPlacedObserver([&placed](int, const QRectF&) { ++placed; });
        const QString file = rowPdf();
        f().prompts().printerNext(file, PrintRange(range), from, to);
        printEntry(1)->trigger();

        // The dialog is offered one page per image in the list.
        QCOMPARE(f().prompts().printRangeCalls().first().maxPage, 4);
        const QList<QImage> pages = renderPages(file);
        QCOMPARE(pages.size(), grays.size());
        QCOMPARE(placed, grays.size());
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(qAbs(grayAtCentre(pages[i]) - grays[i]) <= 3, qPrintable(QString::number(i)));
    }

    // The selection is printed centred at its own size, even from "Adatta alla pagina".
    void selectionFromFittedIsCentredNotEnlarged() {
        // The second image is 96 × 192 at 96 dpi: 1 × 2 inches, or 50 × 100 rendered pixels.
        setImages({flat(192, 96, 40), flat(96, 192, 80)});
        QVERIFY(imaging().images().setCurrent(1));
        f().prompts().printerNext(pdf("selection.pdf"), PrintRange::Selection);
        // Entry 2 is the fitted entry, yet the expected box below keeps the image's own size.
        printEntry(2)->trigger();
        const QList<QImage> pages = renderPages(pdf("selection.pdf"));
        QCOMPARE(pages.size(), 1);
        const QRectF expected(renderedArea(kA4Portrait).center() - QPointF(25, 50),
                              QSizeF(50, 100));
        const QRect ink = inkBox(pages[0]);
        QVERIFY2(near(ink, expected), qPrintable(describe(ink) + " vs " + describe(expected)));
        QVERIFY(qAbs(grayAtCentre(pages[0]) - 80) <= 3);
    }

    void cancelledDialogPrintsNothing() {
        setImages({flat(96, 96, 20)});
        // An empty path is queued, so the print dialog returns without a printer.
        f().prompts().printerNext(QString());
        printEntry(0)->trigger();
        // The dialog was still asked for once, but no job followed and no message was shown.
        QCOMPARE(f().prompts().printRangeCalls().size(), 1);
        QVERIFY(!printing().spoolingWindow());
        QVERIFY(f().prompts().messages().isEmpty());
    }

    // "Annulla" or Esc at the first spooling step: no page at all, the window closed, the
    // workspace given back.
    void cancelAtFirstStep_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Annulla") << false;
        QTest::newRow("Esc") << true;
    }
    void cancelAtFirstStep() {
        QFETCH(bool, byEscape);
        // Two images give a job of two pages, so a missing cancel would show up as printed pages.
        setImages({flat(96, 96, 20), flat(96, 96, 60)});
        bool disabledMeanwhile = false;
        QString caption, label, button;
        // Runs inside the job. Everything is captured by reference and checked after trigger()
        // returns.
        atFirstSpoolingStep([&](SpoolingWindow& window) {
            disabledMeanwhile = !workspace().isEnabled();
            caption = window.windowTitle();
            label = window.findChild<QLabel*>()->text();
            auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cmdCancel"));
            button = cancel->text();
            // The window must not be cancelled before the button or key acts.
            QVERIFY(!window.Cancelled());
            if (byEscape)
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                cancel->click();
        });
        int placed = 0;
        printing().setPlacedObserver([&placed](int, const QRectF&) { ++placed; });
        const QString file = rowPdf();
        f().prompts().printerNext(file);
        printEntry(2)->trigger();

        QCOMPARE(caption, QStringLiteral("Spooling..."));
        QCOMPARE(label, QStringLiteral("Spooling Print Job ..."));
        QCOMPARE(button, QStringLiteral("Annulla"));
        QVERIFY(disabledMeanwhile);
        // The job was cancelled before any page was placed.
        QCOMPARE(placed, 0);
        // The partial PDF is removed on cancel.
        QVERIFY(!QFile::exists(file));
        QVERIFY(!printing().spoolingWindow());
        QVERIFY(workspace().isEnabled());
        QVERIFY(f().prompts().messages().isEmpty());

        // The next job starts with a fresh window and prints.
        const QString after = file + QStringLiteral("-after.pdf");
        f().prompts().printerNext(after);
        printEntry(2)->trigger();
        // Both images print in the next job, so the cancel left no state behind.
        QCOMPARE(renderPages(after).size(), 2);
    }

    // "Annulla" on the second page of three stops the whole job: no later page is spooled.
    void cancelStopsTheWholeJob() {
        setImages({flat(96, 96, 20), flat(96, 96, 60), flat(96, 96, 100)});
        QList<int> placed;
        // Presses the spooling window's first push button as page 1 (the second page) is placed.
        // Pages after it must not follow.
        printing().setPlacedObserver([&](int page, const QRectF&) {
            placed.append(page);
            if (page == 1)
                printing().spoolingWindow()->findChild<QPushButton*>()->click();
        });
        f().prompts().printerNext(pdf("stopped.pdf"));
        printEntry(0)->trigger();
        // Only pages 0 and 1 were placed, and the PDF of the stopped job is gone.
        QCOMPARE(placed, QList<int>({0, 1}));
        QVERIFY(!QFile::exists(pdf("stopped.pdf")));
        QVERIFY(!printing().spoolingWindow());
        QVERIFY(workspace().isEnabled());
    }

    // What is printed was taken when the job started: emptying the view meanwhile changes
    // nothing on paper.
    void jobPrintsTheImagesOfItsStart() {
        setImages({flat(96, 96, 20), flat(96, 96, 60)});
        // Empties the view right after the first page is placed, while the job still has a page to
        // go.
        printing().setPlacedObserver([this](int page, const QRectF&) {
            if (page == 0)
                QVERIFY(imaging().images().clear(QStringLiteral("no undo")));
        });
        f().prompts().printerNext(pdf("copies.pdf"));
        printEntry(1)->trigger();
        const QList<QImage> pages = renderPages(pdf("copies.pdf"));
        QCOMPARE(pages.size(), 2);
        // The second page still shows gray 60, so the job worked from the images it had when it
        // started.
        QVERIFY(qAbs(grayAtCentre(pages[1]) - 60) <= 3);
    }

    void jobThatCannotStartIsReported() {
        setImages({flat(96, 96, 20)});
        // The folder does not exist, so the PDF cannot be created and the job cannot start.
        const QString unwritable = pdf("no-such-folder/out.pdf");
        f().prompts().printerNext(unwritable);
        printEntry(1)->trigger();
        QCOMPARE(f().prompts().messages().size(), 1);
        const MessageRequest shown = f().prompts().messages().first();
        QCOMPARE(shown.text,
                 QStringLiteral("Error: Impossibile avviare la stampa.\nSource: Stampa"));
        QCOMPARE(shown.icon, MessageIcon::Critical);
        QVERIFY(!printing().spoolingWindow());
        QVERIFY(workspace().isEnabled());
        // No file was left behind, the error box was shown, and the workspace was handed back.
        QVERIFY(!QFile::exists(unwritable));
    }

    // The page setup is made on the workspace's printer and holds for the next jobs.
    void pageSetupLastsForTheRun() {
        auto* setup = workspace().findChild<QAction*>(QStringLiteral("mnuFilePageSetup"));
        // std::nullopt stands for a page setup dialog closed without a choice, which leaves the
        // orientation as it was.
        f().prompts().pageSetupNext(std::nullopt);
        setup->trigger();
        QCOMPARE(printing().printer().pageLayout().orientation(), QPageLayout::Portrait);
        QPageLayout landscape = kA4Portrait;
        landscape.setOrientation(QPageLayout::Landscape);
        f().prompts().pageSetupNext(landscape);
        setup->trigger();
        // Both triggers opened the page setup dialog.
        QCOMPARE(f().prompts().pageSetupCalls(), 2);

        setImages({flat(192, 96, 40)});
        // Two jobs in a row, so the landscape layout must last beyond the first job.
        for (const char* name : {"landscape1.pdf", "landscape2.pdf"}) {
            f().prompts().printerNext(pdf(name));
            printEntry(2)->trigger();
            const QList<QImage> pages = renderPages(pdf(name));
            QCOMPARE(pages.size(), 1);
            // A landscape page renders wider than it is tall.
            QVERIFY(pages[0].width() > pages[0].height());
        }
    }

    // A large image is reduced to its printed size before it goes to the printer, and 16-bit
    // samples are drawn as 8-bit ones; a small image is drawn as it is.
    void largeImagesAreReducedBeforeDrawing() {
        // 3000 × 2000 at 16 bits, far more pixels than the 600 × 400 target.
        QImage deep(3000, 2000, QImage::Format_Grayscale16);
        deep.fill(QColor(128, 128, 128));
        const Image image = Image::fromQImage(deep);
        const QImage reduced =
            ImagePrintJob::pixelsForTarget(image, QSize(600, 400), [] { return false; }).value();
        QCOMPARE(reduced.size(), QSize(600, 400));
        QCOMPARE(reduced.format(), QImage::Format_Grayscale8);
        // Mid-gray 128 must stay 128 after going from 16 to 8 bits and being scaled.
        QCOMPARE(qGray(reduced.pixel(300, 200)), 128);
        const QImage same =
            ImagePrintJob::pixelsForTarget(Image::fromQImage(flat(60, 40, 9)), QSize(600, 400), [] {
                return false;
            }).value();
        // An image smaller than the target keeps its own size and is not enlarged.
        QCOMPARE(same.size(), QSize(60, 40));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
