#include <QTest>

#include "infrastructure/env/configuration_banner.h"

class BootstrapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bannerRowsFillTheirRoomOrOverflowWhole_data() {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("row");
        const QString full = QString(47, QLatin1Char('n'));  // exactly the room of a row
        QTest::newRow("shorter") << "Klipvane"
                                 << "║  App Name : Klipvane                                       ║";
        QTest::newRow("equal") << full << QStringLiteral("║  App Name : ") + full + QStringLiteral("║");
        QTest::newRow("longer") << full + QStringLiteral("xyz")
                                << QStringLiteral("║  App Name : ") + full + QStringLiteral("xyz║");
        QTest::newRow("empty") << ""
                               << QStringLiteral("║  App Name : ") + QString(47, QLatin1Char(' ')) + "║";
    }
    void bannerRowsFillTheirRoomOrOverflowWhole() {
        QFETCH(QString, appName);
        QFETCH(QString, row);
        const QStringList banner =
            configurationBanner(QStringLiteral("production"), appName, QStringLiteral("u"));
        QCOMPARE(banner.size(), 7);
        QCOMPARE(banner[4], row);
        for (int i : {0, 1, 2, 3, 5, 6}) {
            QCOMPARE(banner[i].size(), 62);
        }
    }

    void bannerShowsTheFlavourInUpperCaseAndTheBaseUrl() {
        const QStringList banner =
            configurationBanner(QStringLiteral("production"), QStringLiteral("Klipvane"),
                                QStringLiteral("https://api.example/api"));
        QCOMPARE(banner, QStringList({
                             "╔════════════════════════════════════════════════════════════╗",
                             "║                    APP CONFIGURATION                       ║",
                             "╠════════════════════════════════════════════════════════════╣",
                             "║  Flavor   : PRODUCTION                                     ║",
                             "║  App Name : Klipvane                                       ║",
                             "║  Base URL : https://api.example/api                        ║",
                             "╚════════════════════════════════════════════════════════════╝",
                         }));
    }
};

QTEST_GUILESS_MAIN(BootstrapTest)
#include "tst_bootstrap.moc"
