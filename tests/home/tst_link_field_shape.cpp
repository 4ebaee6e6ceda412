// The home screen's link field in the real window:
// - it keeps its height, and its card with it, when typing starts and when the text is cleared
//   again (English and German, 640, 720 and 960 px, the sidebar open and collapsed, both
//   themes), where its hint wraps onto two lines as where it does not;
// - empty, its hint and its caret stand at the reading start (the right in Arabic, the left in
//   English); once typed, the text stands where its script puts it (a link at the left, Arabic
//   words at the right).
#include <QLineEdit>
#include <QResizeEvent>
#include <QTest>

#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "home_page_world.h"
#include "infrastructure/shared/views/wrapping_hint_line_edit.h"
#include "l10n/locale_controller.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

namespace {
// Every height a widget takes, as it is resized.
class HeightLog : public QObject {
public:
    explicit HeightLog(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    QList<int> heights;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            heights << static_cast<QResizeEvent*>(event)->size().height();
        }
        return false;
    }
};

// Where `field` draws its caret now (drawn first, as a line edit places its text when painting).
QRect caretIn(QLineEdit* field) {
    field->grab();
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

// The horizontal span of what differs between two pictures of one size.
QPair<int, int> differingColumns(const QImage& a, const QImage& b) {
    int left = a.width();
    int right = -1;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}
}  // namespace

class LinkFieldShapeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    WrappingHintLineEdit* m_field = nullptr;
    QWidget* m_section = nullptr;

    void open(const QString& language, int width, bool dark, bool compact) {
        m_world = HomePageWorld::sampleIn(language, QSize(width, 800), dark, compact);
        QTRY_COMPARE(m_world->page->isSidebarCompact(), compact);
        QTRY_VERIFY((m_field = m_world->page->findChild<WrappingHintLineEdit*>(QStringLiteral("linkField"))));
        m_section = m_world->page->findChild<AllFilesDownloaderSection*>();
        QVERIFY(m_section);
        QApplication::setActiveWindow(m_world->harness->window.get());
        m_field->setFocus(Qt::MouseFocusReason);
        settleViews(6);
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    void cleanup() {
        m_world.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void typingKeepsTheHeight_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("compact");
        for (const char* language : {"en", "de"}) {
            ViewRows::forEachWidthAndTheme([language](int width, bool dark) {
                for (bool compact : {false, true}) {
                    QTest::addRow("%s-%d-%s-%s", language, width, compact ? "compact" : "open",
                                  ViewRows::themeName(dark))
                        << QString::fromLatin1(language) << width << dark << compact;
                }
            });
        }
    }
    void typingKeepsTheHeight() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(bool, compact);
        open(language, width, dark, compact);
        const int fieldHeight = m_field->height();
        const int sectionHeight = m_section->height();
        const int fieldWidth = m_field->width();
        const int lines = m_field->hintLineCount();
        m_world->harness->shot(QStringLiteral("link-field-%1-empty.png").arg(QTest::currentDataTag()));
        auto* log = new HeightLog(m_field);
        QTest::keyClick(m_field, Qt::Key_H);
        settleViews(6);
        QCOMPARE(m_field->text(), QStringLiteral("h"));
        m_world->harness->shot(QStringLiteral("link-field-%1-typed.png").arg(QTest::currentDataTag()));
        QVERIFY2(
            m_field->height() == fieldHeight,
            qPrintable(QStringLiteral("the field (hint on %1 lines) went from %2 to %3 px high at the first "
                                      "key, from %4 to %5 px wide")
                           .arg(lines)
                           .arg(fieldHeight)
                           .arg(m_field->height())
                           .arg(fieldWidth)
                           .arg(m_field->width())));
        QCOMPARE(m_section->height(), sectionHeight);
        QTest::keyClicks(m_field, QStringLiteral("ttps://example.com/watch?v=1"));
        settleViews(6);
        QCOMPARE(m_field->height(), fieldHeight);
        m_field->selectAll();
        QTest::keyClick(m_field, Qt::Key_Backspace);
        settleViews(6);
        QVERIFY(m_field->text().isEmpty());
        QCOMPARE(m_field->height(), fieldHeight);
        QCOMPARE(m_section->height(), sectionHeight);
        // Not even for a moment in between.
        for (int height : log->heights) {
            QCOMPARE(height, fieldHeight);
        }
    }

    void hintAndCaretFollowTheDirection_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char* language : {"en", "ar"}) {
            for (int width : ViewRows::widths()) {
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
            }
        }
    }
    void hintAndCaretFollowTheDirection() {
        QFETCH(QString, language);
        QFETCH(int, width);
        open(language, width, false, false);
        const bool rightToLeft = language == QStringLiteral("ar");
        QCOMPARE(m_field->isRightToLeft(), rightToLeft);
        const QRect box = m_field->hintRect();

        // The hint: what a blank text (no hint drawn) takes away from the empty field.
        m_field->clearFocus();
        settleViews();
        const QImage withHint = m_field->grab().toImage();
        m_field->setText(QStringLiteral(" "));
        const QImage without = m_field->grab().toImage();
        m_field->clear();
        const auto [left, right] = differingColumns(withHint, without);
        QVERIFY2(right >= 0, "no hint drawn");
        const int slack = 6;
        if (rightToLeft) {
            QVERIFY2(right >= box.right() - slack,
                     qPrintable(QStringLiteral("the hint ends at %1, the field's text box at %2")
                                    .arg(right)
                                    .arg(box.right())));
        } else {
            QVERIFY2(left <= box.left() + slack,
                     qPrintable(QStringLiteral("the hint starts at %1, the field's text box at %2")
                                    .arg(left)
                                    .arg(box.left())));
        }

        // The caret of the empty field, at the same side.
        m_field->setFocus(Qt::MouseFocusReason);
        const QRect empty = caretIn(m_field);
        m_world->harness->shot(QStringLiteral("link-field-direction-%1.png").arg(QTest::currentDataTag()));
        QVERIFY2(rightToLeft ? empty.center().x() > box.right() - 16 : empty.center().x() < box.left() + 16,
                 qPrintable(QStringLiteral("the empty field's caret is at %1 of %2..%3")
                                .arg(empty.center().x())
                                .arg(box.left())
                                .arg(box.right())));

        // Typed, the text goes where its script reads from: its start (the caret before its first
        // character) at that side.
        QTest::keyClicks(m_field, QStringLiteral("a.b"));
        m_field->setCursorPosition(0);
        const QRect typedLink = caretIn(m_field);
        QVERIFY2(typedLink.center().x() < box.center().x(),
                 qPrintable(QStringLiteral("a typed link ends at %1 of %2..%3")
                                .arg(typedLink.center().x())
                                .arg(box.left())
                                .arg(box.right())));
        m_field->clear();
        // Typed as an input method commits it (QTest types Latin keys only).
        m_field->insert(QString::fromUtf8("\u0645\u0631\u062d\u0628\u0627"));
        m_field->setCursorPosition(0);
        QVERIFY2(caretIn(m_field).center().x() > box.center().x(), "typed Arabic is not at the right");
        m_field->clear();
        QVERIFY2(rightToLeft == (caretIn(m_field).center().x() > box.center().x()),
                 "the caret of the emptied field left the reading start");
    }
};

QTEST_MAIN(LinkFieldShapeTest)
#include "tst_link_field_shape.moc"
