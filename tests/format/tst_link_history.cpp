/*
 * Checks the desktop link history against an in-memory preference store. It covers which texts
 * count as links, how a capture orders, merges and caps the list, how remove and clear persist,
 * and that a failed write leaves both the list and the changed signal untouched. Each capture row
 * seeds the store, loads, captures one link, then compares both the in-memory list and the stored
 * list.
 */
#include <QSignalSpy>
#include <QTest>

#include "features/home/presentation/widgets/desktop_link_history.h"
#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"

class LinkHistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keeps logger output off the console for the whole run.
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void supportedLinks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("supported");
        QTest::newRow("https") << "https://www.youtube.com/watch?v=1" << true;
        QTest::newRow("http with spaces") << "  http://example.com/a  " << true;
        QTest::newRow("capital scheme") << "HTTPS://example.com" << true;
        QTest::newRow("empty") << "   " << false;
        QTest::newRow("ftp") << "ftp://example.com/f" << false;
        QTest::newRow("mail") << "mailto:a@example.com" << false;
        QTest::newRow("no scheme") << "example.com/a" << false;
        QTest::newRow("no host") << "https:///path" << false;
    }
    void supportedLinks() {
        QFETCH(QString, text);
        QFETCH(bool, supported);
        QCOMPARE(DesktopLinkHistory::isSupportedLink(text), supported);
    }

    void capture_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first") << QStringList{} << " https://a.example/1 "
                               << QStringList{"https://a.example/1"};
        QTest::newRow("newest first") << QStringList{"https://a.example/1"} << "https://b.example/2"
                                      << QStringList{"https://b.example/2", "https://a.example/1"};
        QTest::newRow("case and spaces: the new form wins")
            << QStringList{"https://b.example/2", "https://A.example/X  "} << "https://a.example/x "
            << QStringList{"https://a.example/x", "https://b.example/2"};
        // Capturing the link that is already newest leaves the list exactly as it was.
        QTest::newRow("reusing the newest keeps the order")
            << QStringList{"https://a.example/1", "https://b.example/2"} << "https://a.example/1"
            << QStringList{"https://a.example/1", "https://b.example/2"};
        // Twelve entries, newest "12" first down to "1"; capturing "13" puts it in front and drops
        // "1", so the cap is twelve.
        QStringList twelve;
        for (int i = 12; i >= 1; --i) {
            twelve << QStringLiteral("https://e.example/%1").arg(i);
        }
        QStringList pushed = twelve.mid(0, 11);
        pushed.prepend(QStringLiteral("https://e.example/13"));
        QTest::newRow("the 13th pushes the oldest out") << twelve << "https://e.example/13" << pushed;
        QStringList fourteen = twelve;
        fourteen << "https://e.example/0"
                 << "https://e.example/-1";
        // A stored list of fourteen loads whole, and the next capture keeps the new link plus the
        // first eleven old ones, twelve in all.
        QStringList cut = fourteen.mid(0, 11);
        cut.prepend(QStringLiteral("https://n.example"));
        QTest::newRow("a longer stored list is cut at the next capture")
            << fourteen << "https://n.example" << cut;
    }
    void capture() {
        QFETCH(QStringList, before);
        QFETCH(QString, link);
        QFETCH(QStringList, after);
        MemoryPreferenceStore store;
        store.setValue(DesktopLinkHistory::kPreferenceKey, before);
        DesktopLinkHistory history(store);
        history.load();
        QCOMPARE(history.links(), before);  // loading applies no limit
        history.capture(link);
        QCOMPARE(history.links(), after);
        // value_or covers a missing key, so a capture that wrote nothing would compare as an empty
        // list.
        QCOMPARE(store.getStringList(DesktopLinkHistory::kPreferenceKey).value_or(QStringList{}), after);
    }

    void unsupportedLinksWriteNothing() {
        MemoryPreferenceStore store;
        DesktopLinkHistory history(store);
        history.capture(QStringLiteral("ftp://x.example/f"));
        history.capture(QStringLiteral("not a link"));
        // Neither unsupported text reaches the store, as writeCount shows.
        QCOMPARE(store.writeCount(), 0);
        QVERIFY(history.links().isEmpty());
    }

    void removeIsExactAndClearEmpties() {
        MemoryPreferenceStore store;
        // Two entries that are exactly equal and one that differs only in case.
        const QStringList stored{"https://a.example", "https://A.example", "https://a.example"};
        store.setValue(DesktopLinkHistory::kPreferenceKey, stored);
        DesktopLinkHistory history(store);
        history.load();
        history.remove(QStringLiteral("https://a.example"));
        QCOMPARE(history.links(), QStringList{"https://A.example"});
        QCOMPARE(store.getStringList(DesktopLinkHistory::kPreferenceKey).value(),
                 QStringList{"https://A.example"});
        history.clear();
        QVERIFY(history.links().isEmpty());
        // value() without a fallback shows that clear writes an empty list under the key rather
        // than leaving it absent.
        QCOMPARE(store.getStringList(DesktopLinkHistory::kPreferenceKey).value(), QStringList{});
    }

    void aFailingWriteChangesNothing() {
        MemoryPreferenceStore store;
        store.setValue(DesktopLinkHistory::kPreferenceKey, QStringList{"https://a.example"});
        DesktopLinkHistory history(store);
        history.load();
        QSignalSpy changed(&history, &DesktopLinkHistory::changed);
        // From here every write throws AppException; the checks after the three throwing calls
        // show the list changes and changed is emitted only after a successful write.
        store.setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(AppException, history.capture(QStringLiteral("https://b.example")));
        QVERIFY_THROWS_EXCEPTION(AppException, history.remove(QStringLiteral("https://a.example")));
        QVERIFY_THROWS_EXCEPTION(AppException, history.clear());
        QCOMPARE(history.links(), QStringList{"https://a.example"});
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_GUILESS_MAIN(LinkHistoryTest)
#include "tst_link_history.moc"
