// Selection on a long history: 20,000 completed records in a real database, the home page as
// the app builds it (its state observer logging every change) on the History tab, 960 px of
// content. Each round enters selection mode with the header's Select, selects everything with
// All, deselects one card with a click on it, and leaves with Cancel. For each step it prints
// the UI thread's CPU time spent handling the click itself and the longest gap of a 1 ms timer
// in the 100 ms after it (the deferred work: deleted headers, cards built or placed again).
// Goal: a step costs well under one frame (16 ms) of UI-thread work.
//
//   bench_history_select_all [records] [rounds]   defaults 20,000 and 5

#include <QApplication>
#include <QDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "app/home_tab_pages.h"
#include "bench_support.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/app_state_observer.h"
#include "infrastructure/di/injections.h"
#include "infrastructure/env/app_config.h"
#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"
#include "support/history_world.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"
#include "ui_gap_meter.h"

namespace {

struct Step {
    double cpuMs = 0;   // UI-thread CPU inside the click
    double wallMs = 0;  // wall time of the click
    double gapMs = 0;   // longest gap of the 1 ms timer in the 100 ms after it
    int selected = 0;
};

Step measure(const std::function<void()>& action, HistoryCubit* cubit) {
    Step step;
    UiGapMeter meter;
    meter.start();
    const double cpuBefore = UiGapMeter::threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    action();
    step.wallMs = double(clock.nsecsElapsed()) / 1e6;
    step.cpuMs = UiGapMeter::threadCpuMs() - cpuBefore;
    QTest::qWait(100);
    meter.stop();
    step.gapMs = meter.longestGapMs();
    step.selected = int(cubit->state().selectedItemIds.size());
    return step;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void clickNamed(QWidget* root, const QString& name) {
    auto* target = root->findChild<QWidget*>(name);
    if (!target) {
        std::fprintf(stderr, "no %s on screen\n", qPrintable(name));
        return;
    }
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

}  // namespace

int main(int argc, char** argv) {
    useHeadlessBackends();
    QApplication app(argc, argv);
    const QStringList args = quietEnglishArguments();
    prepareViewTests();
    const int count = args.size() > 1 ? qMax(2, args.at(1).toInt()) : 20'000;
    const int rounds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;

    HistoryWorld world;
    const QString clips = world.env.root() + QStringLiteral("/clips");
    QDir().mkpath(clips);
    world.addRecords(longHistory(count, clips));

    // As the app starts: its services (no link is resolved here), then the observer that logs
    // every state change.
    AppConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:9/api"));
    AppConfig::setAppName(QStringLiteral("Klipvane"));
    TestTasks::waitFor(Injections::init());
    CubitBase::setObserver(std::make_shared<AppStateObserver>());
    ViewHarness harness(QSize(1240, 800));
    auto* page = new HomePage(AppServices::fromProcess(), makeHomeTabPages());
    harness.setPage(page);
    page->setMacosSidebarCollapsed(true);
    TestTasks::waitFor(page->requestDesktopNavigation(HomeTab::history));
    HistoryCubit* cubit = page->historyCubit();
    for (int waited = 0; cubit->state().downloads.size() < count && waited < 60'000; waited += 50) {
        QTest::qWait(50);
    }
    QTest::qWait(500);
    auto* view = page->findChild<HistoryRecordsView*>();

    std::printf("%d records; the home page on the History tab, %d px of cards, %d cards built\n", count,
                view ? view->viewport()->width() : 0, view ? int(view->cards().size()) : 0);
    QList<double> cpu[4];
    QList<double> wall[4];
    QList<double> gaps[4];
    int shown[4] = {};
    const char* names[4] = {"Select", "All", "one card off", "Cancel"};
    for (int round = 0; round < rounds; ++round) {
        const std::function<void()> actions[4] = {
            [page] { clickNamed(page, QStringLiteral("headerSelect")); },
            [page] { clickNamed(page, QStringLiteral("headerSelectAll")); },
            [view] {
                const QList<HistoryItem*> cards = view ? view->cards() : QList<HistoryItem*>();
                if (!cards.isEmpty()) {
                    QTest::mouseClick(cards.first(), Qt::LeftButton, {}, QPoint(40, 40));
                }
            },
            [page] { clickNamed(page, QStringLiteral("headerCancelSelection")); },
        };
        for (int i = 0; i < 4; ++i) {
            const Step step = measure(actions[i], cubit);
            cpu[i] << step.cpuMs;
            wall[i] << step.wallMs;
            gaps[i] << step.gapMs;
            shown[i] = step.selected;
        }
    }
    std::printf(
        "| step | selected after | UI-thread CPU of the click (median, max) | wall | longest gap after |\n");
    for (int i = 0; i < 4; ++i) {
        std::printf("| %-12s | %6d | %7.1f ms, %7.1f ms | %7.1f ms | %6.1f ms |\n", names[i], shown[i],
                    median(cpu[i]), *std::max_element(cpu[i].cbegin(), cpu[i].cend()), median(wall[i]),
                    median(gaps[i]));
    }
    printLoadAverage();
    return 0;
}
