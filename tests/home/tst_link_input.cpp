/*
 * Tests the all-files downloader card on a page of its own, built fresh in init around a shared
 * TextEditingController, a fake home repository and a fake remote-config service. Tests set the
 * text through the controller or the card's widgets, start a download with press or a click, and
 * then read the outcome from the repository's call log, the cubit's state and the harness's
 * toasts, loading caption and top route. The remote fake is installed as the global instance and
 * also passed to the card, so the flags a test sets on it reach the card.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "fake_home_repository.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "support/fake_remote_config_service.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

namespace {
// Strings for the current locale, so expected texts follow whichever language is set.
const AppLocalizations& l10n() {
    return AppLocalizations::of();
}
}  // namespace

class TstLinkInput : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewHarness> m_harness;
    std::shared_ptr<FakeHomeRepository> m_repository;
    std::shared_ptr<HomeCubit> m_cubit;
    std::shared_ptr<FakeRemoteConfigService> m_remote;
    // Parented to m_page and not to the card, so its text survives when a card is deleted and
    // replaced.
    TextEditingController* m_controller = nullptr;
    QWidget* m_page = nullptr;
    AllFilesDownloaderSection* m_card = nullptr;

    // Builds a card over the shared remote and controller with no-op callbacks, adds it to the
    // page's layout and shows it, then drains events so it is laid out before the test acts.
    AllFilesDownloaderSection* addCard() {
        auto* card = new AllFilesDownloaderSection(
            *m_remote, [] {}, m_controller, [](const QString&) {});
        m_page->layout()->addWidget(card);
        card->show();
        QCoreApplication::processEvents();
        return card;
    }

    // Sets the text the card reads and waits only for the press handler; the fetch it starts can
    // still be running when this returns, so results that come from the fetch are polled.
    void press(const QString& text) {
        m_controller->setText(text);
        TestTasks::waitFor(m_card->handleDownloadPressed());
    }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }

    // Each test gets a new remote, repository, cubit, page and card; the cubit is provided on the
    // page that parents the card.
    void init() {
        m_remote = std::make_shared<FakeRemoteConfigService>();
        FirebaseRemoteConfigService::setInstance(m_remote);
        m_repository = std::make_shared<FakeHomeRepository>();
        m_cubit = makeHomeCubit(m_repository);
        m_harness = std::make_unique<ViewHarness>();
        m_page = new QWidget();
        new QVBoxLayout(m_page);
        m_controller = new TextEditingController(m_page);
        CubitProvider::provide(m_page, m_cubit.get());
        m_harness->setPage(m_page);
        m_card = addCard();
    }

    // The clipboard is shared across the process, so it is cleared here to keep one test's paste
    // out of the next.
    void cleanup() {
        m_harness.reset();
        m_cubit.reset();
        QGuiApplication::clipboard()->clear();
    }

    // An empty clipboard leaves the typed text in place; a clipboard with spaces and a newline
    // around the link is pasted trimmed into both the controller and the field.
    void pasteTrimsAndIgnoresAnEmptyClipboard() {
        m_controller->setText(QStringLiteral("typed"));
        QGuiApplication::clipboard()->clear();
        m_card->pasteFromClipboard();
        QCOMPARE(m_card->field()->text(), QStringLiteral("typed"));

        QGuiApplication::clipboard()->setText(QStringLiteral("  https://www.tiktok.com/@a/video/1 \n"));
        QTest::mouseClick(m_card->pasteButton(), Qt::LeftButton);
        QCOMPARE(m_controller->text(), QStringLiteral("https://www.tiktok.com/@a/video/1"));
        QCOMPARE(m_card->field()->text(), QStringLiteral("https://www.tiktok.com/@a/video/1"));
        QVERIFY(m_repository->calls.isEmpty());  // pasting never starts a download
    }

    void downloadFollowsTheFieldText() {
        QVERIFY(!m_card->isDownloadEnabled());
        QVERIFY(!m_card->clearButton()->isVisible());
        // Three typed spaces enable Download, yet pressing it sends nothing and shows no toast, so
        // the button follows the raw text while the press ignores a link that is blank once
        // trimmed.
        QTest::keyClicks(m_card->field(), QStringLiteral("   "));
        QVERIFY(m_card->isDownloadEnabled());  // spaces count as text
        QCOMPARE(m_controller->text(), QStringLiteral("   "));
        QTest::mouseClick(m_card->downloadButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(m_repository->calls.isEmpty());  // but a blank link does nothing
        QVERIFY(m_harness->toastMessages().isEmpty());

        // Clear shows once the field has text; clicking it empties the field and disables Download
        // again.
        QVERIFY(m_card->clearButton()->isVisible());
        QTest::mouseClick(m_card->clearButton(), Qt::LeftButton);
        QCOMPARE(m_card->field()->text(), QString());
        QVERIFY(!m_card->isDownloadEnabled());
    }

    void enterSubmitsTheTrimmedLink() {
        m_controller->setText(QStringLiteral("  https://redd.it/abc  "));
        QTest::keyClick(m_card->field(), Qt::Key_Return);
        // The request carries the trimmed link after a prefix, while the field keeps the untrimmed
        // text.
        QTRY_COMPARE(m_repository->calls, QStringList{QStringLiteral("reddit:https://redd.it/abc")});
        QTRY_VERIFY(m_cubit->state().success());
        QCOMPARE(m_controller->text(),
                 QStringLiteral("  https://redd.it/abc  "));  // the field keeps the link
    }

    // A pure playlist link is refused with a toast before the remote flag is read (fetch count 0);
    // a watch link that only carries a list parameter is downloaded and reads the flag once.
    void refusesPlaylistsBeforeReadingTheFlag() {
        press(QStringLiteral("https://www.youtube.com/playlist?list=PL1"));
        QCOMPARE(m_harness->toastMessages(), QStringList{l10n().youtubePlaylistNotSupported()});
        QCOMPARE(m_remote->hideYoutubeFetchCount(), 0);
        QVERIFY(m_repository->calls.isEmpty());

        press(QStringLiteral("https://www.youtube.com/watch?v=abc&list=PL1"));
        QTRY_COMPARE(m_repository->calls.size(), 1);
        QCOMPARE(m_remote->hideYoutubeFetchCount(), 1);
    }

    void hideYoutubeBlocksOnlyYoutube() {
        m_remote->setRemoteHideYoutube(true);
        press(QStringLiteral("https://youtu.be/abc"));
        QCOMPARE(m_harness->toastMessages(), QStringList{l10n().youtubeDownloadBlockedCopyright()});
        QVERIFY(m_repository->calls.isEmpty());

        press(QStringLiteral("https://www.tiktok.com/@a/video/1"));
        QTRY_COMPARE(m_repository->calls,
                     QStringList{QStringLiteral("tiktok:https://www.tiktok.com/@a/video/1")});

        // The flag is read again at every press.
        m_remote->setRemoteHideYoutube(false);
        press(QStringLiteral("https://youtu.be/abc"));
        // Two calls in total: the earlier other-site link and this one.
        QTRY_COMPARE(m_repository->calls.size(), 2);
    }

    void showsTheLoadingOverlayAndErrorToasts_data() {
        // 0 timeout, 1 server, 2 blank server message, 3 network, 4 an error inside a 200
        // reply, 5 a good reply without a media URL
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("toast");
        QTest::newRow("timeout") << 0 << l10n().errorTimeout();
        QTest::newRow("server message as sent") << 1 << QStringLiteral("  Video is private. ");
        QTest::newRow("blank server message") << 2 << l10n().errorGeneric();
        QTest::newRow("network") << 3 << l10n().errorGeneric();
        QTest::newRow("error inside 200") << 4 << QStringLiteral("Video unavailable");
        QTest::newRow("no media url") << 5 << l10n().errorGeneric();
    }
    void showsTheLoadingOverlayAndErrorToasts() {
        QFETCH(int, kind);
        QFETCH(QString, toast);
        // The fake answers every request with this row's outcome; kind 3 and any unknown kind take
        // the network failure in default.
        m_repository->answer = [kind](const QString&, const QString&) -> FailureOr<DownloaderEntity> {
            switch (kind) {
                case 0:
                    return std::unexpected(Failure(TimeoutFailure()));
                case 1:
                    return std::unexpected(Failure(ServerFailure(QStringLiteral("  Video is private. "))));
                case 2:
                    return std::unexpected(Failure(ServerFailure(QStringLiteral("   "))));
                // A reply that arrives but carries a message and status 404 still counts as an
                // error, and its message becomes the toast.
                case 4: {
                    DownloaderEntity entity;
                    entity.message = QStringLiteral("Video unavailable");
                    entity.status = 404;
                    return entity;
                }
                case 5: {
                    DownloaderEntity entity = sampleEntity();
                    // A sample entity with its best URL removed ends in the generic error text.
                    entity.data.bestUrl.reset();
                    return entity;
                }
                default:
                    return std::unexpected(Failure(NetworkFailure()));
            }
        };
        press(QStringLiteral("https://example.com/v/1"));
        // The caption is already up when press returns, because the fetch has not resolved yet,
        // and it is gone once the cubit reaches its error state.
        QCOMPARE(m_harness->loadingCaption(), l10n().loadingFetching());
        QTRY_VERIFY(m_cubit->state().error());
        QCOMPARE(m_harness->loadingCaption(), QString());
        QCOMPARE(m_harness->toastMessages(), QStringList{toast});
        QCOMPARE(m_harness->topRoute(), nullptr);  // no sheet whose Download could do nothing
    }

    // A successful fetch takes the loading caption down, shows no toast and opens the format sheet
    // as a side panel.
    void successOpensTheFormatSheet() {
        press(QStringLiteral("https://example.com/v/1"));
        QTRY_VERIFY(m_cubit->state().success());
        QCOMPARE(m_harness->loadingCaption(), QString());
        OverlayRoute* route = m_harness->topRoute();
        QVERIFY(route);
        QCOMPARE(route->options().kind, RouteKind::SidePanel);
        QVERIFY(qobject_cast<FormatSheet*>(route->content()));
        QVERIFY(m_harness->toastMessages().isEmpty());
    }

    // After a failure toast, a newly built card finds the cubit still in its error state, yet
    // neither toasts again nor opens a route; only changes made after it exists reach it.
    void aNewCardIgnoresTheStateItFinds() {
        m_repository->answer = [](const QString&, const QString&) -> FailureOr<DownloaderEntity> {
            return std::unexpected(Failure(TimeoutFailure()));
        };
        press(QStringLiteral("https://example.com/v/1"));
        QTRY_COMPARE(m_harness->toastMessages().size(), 1);

        // Deleting the card leaves the controller and the cubit untouched.
        delete m_card;
        m_card = addCard();
        QCoreApplication::processEvents();
        QCOMPARE(m_harness->toastMessages().size(), 1);
        QCOMPARE(m_harness->topRoute(), nullptr);
        QCOMPARE(m_card->field()->text(),
                 QStringLiteral("https://example.com/v/1"));  // the text outlives the card

        // It does react to what happens while it exists.
        press(QStringLiteral("https://example.com/v/2"));
        QTRY_COMPARE(m_harness->toastMessages().size(), 2);
    }

    // The LanguageChange event is sent straight to the card after each locale switch, and the
    // placeholder must follow; switching back ends on the English hint and leaves the locale as
    // later tests expect.
    void retranslatesOnLanguageChange() {
        LocaleController::instance().setLocale(QStringLiteral("de"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_card, &change);
        QCOMPARE(m_card->field()->placeholderText(), AppLocalizations::of().homeInputHint());
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QCoreApplication::sendEvent(m_card, &change);
        QCOMPARE(m_card->field()->placeholderText(), QStringLiteral("Paste URL here..."));
    }
};

QTEST_MAIN(TstLinkInput)
#include "tst_link_input.moc"
