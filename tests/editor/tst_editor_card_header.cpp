#include <QTest>
#include <memory>

#include "features/editor/presentation/widgets/editor_card_header.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "support/view_harness.h"

// The card header keeps its tile, titles and trailing view on one line while the titles'
// longest word fits beside them, and puts the titles below otherwise; nothing leaves its box.

namespace {
constexpr int kSpacing = 12;
constexpr QSize kLead(40, 40);
constexpr QSize kTrailing(80, 30);

QWidget* fixedBox(QSize size) {
    auto* box = new QWidget();
    box->setFixedSize(size);
    return box;
}
}  // namespace

class TstEditorCardHeader : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;
    QWidget* m_lead = nullptr;
    AppText* m_title = nullptr;
    QWidget* m_trailing = nullptr;
    EditorCardHeader* m_header = nullptr;

    void make(const QString& title, bool trailing) {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 400);
        m_lead = fixedBox(kLead);
        m_title = new AppText(title, AppTypography::sora(16, 800));
        m_title->setWordWrap(true);
        m_trailing = trailing ? fixedBox(kTrailing) : nullptr;
        m_header = new EditorCardHeader(m_lead, m_title, m_trailing, kSpacing, {}, m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void setWidth(int width) {
        m_header->setGeometry(0, 0, width, m_header->heightForWidth(width));
        settleViews();
    }
    // The width at which the titles get `spare` px more than their longest word beside the
    // other views.
    int widthWithSpare(int spare) const {
        int width = kLead.width() + kSpacing + m_title->minimumSizeHint().width() + spare;
        if (m_trailing) {
            width += kSpacing + kTrailing.width();
        }
        return width;
    }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    void cleanup() { m_window.reset(); }

    void arrangement_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("trailing");
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("stacked");
        const QString longWord = QStringLiteral("Formatkonvertierung");
        const QString words = QStringLiteral("Edit Video");
        for (bool rtl : {false, true}) {
            const char* side = rtl ? "rtl" : "ltr";
            QTest::addRow("roomy-%s", side) << words << true << 120 << rtl << false;
            QTest::addRow("word-just-fits-%s", side) << longWord << true << 0 << rtl << false;
            QTest::addRow("a-pixel-of-rounding-%s", side) << longWord << true << -1 << rtl << false;
            QTest::addRow("word-too-long-%s", side) << longWord << true << -2 << rtl << true;
            QTest::addRow("no-trailing-too-long-%s", side) << longWord << false << -30 << rtl << true;
            QTest::addRow("no-trailing-fits-%s", side) << longWord << false << 10 << rtl << false;
        }
    }
    void arrangement() {
        QFETCH(QString, title);
        QFETCH(bool, trailing);
        QFETCH(int, spare);
        QFETCH(bool, rtl);
        QFETCH(bool, stacked);
        make(title, trailing);
        m_window->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        const int width = widthWithSpare(spare);
        setWidth(width);
        QCOMPARE(m_header->isStacked(), stacked);

        const QRect box = m_header->rect();
        for (QWidget* w : {m_lead, static_cast<QWidget*>(m_title), m_trailing}) {
            if (w) {
                QVERIFY2(box.contains(w->geometry()), qPrintable(w->metaObject()->className()));
            }
        }
        // The longest word whole (within the pixel of rounding).
        QVERIFY(m_title->width() >= m_title->minimumSizeHint().width() - 1);
        QCOMPARE(m_lead->size(), kLead);
        const QRect lead = m_lead->geometry();
        const QRect titles = m_title->geometry();
        // The lead at the line's start, the trailing view at its end.
        QCOMPARE(rtl ? lead.right() : lead.left(), rtl ? width - 1 : 0);
        if (m_trailing) {
            QCOMPARE(rtl ? m_trailing->geometry().left() : m_trailing->geometry().right(),
                     rtl ? 0 : width - 1);
            QCOMPARE(m_trailing->geometry().center().y(), stacked ? lead.center().y() : box.center().y());
        }
        if (stacked) {
            QCOMPARE(titles.top(), lead.bottom() + 1 + kSpacing);
            QCOMPARE(titles.width(), width);
        } else {
            const int gap = rtl ? lead.left() - titles.right() - 1 : titles.left() - lead.right() - 1;
            QCOMPARE(gap, kSpacing);
            QCOMPARE(titles.top(), 0);
        }
        QVERIFY(titles.bottom() < m_header->height());
    }

    // The least height is one line: a scroll area holding the header must not grow by the
    // stacked height when the header is wide.
    void minimumHeightIsOneLine() {
        make(QStringLiteral("Formatkonvertierung"), true);
        const QSize least = m_header->minimumSizeHint();
        QCOMPARE(least.height(), std::max(kLead.height(), m_title->minimumSizeHint().height()));
        QVERIFY(m_header->stackedAt(least.width()));
        QVERIFY(m_header->heightForWidth(least.width()) > least.height());
        // Stacked at its least width, with the first line and the word both whole.
        QCOMPARE(least.width(),
                 std::max(kLead.width() + kSpacing + kTrailing.width(), m_title->minimumSizeHint().width()));
    }
};

QTEST_MAIN(TstEditorCardHeader)
#include "tst_editor_card_header.moc"
