/*
 * Shows a plain panel with a bold kind title over the record's file name. It joins the close
 * handshake as an editor that is never busy. The constructor registers a back handler that closes
 * at once with no output, and the destructor registers an empty handler so the host stops calling
 * into the panel.
 */
#include "features/editor/presentation/pages/editor_page_stand_in.h"

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

#include "app/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"

namespace {
// A coroutine of its own (not a capturing lambda), so it outlives the handler that started it.
QCoro::Task<> runBackHandler(QPointer<EditorPageStandIn> editor) {
    // The pointer is null once the panel is destroyed, so a handler the host still runs then does
    // nothing.
    if (editor) {
        co_await editor->handleBack();
    }
}
}  // namespace

EditorPageStandIn::EditorPageStandIn(QString kind, QString filePath, bool showAppBar,
                                     EditorCloseCallback onClose,
                                     EditorBackHandlerRegistration onRegisterBackHandler, QWidget* parent)
    : QWidget(parent),
      m_filePath(std::move(filePath)),
      m_onClose(std::move(onClose)),
      m_onRegisterBackHandler(std::move(onRegisterBackHandler)) {
    Q_UNUSED(showAppBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addWidget(new AppText(kind, AppTypography::sora(16, 700)));
    auto* name = new AppText(QFileInfo(m_filePath).fileName(), AppTypography::sora(13), nullptr,
                             AppText::Tone::Secondary);
    name->setWordWrap(true);
    layout->addWidget(name);
    layout->addStretch(1);
    if (m_onRegisterBackHandler) {
        QPointer<EditorPageStandIn> self(this);
        // Only the QPointer is captured, so the host may keep this handler after the panel is
        // gone.
        m_onRegisterBackHandler([self] { return runBackHandler(self); });
    }
}

EditorPageStandIn::~EditorPageStandIn() {
    if (m_onRegisterBackHandler) {
        // An empty handler tells the host there is nothing left to await, so it no longer calls
        // into a destroyed panel.
        m_onRegisterBackHandler(EditorBackHandler());
    }
}

QCoro::Task<> EditorPageStandIn::handleBack() {
    // Nothing is ever exported here, so the editor is always idle.
    EditorCloseCallback onClose = m_onClose;
    if (onClose) {
        co_await onClose(std::nullopt);
    }
}
