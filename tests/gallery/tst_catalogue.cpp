/*
 * Tests the gallery tool catalogue in two views: the home section, with three tool cards and a
 * show-all button, and the full tools page, with five cards. It checks the text forms of the
 * enums, the section's width rule between one row and one column, card order and accent colours,
 * taps by mouse and keyboard, subtitle clamping, chevron ink in both themes, and screenshots
 * across widths and themes. Every view reports chosen tools through the callback from record,
 * which appends them to m_chosen, and init empties that list before each test function and data
 * row.
 */
#include <QTest>
#include <QVBoxLayout>

#include "features/gallery/presentation/pages/gallery_tools_page.h"
#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "features/home/presentation/widgets/home_gallery_tools_section.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

namespace {
// Gathers each card's accent as an ARGB value, in card order, so it can be compared exactly with
// literal lists.
QList<QRgb> colours(const QList<GalleryToolCard*>& cards) {
    QList<QRgb> list;
    for (GalleryToolCard* card : cards) {
        list << card->accent().rgba();
    }
    return list;
}
}  // namespace

class TestGalleryCatalogue : public QObject {
    Q_OBJECT
    QList<GalleryEditorTool> m_chosen;

    // The callback captures this and finishes at once. Each view lives in a window local to its
    // test function, so no view outlives the test object.
    HomeGalleryToolsSection::ToolCallback record() {
        return [this](GalleryEditorTool tool) -> QCoro::Task<> {
            m_chosen << tool;
            co_return;
        };
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void init() { m_chosen.clear(); }

    // Each enum value must render as its type name, a dot and its value name.
    void textForms() {
        const QList<std::pair<GalleryEditorTool, QString>> tools{
            {GalleryEditorTool::convertFormat, "GalleryEditorTool.convertFormat"},
            {GalleryEditorTool::compress, "GalleryEditorTool.compress"},
            {GalleryEditorTool::removeAudio, "GalleryEditorTool.removeAudio"},
            {GalleryEditorTool::trim, "GalleryEditorTool.trim"},
            {GalleryEditorTool::watermark, "GalleryEditorTool.watermark"},
            {GalleryEditorTool::all, "GalleryEditorTool.all"}};
        for (const auto& [tool, text] : tools) {
            QCOMPARE(galleryEditorToolText(tool), text);
        }
        QCOMPARE(galleryMediaKindText(GalleryMediaKind::video), "GalleryMediaKind.video");
        QCOMPARE(galleryMediaKindText(GalleryMediaKind::audio), "GalleryMediaKind.audio");
    }

    void sectionRowRule_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("row");
        // 680 is the smallest width that keeps one row; one pixel less switches the section to a
        // column.
        QTest::newRow("680 one row") << 680 << true;
        QTest::newRow("679 column") << 679 << false;
        QTest::newRow("wide") << 1100 << true;
        QTest::newRow("narrow") << 360 << false;
    }
    void sectionRowRule() {
        QFETCH(int, width);
        QFETCH(bool, row);
        auto window = ViewHarness::shown(QSize(1200, 800), false);
        auto* page = new QWidget();
        // The section is sized with setGeometry rather than by a layout, so its width is exactly
        // the row's value.
        auto* section = new HomeGalleryToolsSection(record(), page);
        window->host->setPage(page);
        section->setGeometry(0, 0, width, 600);
        // Lets the section lay out its cards for the new width before any positions are read.
        QCoreApplication::processEvents();
        QCOMPARE(section->isSingleRow(), row);
        const QList<GalleryToolCard*> cards = section->cards();
        QCOMPARE(cards.size(), 3);
        for (int i = 1; i < cards.size(); ++i) {
            if (row) {
                QCOMPARE(cards[i]->y(), cards[0]->y());
                // QRect::right() is x + width - 1, hence the extra -1: a card at x 0 with width
                // 220 has right 219, so a next card at x 232 gives 232 - 219 - 1 = 12.
                QCOMPARE(cards[i]->x() - cards[i - 1]->geometry().right() - 1, 12);
            } else {
                QCOMPARE(cards[i]->x(), cards[0]->x());
                // The same gap rule applies vertically, using bottom(), with 10 px between stacked
                // cards.
                QCOMPARE(cards[i]->y() - cards[i - 1]->geometry().bottom() - 1, 10);
                // In column mode every card spans the full width of the section.
                QCOMPARE(cards[i]->width(), width);
            }
        }
    }

    void sectionEntriesAndTaps() {
        auto window = ViewHarness::shown(QSize(1200, 800), false);
        // Here the section is the host's page itself, with no holder around it.
        auto* section = new HomeGalleryToolsSection(record());
        window->host->setPage(section);
        QCoreApplication::processEvents();
        QList<GalleryEditorTool> tools;
        for (GalleryToolCard* card : section->cards()) {
            tools << card->tool();
        }
        QCOMPARE(tools,
                 (QList<GalleryEditorTool>{GalleryEditorTool::convertFormat, GalleryEditorTool::compress,
                                           GalleryEditorTool::removeAudio}));
        QCOMPARE(colours(section->cards()), (QList<QRgb>{0xFF6366F1, 0xFF4ECDC4, 0xFFFF6B6B}));
        // Card 1 records compress and the show-all button records all. Then Space on the focused
        // card 2 records removeAudio, and QTRY_COMPARE polls until all three have arrived in that
        // order.
        UiTestKit::click(section->cards()[1]);
        UiTestKit::click(section->showAllButton());
        section->cards()[2]->setFocus();
        QTest::keyClick(section->cards()[2], Qt::Key_Space);
        QTRY_COMPARE(m_chosen, (QList<GalleryEditorTool>{GalleryEditorTool::compress, GalleryEditorTool::all,
                                                         GalleryEditorTool::removeAudio}));
    }

    void pageEntries() {
        auto window = ViewHarness::shown(QSize(1200, 800), false);
        auto* page = new GalleryToolsPage(record(), false);
        window->host->setPage(page);
        QCoreApplication::processEvents();
        QStringList titles;
        QList<GalleryEditorTool> tools;
        for (GalleryToolCard* card : page->cards()) {
            titles << card->titleText();
            tools << card->tool();
        }
        QCOMPARE(titles, (QStringList{"Convert Format", "Compress", "Remove Audio", "Trim", "Watermark"}));
        // The page offers only the concrete tools, never the all entry.
        QVERIFY(!tools.contains(GalleryEditorTool::all));
        QCOMPARE(colours(page->cards()),
                 (QList<QRgb>{0xFF6366F1, 0xFF2042B8, 0xFFFF6B6B, 0xFFFFB020, 0xFF4ECDC4}));
        // Card 3 is Trim, following the title order checked above.
        UiTestKit::click(page->cards()[3]);
        QTRY_COMPARE(m_chosen, QList<GalleryEditorTool>{GalleryEditorTool::trim});
    }

    // The section cuts a long subtitle after two lines; the page wraps it in full.
    void longSubtitles() {
        auto window = ViewHarness::shown(QSize(700, 800), false);
        auto* section = new HomeGalleryToolsSection(record());
        window->host->setPage(section);
        QCoreApplication::processEvents();
        // Six copies make a text of nearly two hundred characters, far longer than two lines on a
        // card.
        const QString longText = QString("A subtitle that goes on and on ").repeated(6);
        section->cards()[0]->setTexts("Convert", longText);
        // Lets the card lay out the new text before its clamp state is checked.
        QCoreApplication::processEvents();
        QVERIFY(section->cards()[0]->isSubtitleClamped());
        auto* page = new GalleryToolsPage(record(), false);
        window->host->setPage(page);
        QCoreApplication::processEvents();
        page->cards()[0]->setTexts("Convert", longText);
        QVERIFY(!page->cards()[0]->isSubtitleClamped());
        // The page card keeps the whole text unchanged.
        QCOMPARE(page->cards()[0]->subtitleText(), longText);
    }

    // The cards' chevrons are drawn in the theme's secondary text colour, in both views and
    // both themes.
    void chevronsUseTheSecondaryTextColour_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void chevronsUseTheSecondaryTextColour() {
        QFETCH(bool, dark);
        auto window = ViewHarness::shown(QSize(1200, 800), dark);
        // The expected ink comes from the surfaces of the same theme as the window.
        const QColor wanted = (dark ? AppSurfaces::dark() : AppSurfaces::light()).textSecondary;
        const auto inkOf = [](QWidget* chevron) {
            // Only the glyph is drawn on a transparent picture: its most opaque pixel is the ink
            // (a translucent colour stays translucent there).
            QImage image(chevron->size() * 2, QImage::Format_ARGB32);
            // A device pixel ratio of 2 makes render draw at the widget's logical size into twice
            // as many pixels.
            image.setDevicePixelRatio(2);
            image.fill(Qt::transparent);
            // Only DrawChildren is passed, without DrawWindowBackground, so no background covers
            // the transparent fill.
            chevron->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            QColor ink(Qt::transparent);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Strictly greater keeps the first pixel of highest alpha. Antialiased edges
                    // are less opaque, so a solid part of the glyph wins.
                    if (c.alpha() > ink.alpha()) {
                        ink = c;
                    }
                }
            }
            return ink;
        };
        auto* section = new HomeGalleryToolsSection(record());
        window->host->setPage(section);
        // shot also processes events, so the cards exist and are painted before the chevrons are
        // looked up by object name.
        window->shot("catalogue-chevrons.png");
        QList<QWidget*> chevrons = section->findChildren<QWidget*>("galleryToolChevron");
        QCOMPARE(chevrons.size(), 3);
        for (QWidget* chevron : chevrons) {
            QCOMPARE(inkOf(chevron).rgba(), wanted.rgba());
        }
        auto* page = new GalleryToolsPage(record(), false);
        window->host->setPage(page);
        window->shot("catalogue-chevrons-page.png");
        chevrons = page->findChildren<QWidget*>("galleryToolChevron");
        // The page has one chevron per card, five against the section's three.
        QCOMPARE(chevrons.size(), 5);
        for (QWidget* chevron : chevrons) {
            QCOMPARE(inkOf(chevron).rgba(), wanted.rgba());
        }
    }

    // ViewRows supplies the width and dark columns fetched below.
    void render_data() { ViewRows::addWidthThemeRows(); }
    void render() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const QString suffix = QString("-%1-%2.png").arg(width).arg(dark ? "dark" : "light");
        auto window = ViewHarness::shown(QSize(width, 560), dark);
        auto* section = new HomeGalleryToolsSection(record());
        auto* holder = new QWidget();
        auto* layout = new QVBoxLayout(holder);
        // The holder's margins and trailing stretch keep the section at its natural height at the
        // top of the page.
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(section);
        layout->addStretch(1);
        window->host->setPage(holder);
        // A null image would mean the grab failed; the file is written only when the screenshot
        // folder is set.
        QVERIFY(!window->shot("gallery-section" + suffix).isNull());
        window->host->setPage(new GalleryToolsPage(record(), false));
        QVERIFY(!window->shot("gallery-tools-page" + suffix).isNull());
    }
};

QTEST_MAIN(TestGalleryCatalogue)
#include "tst_catalogue.moc"
