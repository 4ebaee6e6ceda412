/*
 * Tests the home cubit and the helpers it uses: platform detection from link text, the platform's
 * text form, YouTube playlist recognition, media kind from the file extension, state equality,
 * failure mapping, and resolution through a fake repository. The helper statesDuring records the
 * text of each state the cubit emits while one downloadVideo task runs to its end. The resolution
 * tests can therefore assert the exact sequence: loading first, then one outcome. No widgets are
 * involved, so the test runs without a GUI.
 */
#include <QSignalSpy>
#include <QTest>

#include "fake_home_repository.h"
#include "features/home/domain/links/media_link_hosts.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/shared/media/media_kind.h"
#include "support/wait_for_task.h"

// Declared so these types can be QFETCH columns in the data-driven tests.
Q_DECLARE_METATYPE(DownloadPlatform)
Q_DECLARE_METATYPE(HomeError)

namespace {
// Every state the cubit delivers while it resolves `link`, as text.
QStringList statesDuring(HomeCubit& cubit, const QString& link) {
    QStringList states;
    // The lambda appends to a local list by reference.
    const auto connection = QObject::connect(&cubit, &CubitBase::stateChanged, &cubit,
                                             [&cubit, &states] { states << cubit.state().toString(); });
    // Blocks until the task is done, so every state of this resolution has been recorded.
    TestTasks::waitFor(cubit.downloadVideo(link));
    // Disconnecting stops states emitted later from writing into the list after it has gone out of
    // scope.
    QObject::disconnect(connection);
    return states;
}
}  // namespace

class TstHomeCubit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detectsPlatform_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<DownloadPlatform>("platform");
        const auto row = [](const char* name, const char* link, DownloadPlatform p) {
            QTest::newRow(name) << QString::fromLatin1(link) << p;
        };
        row("tiktok web", "https://www.tiktok.com/@a/video/1", DownloadPlatform::tiktok);
        row("tiktok short", "https://vt.tiktok.com/ZS1/", DownloadPlatform::tiktok);
        row("reddit web", "https://www.reddit.com/r/x/comments/1", DownloadPlatform::reddit);
        row("reddit short", "https://redd.it/abc", DownloadPlatform::reddit);
        row("pornhub", "https://www.pornhub.com/view_video.php?viewkey=1", DownloadPlatform::pornhub);
        row("dailymotion web", "https://www.dailymotion.com/video/x1", DownloadPlatform::dailymotion);
        row("dailymotion short", "https://dai.ly/x1", DownloadPlatform::dailymotion);
        row("youtube web", "https://www.youtube.com/watch?v=1", DownloadPlatform::youtube);
        row("youtube short", "https://youtu.be/abc", DownloadPlatform::youtube);
        row("threads net", "https://www.threads.net/@a/post/1", DownloadPlatform::threads);
        row("threads com", "https://www.threads.com/@a/post/1", DownloadPlatform::threads);
        row("soundcloud", "https://soundcloud.com/a/b", DownloadPlatform::soundcloud);
        row("instagram", "https://www.instagram.com/p/1/", DownloadPlatform::instagram);
        row("other site", "https://vimeo.com/1", DownloadPlatform::general);
        // Upper-case links are detected the same as lower case.
        row("upper case", "HTTPS://WWW.TIKTOK.COM/@A", DownloadPlatform::tiktok);
        // The host may appear anywhere in the link, even inside a query string.
        row("tiktok in a query", "https://example.com/share?u=https://tiktok.com/x",
            DownloadPlatform::tiktok);
        // Reddit wins here even though the YouTube host comes first in the text. In the next row
        // YouTube beats Instagram. So the platform depends on a fixed order of checks, not on
        // where a host appears in the link.
        row("two services, earlier wins", "https://youtube.com/watch?v=1&from=reddit.com",
            DownloadPlatform::reddit);
        row("instagram and youtube", "https://instagram.com/?next=youtu.be/x", DownloadPlatform::youtube);
        // An empty link falls through to the general platform.
        row("empty", "", DownloadPlatform::general);
    }
    void detectsPlatform() {
        QFETCH(QString, link);
        QFETCH(DownloadPlatform, platform);
        QCOMPARE(HomeCubit::detectPlatform(link), platform);
    }

    void platformTextForm() {
        // The text form is "DownloadPlatform." followed by the case name.
        QCOMPARE(downloadPlatformText(DownloadPlatform::soundcloud),
                 QStringLiteral("DownloadPlatform.soundcloud"));
        QCOMPARE(downloadPlatformText(DownloadPlatform::general), QStringLiteral("DownloadPlatform.general"));
    }

    void recognisesPlaylists_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isYoutube");
        QTest::addColumn<bool>("isPlaylist");
        const auto row = [](const char* name, const char* link, bool yt, bool pl) {
            QTest::newRow(name) << QString::fromLatin1(link) << yt << pl;
        };
        row("playlist page", "https://www.youtube.com/playlist?list=PL1", true, true);
        // A list parameter with no video path counts as a playlist.
        row("list only", "https://youtube.com/?list=PL1", true, true);
        // A link that names a video stays a video, even when it also carries a list; the watch,
        // shorts, embed and short-link rows all show this.
        row("watch inside playlist", "https://www.youtube.com/watch?v=abc&list=PL1", true, false);
        row("shorts with list", "https://youtube.com/shorts/abc?list=PL1", true, false);
        row("embed with list", "https://youtube.com/embed/abc?list=PL1", true, false);
        row("short link with list", "https://youtu.be/abc?list=PL1", true, false);
        // On the short host, only the playlist path counts as a playlist.
        row("short link with playlist path", "https://youtu.be/playlist?list=PL1", true, true);
        row("plain video", "https://www.youtube.com/watch?v=abc", true, false);
        // Surrounding spaces and upper case are ignored.
        row("upper case playlist", "  HTTPS://WWW.YOUTUBE.COM/PLAYLIST?LIST=PL1  ", true, true);
        // A playlist path on another host is neither a YouTube link nor a playlist.
        row("other site with playlist", "https://vimeo.com/playlist?list=1", false, false);
    }
    void recognisesPlaylists() {
        QFETCH(QString, link);
        QFETCH(bool, isYoutube);
        QFETCH(bool, isPlaylist);
        QCOMPARE(MediaLinkHosts::isYoutubeUrl(link), isYoutube);
        QCOMPARE(MediaLinkHosts::isYoutubePlaylistUrl(link), isPlaylist);
    }

    void mediaKind_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        const auto row = [](const char* path, bool v, bool a) {
            QTest::newRow(path) << QString::fromUtf8(path) << v << a;
        };
        for (const char* path :
             {"/d/a.mp4", "/d/a.avi", "/d/a.mov", "/d/a.flv", "/d/a.3gp", "/d/a.webm", "/d/A.MKV"}) {
            row(path, true, false);
        }
        for (const char* path : {"/d/a.mp3", "/d/a.wav", "/d/A.M4A", "/d/a.aac", "/d/a.ogg", "/d/a.flac"}) {
            row(path, false, true);
        }
        // None of these is media: an unknown extension, a name without a dot, a bare short suffix,
        // an empty path, and a media extension followed by ".part".
        row("/d/notes.txt", false, false);
        row("/d/mp4", false, false);
        row(".mp", false, false);
        row("", false, false);
        row("/d/a.mp4.part", false, false);
    }
    void mediaKind() {
        QFETCH(QString, path);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QCOMPARE(MediaKind::isVideoPath(path), video);
        QCOMPARE(MediaKind::isAudioPath(path), audio);
    }

    void errorsCompareMessagesAbsentAsEmpty() {
        // A missing error message compares equal to an empty one.
        QCOMPARE(HomeState(HomeError{HomeErrorType::server, std::nullopt}),
                 HomeState(HomeError{HomeErrorType::server, QString()}));
        QVERIFY(HomeState(HomeError{HomeErrorType::server, QStringLiteral("a")}) !=
                HomeState(HomeError{HomeErrorType::server, QStringLiteral("b")}));
        // Errors of different types differ even when neither has a message.
        QVERIFY(HomeState(HomeError{HomeErrorType::timeout, std::nullopt}) !=
                HomeState(HomeError{HomeErrorType::generic, std::nullopt}));
        QCOMPARE(HomeState(HomeLoading{}), HomeState(HomeLoading{}));
        // A default-constructed state equals the initial state.
        QVERIFY(HomeState() == HomeState(HomeInitial{}));
    }

    void mapsFailures() {
        // A timeout keeps its own type. A server failure keeps its message. A network failure
        // becomes generic with no message.
        QCOMPARE(HomeCubit::mapFailureToError(TimeoutFailure()),
                 (HomeError{HomeErrorType::timeout, std::nullopt}));
        QCOMPARE(HomeCubit::mapFailureToError(ServerFailure(QStringLiteral("Bad link"))),
                 (HomeError{HomeErrorType::server, QStringLiteral("Bad link")}));
        QCOMPARE(HomeCubit::mapFailureToError(NetworkFailure()),
                 (HomeError{HomeErrorType::generic, std::nullopt}));
    }

    // A reddit link goes through the reddit use case. The fake records each call as
    // "platform:link".
    void resolvesThroughThePlatformsUsecase() {
        auto repository = std::make_shared<FakeHomeRepository>();
        auto cubit = makeHomeCubit(repository);
        QVERIFY(cubit->state().isInitial());
        const QString link = QStringLiteral("https://www.reddit.com/r/x/1");
        const QStringList states = statesDuring(*cubit, link);
        QCOMPARE(repository->calls, QStringList{QStringLiteral("reddit:") + link});
        // Exactly two states are emitted: loading, then a success holding the sample entity.
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0), QStringLiteral("HomeLoading()"));
        QVERIFY(cubit->state().success());
        QCOMPARE(cubit->state().success()->result, sampleEntity());
    }

    void turnsFailuresAndThrowsIntoErrors_data() {
        QTest::addColumn<int>("kind");  // 0 timeout, 1 server, 2 network, 3 throws
        QTest::addColumn<HomeError>("expected");
        QTest::newRow("timeout") << 0 << HomeError{HomeErrorType::timeout, std::nullopt};
        // The server message is kept as given, spaces included.
        QTest::newRow("server") << 1 << HomeError{HomeErrorType::server, QStringLiteral("  Link expired ")};
        QTest::newRow("network") << 2 << HomeError{HomeErrorType::generic, std::nullopt};
        // An exception thrown by the repository becomes a generic error instead of escaping the
        // cubit.
        QTest::newRow("throws") << 3 << HomeError{HomeErrorType::generic, std::nullopt};
    }
    void turnsFailuresAndThrowsIntoErrors() {
        QFETCH(int, kind);
        QFETCH(HomeError, expected);
        auto repository = std::make_shared<FakeHomeRepository>();
        repository->answer = [kind](const QString&, const QString&) -> FailureOr<DownloaderEntity> {
            switch (kind) {
                case 0:
                    return std::unexpected(Failure(TimeoutFailure()));
                case 1:
                    return std::unexpected(Failure(ServerFailure(QStringLiteral("  Link expired "))));
                case 2:
                    return std::unexpected(Failure(NetworkFailure()));
                default:
                    throw std::runtime_error("boom");
            }
        };
        auto cubit = makeHomeCubit(repository);
        const QStringList states = statesDuring(*cubit, QStringLiteral("https://x.example/v"));
        QCOMPARE(states.first(), QStringLiteral("HomeLoading()"));
        QVERIFY(cubit->state().error());
        QCOMPARE(*cubit->state().error(), expected);
        // A link on an unknown host is resolved through the generic path.
        QCOMPARE(repository->calls, QStringList{QStringLiteral("generic:https://x.example/v")});
    }

    // A reply that resolved but holds nothing to download never opens a sheet.
    void aReplyWithoutMediaIsAnError_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // "-" stands for an absent best URL, since a blank string is its own case.
        QTest::addColumn<QString>("bestUrl");       // "-": absent
        QTest::addColumn<QStringList>("carousel");  // the entries' best URLs
        QTest::addColumn<HomeError>("expected");
        const HomeError generic{HomeErrorType::generic, std::nullopt};
        // The reply resolved, but its status is an error, so it becomes a server error that
        // carries the reply's message.
        QTest::newRow("error inside 200")
            << 404 << "Video unavailable"
            << "-" << QStringList{} << HomeError{HomeErrorType::server, QStringLiteral("Video unavailable")};
        // With a blank message, an error status gives a generic error.
        QTest::newRow("error status, blank message") << 500 << "  "
                                                     << "-" << QStringList{} << generic;
        // A successful status with no usable URL is generic: the best URL is missing, blank, or
        // every carousel entry is blank.
        QTest::newRow("good item, null best url") << 200 << "Success"
                                                  << "-" << QStringList{} << generic;
        QTest::newRow("blank best url") << 200 << "Success"
                                        << "  " << QStringList{} << generic;
        QTest::newRow("carousel of blank urls") << 200 << "Success"
                                                << "-" << QStringList{"", " "} << generic;
    }
    void aReplyWithoutMediaIsAnError() {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, bestUrl);
        QFETCH(QStringList, carousel);
        QFETCH(HomeError, expected);
        auto repository = std::make_shared<FakeHomeRepository>();
        // Capturing by reference is fine because the lambda runs only inside statesDuring, while
        // the fetched values are still alive.
        repository->answer = [&](const QString&, const QString&) -> FailureOr<DownloaderEntity> {
            DownloaderEntity entity = sampleEntity();
            entity.status = status;
            entity.message = message;
            entity.data.bestUrl = bestUrl == QLatin1String("-") ? std::nullopt : std::optional(bestUrl);
            // The carousel is set only when a row lists entries; otherwise it stays as in the
            // sample entity.
            if (!carousel.isEmpty()) {
                entity.data.carousel = QList<CarouselEntity>{};
                for (const QString& url : carousel) {
                    entity.data.carousel->append(CarouselEntity{.id = url, .bestUrl = url});
                }
            }
            return entity;
        };
        auto cubit = makeHomeCubit(repository);
        const QStringList states = statesDuring(*cubit, QStringLiteral("https://x.example/v"));
        // The cubit goes straight from loading to the error, with no success state in between.
        QCOMPARE(states, (QStringList{QStringLiteral("HomeLoading()"), HomeState(expected).toString()}));
    }

    void aNewResolutionStartsFromLoadingAgain() {
        auto repository = std::make_shared<FakeHomeRepository>();
        auto cubit = makeHomeCubit(repository);
        TestTasks::waitFor(cubit->downloadVideo(QStringLiteral("https://youtu.be/a")));
        // After a success, a second link again starts from loading, and the repository is called
        // once per link.
        const QStringList states = statesDuring(*cubit, QStringLiteral("https://youtu.be/b"));
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.first(), QStringLiteral("HomeLoading()"));
        QCOMPARE(repository->calls.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstHomeCubit)
#include "tst_home_cubit.moc"
