/*
 * Checks two host pieces that need no GUI: the main window geometry derived from a screen's
 * visible frame, and the plugin registry's registrar bookkeeping.
 */
#include <QTest>

#include "../../runner/main_host_window_geometry.h"
#include "platform/plugins/plugin_registry.h"

class HostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowTakesHalfTheWidthAndTheWholeHeight_data() {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("menu bar on top") << QRect(0, 25, 1440, 875) << QRect(360, 25, 720, 875);
        QTest::newRow("full hd") << QRect(0, 0, 1920, 1080) << QRect(480, 0, 960, 1080);
        QTest::newRow("second screen to the right")
            << QRect(1920, 0, 2560, 1400) << QRect(2560, 0, 1280, 1400);
        QTest::newRow("panel on the left") << QRect(64, 0, 1216, 800) << QRect(368, 0, 608, 800);
        // Width 1441 gives a frame 721 wide, which leaves x at 360 after centring.
        QTest::newRow("odd width") << QRect(0, 0, 1441, 900) << QRect(360, 0, 721, 900);
    }

    void windowTakesHalfTheWidthAndTheWholeHeight() {
        QFETCH(QRect, visible);
        QFETCH(QRect, frame);
        // Half the visible width, centred, with the full visible height. For example, the panel
        // row gives width 608 and x = 64 + (1216 - 608) / 2 = 368.
        const auto geometry = MainHostWindowGeometry::forVisibleFrame(visible);
        QCOMPARE(geometry.frame, frame);
        // The minimum and maximum sizes both equal the frame, so the window cannot be resized.
        QCOMPARE(geometry.minimumSize, frame.size());
        QCOMPARE(geometry.maximumSize, frame.size());
    }

    void registryKeepsOneRegistrarPerPluginInOrder() {
        PluginRegistry registry;
        PluginRegistrar& first = registry.registrarFor(QStringLiteral("SystemAppearancePlugin"));
        registry.registrarFor(QStringLiteral("PreferencesPlugin"));
        // Asking again for the same name returns the same registrar object. pluginNames keeps the
        // order of first request.
        QCOMPARE(&registry.registrarFor(QStringLiteral("SystemAppearancePlugin")), &first);
        QCOMPARE(first.pluginName(), QStringLiteral("SystemAppearancePlugin"));
        QCOMPARE(registry.pluginNames(), (QStringList{QStringLiteral("SystemAppearancePlugin"),
                                                      QStringLiteral("PreferencesPlugin")}));
        QVERIFY(registry.hasPlugin(QStringLiteral("PreferencesPlugin")));
        QVERIFY(!registry.hasPlugin(QStringLiteral("Camera")));
    }
};

// The GUI-less main is enough, since no widgets are created.
QTEST_GUILESS_MAIN(HostTest)
#include "tst_host.moc"
