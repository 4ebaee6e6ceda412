#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "platform/share/desktop_share_service.h"

class QWidget;

// The share sheet's chooser in the window that asks: a small dialog naming the files, with
// one row per target. A click on the barrier (or Escape) chooses nothing.
class ShareChooser {
public:
    // Opens the chooser over the window of the request's origin (nothing without one).
    static QCoro::Task<std::optional<ShareTarget>> choose(ShareRequest request, QList<ShareTarget> targets);
    // The chooser in the form the desktop share service takes.
    static DesktopShareService::Chooser chooser();

    // The dialog's content, for the route (and the screenshots).
    static QWidget* build(QWidget* parent, const QStringList& files, const QList<ShareTarget>& targets);
    static QString label(ShareTarget target);
    static char16_t icon(ShareTarget target);
};
