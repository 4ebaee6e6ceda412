#include <QHBoxLayout>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/responsive_row.h"
#include "support/view_harness.h"

// A responsive row of wrapping texts inside a scroll area's content: side by side where the
// words fit, stacked where they do not, and the content exactly as tall as what it holds.

namespace {
AppText* wrapping(const QString& text) {
    auto* label = new AppText(text, AppTypography::sora(11, 700));
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}
}  // namespace

class TstResponsiveRow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }

    void contentHeightIsExact_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide: side by side") << 600 << false;
        QTest::newRow("narrow: stacked") << 150 << true;
    }
    void contentHeightIsExact() {
        QFETCH(int, width);
        QFETCH(bool, stacked);
        QScrollArea area;
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QList<ResponsiveRow*> rows;
        for (int i = 0; i < 6; ++i) {
            auto* row = new ResponsiveRow(6);
            row->addWidget(wrapping(QStringLiteral("ЛУЧШЕЕ КАЧЕСТВО")));
            row->addWidget(wrapping(QStringLiteral("МИНИМАЛЬНЫЙ РАЗМЕР")));
            column->addWidget(row);
            rows << row;
        }
        area.setWidget(content);
        area.resize(width, 60);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        settleViews();
        QCOMPARE(rows.first()->isStacked(), stacked);
        int held = 0;
        for (ResponsiveRow* row : rows) {
            QCOMPARE(row->height(), row->heightForWidth(row->width()));
            held += row->height();
        }
        // No blank band below the rows: the content is as tall as they are.
        QCOMPARE(content->height(), held);
    }

    // The least height is a row of the views' least heights, as a row layout gives it.
    void minimumHeightIsARowsHeight() {
        auto* best = wrapping(QStringLiteral("BEST QUALITY"));
        auto* smallest = wrapping(QStringLiteral("SMALLEST FILE"));
        ResponsiveRow row(6);
        row.addWidget(best);
        row.addWidget(smallest);
        QWidget reference;
        auto* line = new QHBoxLayout(&reference);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(wrapping(best->text()));
        line->addWidget(wrapping(smallest->text()));
        QCOMPARE(row.minimumSizeHint().height(), reference.minimumSizeHint().height());
        // Its least width is still the widest view's, stacked.
        QCOMPARE(row.minimumSizeHint().width(),
                 std::max(best->minimumSizeHint().width(), smallest->minimumSizeHint().width()));
    }
};

QTEST_MAIN(TstResponsiveRow)
#include "tst_responsive_row.moc"
