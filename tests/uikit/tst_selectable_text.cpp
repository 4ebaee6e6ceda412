#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/selectable_text.h"
#include "support/direction_checks.h"
#include "support/ui_test_kit.h"

namespace {
const QString kPath = QStringLiteral("/home/someone/.local/share/Klipvane/Documents/Downloads/Klipvane");
}  // namespace

// A selectable text such as a folder path: however narrow its column, it fits inside it and
// shows all of itself on more lines (a path, one long word, breaks anywhere); what the user
// copies is the text itself; it starts on the reading side.
class SelectableTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UiTestKit::init(); }

    void aLongWordFitsItsColumn_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 120;
        QTest::newRow("sidebar card") << 210;
        QTest::newRow("wide") << 400;
    }
    void aLongWordFitsItsColumn() {
        QFETCH(int, width);
        QWidget column;
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new SelectableText(kPath, AppTypography::sora(12), &column, AppText::Tone::Secondary);
        layout->addWidget(text);
        layout->addStretch(1);
        column.resize(width, 400);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVERIFY2(column.minimumSizeHint().width() <= width,
                 qPrintable(QString::number(column.minimumSizeHint().width())));
        QTRY_COMPARE(text->width(), width);
        // Every line shown: the box is as high as the wrapped text.
        QTRY_VERIFY2(
            text->height() >= text->heightForWidth(width),
            qPrintable(QStringLiteral("%1 < %2").arg(text->height()).arg(text->heightForWidth(width))));
        const int oneLine = text->heightForWidth(10000);
        const int lineWidth = text->fontMetrics().horizontalAdvance(kPath);
        if (lineWidth > width) {
            QVERIFY(text->heightForWidth(width) > oneLine);
        } else {
            QCOMPARE(text->heightForWidth(width), oneLine);
        }
        QCOMPARE(text->text(), kPath);
    }

    void copiesTheTextItself() {
        SelectableText text(kPath, AppTypography::sora(12));
        text.resize(120, text.heightForWidth(120));
        text.selectAll();
        text.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), kPath);
    }

    void startsOnTheReadingSide() {
        QWidget parent;
        parent.resize(320, 40);
        auto* text = new SelectableText(QStringLiteral("/tmp"), AppTypography::sora(12), &parent);
        text->setGeometry(0, 0, 320, 40);
        for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight, Qt::RightToLeft}) {
            parent.setLayoutDirection(direction);
            const QRect ink = DirectionChecks::inkBox(text);
            QVERIFY2(!ink.isEmpty(), "nothing painted");
            QVERIFY2(direction == Qt::RightToLeft ? ink.left() > 160 : ink.right() < 160,
                     qPrintable(DirectionChecks::span(ink)));
        }
    }
};

QTEST_MAIN(SelectableTextTest)
#include "tst_selectable_text.moc"
