#include <QTest>

#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "support/direction_checks.h"
#include "support/ui_test_kit.h"

namespace {
// Rows of `image` holding any opaque pixel, as a band [first, last]; {-1, -1} when empty.
std::pair<int, int> inkedRows(const QImage& image) {
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 40) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}
}  // namespace

// A text limited to a number of lines: its height stops there, and in a taller box nothing is
// painted below the last allowed line.
class AppTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }

    void maxLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("expectedLines");
        const QString longTitle =
            QStringLiteral("A very long title of a clip that needs many lines to show in full");
        QTest::newRow("short text, one line") << QStringLiteral("Clip") << 2 << 1;
        QTest::newRow("long text cut at two") << longTitle << 2 << 2;
        QTest::newRow("one unbreakable word") << QStringLiteral("17000000000000000000000000000000") << 2 << 2;
        QTest::newRow("cut at one") << longTitle << 1 << 1;
    }
    void maxLines() {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        QFETCH(int, expectedLines);
        const int width = 90;
        AppText label(text, AppTypography::sora(13, 700));
        label.setMaxLines(maxLines);
        label.setAttribute(Qt::WA_TranslucentBackground);
        const int lineSpacing = QFontMetrics(label.font()).lineSpacing();
        QCOMPARE(label.heightForWidth(width), lineSpacing * expectedLines);

        label.resize(width, lineSpacing * 6);
        label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QImage painted(label.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        label.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto [first, last] = inkedRows(painted);
        QVERIFY(first >= 0);
        QVERIFY2(last < lineSpacing * expectedLines, qPrintable(QString::number(last)));
        if (expectedLines > 1) {
            QVERIFY(last >= lineSpacing * (expectedLines - 1));  // the last allowed line is used
        }
    }

    void withoutALimitTheTextWrapsInFull() {
        AppText label(QStringLiteral("A very long title of a clip that needs many lines to show in full"),
                      AppTypography::sora(13, 700));
        label.setWordWrap(true);
        QVERIFY(label.heightForWidth(90) > QFontMetrics(label.font()).lineSpacing() * 3);
    }

    // A text centred through QLabel::setAlignment (a button's label) stays centred when the
    // window turns right to left and back; a text at its line's start follows the direction.
    void centredTextStaysCentredInEitherDirection() {
        QWidget parent;
        parent.resize(320, 40);
        auto* centred = new AppText(QStringLiteral("Export"), AppTypography::sora(14, 700), &parent);
        centred->setAlignment(Qt::AlignCenter);
        centred->setGeometry(0, 0, 320, 20);
        auto* leading = new AppText(QStringLiteral("Export"), AppTypography::sora(14, 700), &parent);
        leading->setGeometry(0, 20, 320, 20);
        for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight, Qt::RightToLeft}) {
            parent.setLayoutDirection(direction);
            const int off = DirectionChecks::offCentre(centred);
            QVERIFY2(std::abs(off) <= 2, qPrintable(QString::number(off)));
            const QRect ink = DirectionChecks::inkBox(leading);
            QVERIFY(direction == Qt::RightToLeft ? ink.left() > 160 : ink.right() < 160);
        }
    }
};

QTEST_MAIN(AppTextTest)
#include "tst_app_text.moc"
