// The longest texts the app ships (German), and English and Arabic beside them, in the real
// window at 640, 720 and 960 px with the sidebar open and collapsed, in both themes:
// - the home screen's three gallery tool cards: no subtitle cut, and the cards of one row
//   equal in height;
// - the source sheet a tool opens: no option's description cut;
// - a failed download's card in History: the "failed" label and the Retry pill each on one
//   line (side by side while both fit so, else one under the other).
#include <QScrollArea>
#include <QTest>

#include "features/gallery/domain/gallery_editor_tool.h"
#include "features/gallery/presentation/widgets/gallery_tool_card.h"
#include "features/gallery/presentation/widgets/gallery_tool_flow_views.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "home_page_world.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/clamped_text.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "wrapped_lines.h"

namespace {
// The lines `text` takes at its width.
int linesOf(const QLabel* text) {
    // Counts wrapped lines at the label's contents width, the width its text gets once margins are
    // taken off.
    return wrappedLines(text->text(), text->font(), text->contentsRect().width());
}
}  // namespace

// Each row opens the real home page world, gathers every problem it finds in m_faults and fails
// once at the end with all of them joined, so one run reports every cut text for that row.
class LongestTextsFitTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    HomePage* m_page = nullptr;
    QStringList m_faults;

    // Replaces the previous world, so each row starts in its own language, window size, theme and
    // sidebar state; the wait ensures the sidebar has reached the requested state before anything
    // is measured.
    void open(const QString& language, int width, bool dark, bool compact) {
        m_world = HomePageWorld::sampleIn(language, QSize(width, 900), dark, compact);
        m_page = m_world->page;
        QTRY_COMPARE(m_page->isSidebarCompact(), compact);
    }

    // One row for each language, each width and theme given by ViewRows, and each sidebar state;
    // the tag joins the four, as de-640-compact followed by the theme name, and names the
    // screenshots.
    static void addRows() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        for (const char* language : {"de", "en", "ar"}) {
            ViewRows::forEachWidthAndTheme([language](int width, bool dark) {
                for (bool compact : {false, true}) {
                    QTest::addRow("%s-%d-%s-%s", language, width, compact ? "compact" : "open",
                                  ViewRows::themeName(dark))
                        << QString::fromLatin1(language) << width << dark << compact;
                }
            });
        }
    }

    QString tag() const { return QString::fromLatin1(QTest::currentDataTag()); }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void init() { m_faults.clear(); }
    // The locale goes back to English so a German or Arabic row does not carry over into the next.
    void cleanup() {
        m_world.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void toolCardsAndSourceSheet_data() { addRows(); }
    void toolCardsAndSourceSheet() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        open(language, width, dark, compact);
        QList<GalleryToolCard*> cards;
        // Only visible cards are gathered, and exactly three must be, so hidden cards stay out of
        // the checks.
        for (auto* card : m_page->findChildren<GalleryToolCard*>()) {
            if (card->isVisible()) {
                cards << card;
            }
        }
        QCOMPARE(cards.size(), 3);
        // The section in view, for the picture.
        for (QWidget* up = cards.first()->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(cards.first(), 0, 0);
                break;
            }
        }
        settleViews();
        m_world->harness->shot(QStringLiteral("fit-tools-%1.png").arg(tag()));
        // Each card is checked for a clamped subtitle and then compared with every card whose top
        // edge, in page coordinates, is at the same height; such cards are taken to share a row
        // and must be equally high.
        for (GalleryToolCard* card : cards) {
            if (card->isSubtitleClamped()) {
                m_faults
                    << QStringLiteral("the %1 card cuts \"%2\"").arg(card->titleText(), card->subtitleText());
            }
            for (GalleryToolCard* other : cards) {
                const int top = card->mapTo(m_page, QPoint(0, 0)).y();
                if (other->mapTo(m_page, QPoint(0, 0)).y() == top && other->height() != card->height()) {
                    m_faults << QStringLiteral("in one row the %1 card is %2 px high, the %3 card %4 px")
                                    .arg(card->titleText())
                                    .arg(card->height())
                                    .arg(other->titleText())
                                    .arg(other->height());
                }
            }
        }

        // The source sheets of both tools are opened in turn, and each is closed before the next
        // opens.
        for (const GalleryEditorTool tool : {GalleryEditorTool::compress, GalleryEditorTool::watermark}) {
            // Opened over the home page as a tool card's tap opens it.
            const ContentBuilder builder = [tool](QWidget* parent) -> QWidget* {
                return new GalleryMediaSourceSheet(tool, parent);
            };
            // showFor gives back a task for the choice; a spawned coroutine awaits it, so the
            // sheet stays open without blocking the test, which then waits for the sheet on the
            // harness.
            auto chosen = AppBottomSheet::showFor<int>(m_page, builder);
            spawn([](auto shown) -> QCoro::Task<> { co_await std::move(shown); }(std::move(chosen)));
            GalleryMediaSourceSheet* sheet = nullptr;
            QTRY_VERIFY((sheet = m_world->harness->top<GalleryMediaSourceSheet>()));
            settleViews(6);
            // The file name takes the second dot-separated part of the tool's text.
            m_world->harness->shot(QStringLiteral("fit-source-%1-%2.png")
                                       .arg(tag())
                                       .arg(galleryEditorToolText(tool).section('.', 1)));
            const QList<ClampedText*> subtitles =
                sheet->findChildren<ClampedText*>(QStringLiteral("galleryOptionSubtitle"));
            // One subtitle per option card, so a missing or extra subtitle fails before the clamp
            // check.
            QCOMPARE(subtitles.size(), sheet->optionCards().size());
            for (ClampedText* subtitle : subtitles) {
                if (subtitle->isClamped()) {
                    m_faults << QStringLiteral("the source sheet shows \"%1\" of \"%2\"")
                                    .arg(subtitle->visibleLines().join(QLatin1Char(' ')), subtitle->text());
                }
            }
            // Popping the sheet and waiting until it is gone keeps the next tool's sheet from
            // being confused with this one.
            OverlayHost::pop(sheet);
            QTRY_VERIFY(!m_world->harness->top<GalleryMediaSourceSheet>());
        }
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QStringLiteral("\n"))));
    }

    void failedCardFits_data() { addRows(); }
    void failedCardFits() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        open(language, width, dark, compact);
        // The sample world must hold a failed download, and its failure line has to become visible
        // on the History tab.
        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        QWidget* line = nullptr;
        QTRY_VERIFY((line = m_page->findChild<QWidget*>(QStringLiteral("historyFailureLine"))) &&
                    line->isVisible());
        settleViews(6);
        m_world->harness->shot(QStringLiteral("fit-failed-%1.png").arg(tag()));
        auto* failed = line->findChild<AppText*>(QStringLiteral("historyFailureText"));
        QWidget* retry = line->findChild<QWidget*>(QStringLiteral("historyRetryButton"));
        QVERIFY(failed && retry);
        auto* retryText = retry->findChild<AppText*>();
        QVERIFY(retryText);
        for (const QLabel* text : {static_cast<QLabel*>(failed), static_cast<QLabel*>(retryText)}) {
            // One line, unless the text alone is wider than the card's line.
            const int natural = text->fontMetrics().horizontalAdvance(text->text());
            // A wrap counts as a fault only when the text's natural width plus 40 px fits the
            // line: 180 px of text in a 240 px line must stay on one line, while in a 200 px line
            // it may wrap.
            if (natural + 40 <= line->width() && linesOf(text) > 1) {
                m_faults << QStringLiteral("\"%1\" wraps onto %2 lines in %3 px of a %4 px line")
                                .arg(text->text())
                                .arg(linesOf(text))
                                .arg(text->contentsRect().width())
                                .arg(line->width());
            }
        }
        // Side by side or one under the other, never overlapping.
        const QRect a(failed->parentWidget()->geometry());
        // The label is compared through the rectangle of the parent that holds it, against the
        // pill's rectangle; both come from geometry(), so each is relative to its own parent.
        const QRect b(retry->geometry());
        if (a.intersects(b)) {
            m_faults << QStringLiteral("the label and the Retry pill overlap");
        }
        // Every fault from the text loop and the overlap check is reported together.
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(LongestTextsFitTest)
#include "tst_longest_texts_fit.moc"
