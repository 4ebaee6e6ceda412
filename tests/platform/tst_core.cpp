/*
 * Unit tests for the core platform pieces: Cubit change filtering and observer logging,
 * EventStream's queued delivery, ServiceLocator lifetimes, AppConfig's guards on unset fields,
 * AppPaths, SettingsPreferenceStore round trips, the Crypto helpers, CancelToken and AppException
 * text. Each slot builds its own objects. The Cubit observer and AppConfig are reset at the end of
 * the slots that set them, so no global state carries over from those slots. TestEnvironment
 * supplies the home and root folders that the path and settings checks build on.
 */
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include "infrastructure/di/app_state_observer.h"
#include "infrastructure/env/app_config.h"
#include "platform/core/app_exception.h"
#include "platform/core/cancel_token.h"
#include "platform/core/crypto.h"
#include "platform/core/event_stream.h"
#include "platform/core/service_locator.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/settings_preference_store.h"
#include "platform/state/cubit.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

namespace {
// The equality lets Cubit skip a state equal to the current one, and toString feeds the observer's
// log lines, which the test compares word for word.
struct CounterState {
    int value = 0;
    bool operator==(const CounterState&) const = default;
    QString toString() const { return QStringLiteral("CounterState(value: %1)").arg(value); }
};

class CounterCubit : public Cubit<CounterState> {
    Q_OBJECT
public:
    CounterCubit() : Cubit(CounterState{}) {}
    void set(int value) { emit(CounterState{value}); }
};
}  // namespace

class CoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cubitSkipsEqualStatesAndLogsChanges() {
        // The observer sends every change and error to the debug log that LogCapture reads.
        CubitBase::setObserver(std::make_shared<AppStateObserver>());
        LogCapture log;
        CounterCubit cubit;
        QSignalSpy changed(&cubit, &CubitBase::stateChanged);
        cubit.set(1);
        // The second set(1) equals the current state, so it neither signals nor logs; that is why
        // the count is 2 and not 3.
        cubit.set(1);
        cubit.set(2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(log.lines(LogChannel::Debug),
                 QStringList(
                     {QStringLiteral("onChange(CounterCubit, Change { currentState: CounterState(value: 0), "
                                     "nextState: CounterState(value: 1) })"),
                      QStringLiteral("onChange(CounterCubit, Change { currentState: CounterState(value: 1), "
                                     "nextState: CounterState(value: 2) })")}));
        cubit.addError(QStringLiteral("boom"), QStringLiteral("#0 here"));
        QCOMPARE(log.lines(LogChannel::Debug).last(), QStringLiteral("onError(CounterCubit, boom, #0 here)"));
        // After close, both set and addError are ignored. The state stays 2, no signal fires, and
        // the log keeps its three lines: two changes and one error.
        cubit.close();
        cubit.set(3);
        cubit.addError(QStringLiteral("late"));
        QCOMPARE(cubit.state().value, 2);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(log.lines(LogChannel::Debug).size(), 3);
        // Cleared so that later tests run without a global observer.
        CubitBase::setObserver(nullptr);
    }

    void eventStreamIsQueuedOrderedWithoutReplay() {
        EventStream<int> stream;
        QObject context;
        QList<int> early, late;
        auto first = stream.listen(&context, [&](const int& v) { early.append(v); });
        stream.add(1);
        stream.add(2);
        // Delivery goes through the event loop, so nothing arrives until QTRY_COMPARE spins it
        // below.
        QVERIFY(early.isEmpty());  // queued, never delivered inside add()
        auto second = stream.listen(&context, [&](const int& v) { late.append(v); });
        stream.add(3);
        QTRY_COMPARE(early, QList<int>({1, 2, 3}));
        // No replay: a listener sees only events added after it subscribed, and after cancel() it
        // sees none.
        QCOMPARE(late, QList<int>({3}));  // subscribed after 1 and 2 were added
        second.cancel();
        stream.add(4);
        QTRY_COMPARE(early.size(), 4);
        QCOMPARE(late, QList<int>({3}));
    }

    void eventStreamDropsEventsForDestroyedContext() {
        EventStream<int> stream;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        auto sub = stream.listen(context.get(), [&](const int&) { ++calls; });
        stream.add(1);
        // Event 1 is still queued when its context is destroyed; the wait lets the queue drain,
        // and the callback must not run.
        context.reset();
        QTest::qWait(10);
        QCOMPARE(calls, 0);
    }

    void serviceLocatorLazySingletonsAndFactories() {
        ServiceLocator locator;
        int built = 0;
        locator.registerLazySingleton<QString>([&] {
            ++built;
            return std::make_shared<QString>(QStringLiteral("one"));
        });
        // The factory pulls the lazy singleton, so the first get<QObject> is what builds the
        // QString.
        locator.registerFactory<QObject>([&] {
            locator.get<QString>();
            return std::make_shared<QObject>();
        });
        QCOMPARE(built, 0);  // lazy: nothing built at registration
        auto a = locator.get<QObject>();
        auto b = locator.get<QObject>();
        // The factory builds a new object on each call, while the singleton is built once (built
        // stays 1) and every get returns the same pointer.
        QVERIFY(a != b);
        QCOMPARE(built, 1);
        QCOMPARE(locator.get<QString>().get(), locator.get<QString>().get());
    }

    void appConfigRefusesUnsetFields() {
        AppConfig::reset();
        // Reading a field that was never set throws LateInitializationError instead of yielding a
        // default.
        QVERIFY_THROWS_EXCEPTION(LateInitializationError, AppConfig::baseUrl());
        QVERIFY_THROWS_EXCEPTION(LateInitializationError, AppConfig::isDevelopment());
        AppConfig::setFlavor(Flavor::production);
        AppConfig::setBaseUrl(QString());
        // Setting an empty string counts as set, so reading it no longer throws.
        QCOMPARE(AppConfig::baseUrl(), QString());  // set to empty is a value, not an error
        QVERIFY(!AppConfig::isDevelopment());
        QCOMPARE(flavorText(Flavor::production), QStringLiteral("Flavor.production"));
        AppConfig::reset();
    }

    void pathsFollowHomeAndXdg() {
        TestEnvironment env;
        QCOMPARE(AppPaths::documentsDir(), env.home() + QStringLiteral("/Documents/Klipvane"));
        QCOMPARE(AppPaths::databaseDir(), env.root() + QStringLiteral("/data/Klipvane"));
        QCOMPARE(AppPaths::cacheDir(), env.root() + QStringLiteral("/cache/Klipvane"));
        // Media work files go on disk below the cache, never into the runtime folder's small
        // RAM-backed tmpfs, whether there is one or not, and never into the shared /tmp.
        const QString temp = AppPaths::temporaryDir();
        QCOMPARE(temp, env.root() + QStringLiteral("/cache/Klipvane/tmp"));
        // The temporary folder must not be readable by group or others, nor writable by others.
        QCOMPARE(QFileInfo(temp).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        // With XDG_RUNTIME_DIR removed, the temporary folder is unchanged, so it never depends on
        // the runtime folder.
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(AppPaths::temporaryDir(), env.root() + QStringLiteral("/cache/Klipvane/tmp"));
    }

    void settingsStoreRoundTrip_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("true") << QVariant(true) << QVariant(true);
        QTest::newRow("false") << QVariant(false) << QVariant(false);
        QTest::newRow("text") << QVariant(QStringLiteral("ar")) << QVariant(QStringLiteral("ar"));
    }
    void settingsStoreRoundTrip() {
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        TestEnvironment env;
        const QString file = env.root() + QStringLiteral("/prefs.ini");
        // Written by a throwaway store and read by a fresh one on the same file, so the value must
        // survive being saved to disk and parsed back.
        SettingsPreferenceStore{file}.setValue(QStringLiteral("key"), stored);
        SettingsPreferenceStore reopened{file};
        if (expected.typeId() == QMetaType::Bool) {
            QCOMPARE(reopened.getBool(QStringLiteral("key")), std::optional<bool>(expected.toBool()));
        } else {
            QCOMPARE(reopened.getString(QStringLiteral("key")), std::optional<QString>(expected.toString()));
        }
        // An unknown key yields an empty optional rather than a default value.
        QVERIFY(!reopened.getString(QStringLiteral("absent")).has_value());
    }

    void settingsStoreKeepsStringLists() {
        TestEnvironment env;
        const QString file = env.root() + QStringLiteral("/prefs.ini");
        // The first entry holds a comma, which must not split the list when it is read back.
        const QStringList links{QStringLiteral("https://a.example/x?y=1,2"), QStringLiteral("b")};
        SettingsPreferenceStore{file}.setValue(QStringLiteral("list"), links);
        QCOMPARE(SettingsPreferenceStore{file}.getStringList(QStringLiteral("list")), std::optional(links));
    }

    void hmacMatchesKnownVector() {
        // RFC 4231, test case 2.
        QCOMPARE(Crypto::hmacSha256Hex("Jefe", "what do ya want for nothing?"),
                 QStringLiteral("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
        // A version 4 UUID text is 36 characters with hyphens, has '4' at index 14, and has one of
        // 8, 9, a or b at index 19.
        const QString uuid = Crypto::uuidV4();
        QCOMPARE(uuid.size(), 36);
        QCOMPARE(uuid.at(14), QLatin1Char('4'));
        QVERIFY(QStringLiteral("89ab").contains(uuid.at(19)));
    }

    void cancelTokenNotifiesOnce() {
        CancelToken token;
        // The copy shares state with the original, so cancelling the copy cancels the token and
        // fires its callbacks.
        CancelToken copy = token;
        QObject context;
        int calls = 0;
        token.onCancel(&context, [&] { ++calls; });
        copy.cancel(QStringLiteral("user"));
        // The second cancel is ignored: calls stays 1 and the reason keeps the first text.
        copy.cancel(QStringLiteral("again"));
        QCOMPARE(calls, 1);
        QVERIFY(token.isCancelled());
        QCOMPARE(token.reason(), QStringLiteral("user"));
        token.onCancel(&context, [&] { ++calls; });  // late registration fires at once
        QCOMPARE(calls, 2);
    }

    void appExceptionText() {
        const AppException error(QStringLiteral("Conversion failed: x"));
        // text() puts "Exception: " before the message, and describeException gives the same
        // string.
        QCOMPARE(error.text(), QStringLiteral("Exception: Conversion failed: x"));
        QCOMPARE(describeException(error), error.text());
    }
};

QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
