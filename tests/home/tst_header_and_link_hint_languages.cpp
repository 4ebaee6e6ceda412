// Two texts of the home screen in every language the app ships, at 640, 720 and 960 px with
// the sidebar expanded and compact:
// - the page header: its subtitle is never narrower than its title's line; where the title or
//   the subtitle does not fit on one line beside the header's actions, the actions go under
//   the texts (as at 640 px) instead of squeezing them into a narrow column;
// - the link field's hint is shown whole: on one line where it fits, else wrapped onto lines
//   that the field is tall enough to hold, never cut off with an ellipsis.
#include <QLineEdit>
#include <QStyleOptionFrame>
#include <QTest>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "home_page_world.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/wrapping_hint_line_edit.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"
#include "wrapped_lines.h"

namespace {
// The box a line edit draws its text and its stock placeholder in.
QRect textBox(const QLineEdit* field) {
    QStyleOptionFrame panel;
    panel.initFrom(field);
    panel.rect = field->rect();
    panel.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field) : 0;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &panel, field);
    return contents.marginsRemoved(field->textMargins()).adjusted(2, 1, -2, -1);
}
}  // namespace

class HeaderAndLinkHintLanguagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    HomePage* m_page = nullptr;
    QStringList m_faults;

    void open(const QString& language, int width, bool compact) {
        m_world = HomePageWorld::sampleIn(language, QSize(width, 760), false, compact);
        m_page = m_world->page;
        QTRY_COMPARE(m_page->isSidebarCompact(), compact);
    }

    static void addRows() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        for (const QString& language : AppLocalizations::supportedLanguageCodes()) {
            for (int width : ViewRows::widths()) {
                for (bool compact : {false, true}) {
                    QTest::addRow("%s-%d-%s", qPrintable(language), width, compact ? "compact" : "expanded")
                        << language << width << compact;
                }
            }
        }
    }

    // The header as shown now: its subtitle is at least as wide as the title's line (or the
    // whole header body), and texts that wrap have the actions under them.
    void checkHeader(const QString& screen) {
        settleViews(6);
        QWidget* header = m_page->header();
        QVERIFY(header);
        auto* title = header->findChild<AppText*>(QStringLiteral("headerTitle"));
        auto* subtitle = header->findChild<AppText*>(QStringLiteral("headerSubtitle"));
        QVERIFY(title);
        QWidget* body = title->parentWidget();
        QRect actions;
        for (QWidget* child : body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != title && child != subtitle && child->isVisible() &&
                child->objectName() != QStringLiteral("focusRing")) {
                actions |= child->geometry();
            }
        }
        if (!subtitle || actions.isEmpty()) {
            return;
        }
        // A folder's name ends in an ellipsis rather than wrap: its line is the room it has.
        const bool elides = qobject_cast<ElidedText*>(title) != nullptr;
        const int titleLine =
            elides ? title->width()
                   : std::min(title->fontMetrics().horizontalAdvance(title->text()), body->width());
        if (subtitle->width() < titleLine) {
            m_faults << QStringLiteral("%1: the subtitle is %2 wide, the title's line %3")
                            .arg(screen)
                            .arg(subtitle->width())
                            .arg(titleLine);
        }
        const bool subtitleWraps = wrappedLines(subtitle->text(), subtitle->font(), subtitle->width()) > 1;
        const bool titleWraps =
            !elides && title->fontMetrics().horizontalAdvance(title->text()) > title->width();
        const bool actionsUnder = actions.top() >= subtitle->geometry().bottom();
        if ((subtitleWraps || titleWraps) && !actionsUnder) {
            m_faults << QStringLiteral("%1: \"%2\" wraps in a column %3 wide beside the actions")
                            .arg(screen, subtitleWraps ? subtitle->text() : title->text())
                            .arg(subtitleWraps ? subtitle->width() : title->width());
        }
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void init() { m_faults.clear(); }
    void cleanup() {
        m_world.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void headerSubtitleIsNeverSqueezed_data() { addRows(); }
    void headerSubtitleIsNeverSqueezed() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, compact);
        open(language, width, compact);
        m_page->openHistoryTab();
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        checkHeader(QStringLiteral("history"));
        m_page->historyCubit()->toggleSelectionMode();
        checkHeader(QStringLiteral("history selecting"));
        m_page->historyCubit()->toggleSelectionMode();
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderList));
        QTRY_COMPARE(m_page->tab(), int(HomeTab::folderList));
        checkHeader(QStringLiteral("folders"));
        m_page->navigation()->openDesktopFolderDownloads(m_world->store->folders.first());
        QTRY_COMPARE(m_page->tab(), int(HomeTab::folderDownloads));
        checkHeader(QStringLiteral("a folder"));
        QVERIFY2(m_faults.isEmpty(), qPrintable(m_faults.join(QStringLiteral("\n"))));
    }

    void linkHintIsWhole_data() { addRows(); }
    void linkHintIsWhole() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, compact);
        open(language, width, compact);
        QLineEdit* field = nullptr;
        QTRY_VERIFY((field = m_page->findChild<QLineEdit*>(QStringLiteral("linkField"))));
        QVERIFY(field->text().isEmpty());
        const QString hint = AppLocalizations::of(field).homeInputHint();
        QCOMPARE(field->placeholderText(), hint);
        const QRect box = textBox(field);
        const int oneLine = field->fontMetrics().horizontalAdvance(hint);
        if (oneLine <= box.width()) {
            return;  // whole on one line
        }
        auto* wrapping = qobject_cast<WrappingHintLineEdit*>(field);
        QVERIFY2(wrapping, qPrintable(QStringLiteral("\"%1\" needs %2 px, the field gives it %3 and cuts it")
                                          .arg(hint)
                                          .arg(oneLine)
                                          .arg(box.width())));
        // Every line of the wrapped hint lies in the field.
        const int lines = wrappedLines(hint, field->font(), box.width());
        QCOMPARE(wrapping->hintLineCount(), lines);
        const QFontMetrics metrics(field->font());
        const int needed = lines * metrics.lineSpacing() - metrics.leading();
        QVERIFY2(needed <= wrapping->hintRect().height(),
                 qPrintable(QStringLiteral("%1 lines of \"%2\" need %3 px, the field holds %4")
                                .arg(lines)
                                .arg(hint)
                                .arg(needed)
                                .arg(wrapping->hintRect().height())));
        m_world->harness->shot(QStringLiteral("link-hint-%1.png").arg(QTest::currentDataTag()));
    }
};

QTEST_MAIN(HeaderAndLinkHintLanguagesTest)
#include "tst_header_and_link_hint_languages.moc"
