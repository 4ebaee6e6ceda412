/*
 * Tests the FAQ section widget. Before each test a new fake remote config is installed as the
 * shared instance and a 700×800 harness is built, and each section is shown in that harness. The
 * tests check three things: the accordion keeps at most one entry open, the second answer uses the
 * hide flag read when the section is made, and the subtitle appears only when one is passed in.
 */
#include <QTest>
#include <QVBoxLayout>

#include "features/home/presentation/widgets/faq_section.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/views/neo_container.h"
#include "l10n/app_localizations.h"
#include "support/fake_remote_config_service.h"
#include "support/view_harness.h"

class TstFaqSection : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewHarness> m_harness;
    // Held as a shared pointer, so the test can change the flag values on the same object that was
    // installed as the shared instance.
    std::shared_ptr<FakeRemoteConfigService> m_remote;

    // Each call builds a new section that reads the current fake, and gives it to the harness as
    // the page.
    FaqSection* show(std::optional<QString> subtitle = std::nullopt) {
        auto* faq = new FaqSection(*m_remote, std::move(subtitle));
        m_harness->setPage(faq);
        return faq;
    }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    void init() {
        // A new fake for each test, so every test starts with a fetch count of zero.
        m_remote = std::make_shared<FakeRemoteConfigService>();
        FirebaseRemoteConfigService::setInstance(m_remote);
        m_harness = std::make_unique<ViewHarness>(QSize(700, 800));
    }
    void cleanup() { m_harness.reset(); }

    void accordionKeepsAtMostOneEntryOpen() {
        FaqSection* faq = show();
        const AppLocalizations& l10n = AppLocalizations::of();
        // The shown questions are 1, 2 and 4; the third localized question is not among the
        // entries.
        QCOMPARE(faq->entryCount(), 3);
        QCOMPARE(faq->question(0), l10n.faqQuestion1());
        QCOMPARE(faq->question(1), l10n.faqQuestion2());
        QCOMPARE(faq->question(2), l10n.faqQuestion4());
        QCOMPARE(faq->openEntry(), std::nullopt);

        // A click opens that entry and closes the others. The open card has one color and each
        // closed card another.
        QTest::mouseClick(faq->entryCard(1), Qt::LeftButton);
        QCOMPARE(faq->openEntry(), 1);
        QCOMPARE(faq->entryCard(1)->color(), QColor(0xFF6366F1));
        QCOMPARE(faq->entryCard(0)->color(), QColor(0xFFFEF3C7));
        QTest::mouseClick(faq->entryCard(2), Qt::LeftButton);
        QCOMPARE(faq->openEntry(), 2);
        QCOMPARE(faq->entryCard(1)->color(), QColor(0xFFFEF3C7));
        // Clicking the open entry again closes it, so no entry is open.
        QTest::mouseClick(faq->entryCard(2), Qt::LeftButton);
        QCOMPARE(faq->openEntry(), std::nullopt);
    }

    void secondAnswerFollowsTheFlagWhenMade() {
        const AppLocalizations& l10n = AppLocalizations::of();
        // Made with the value held now, then refreshed once.
        m_remote->setHideYoutube(false);
        // The held value is false and the remote value true. The section starts with the held
        // value and takes the remote one after a single fetch, which is why the next check waits.
        m_remote->setRemoteHideYoutube(true);
        FaqSection* faq = show();
        QTRY_VERIFY(faq->hideYoutube());
        QCOMPARE(faq->answer(1), l10n.faqAnswer2WithoutYoutube());
        QCOMPARE(m_remote->hideYoutubeFetchCount(), 1);

        // Not followed while shown...
        m_remote->setRemoteHideYoutube(false);
        // A zero wait lets queued events run, so a late refresh would show in the next check.
        QTest::qWait(0);
        QCOMPARE(faq->answer(1), l10n.faqAnswer2WithoutYoutube());
        // ...but a new section takes the new value.
        faq = show();
        QTRY_VERIFY(!faq->hideYoutube());
        QCOMPARE(faq->answer(1), l10n.faqAnswer2());
        QCOMPARE(faq->openEntry(), std::nullopt);
    }

    void subtitleOnlyWhenGiven() {
        QVERIFY(!show()->hasSubtitle());
        QVERIFY(show(QStringLiteral("Quick answers"))->hasSubtitle());
    }
};

QTEST_MAIN(TstFaqSection)
#include "tst_faq_section.moc"
