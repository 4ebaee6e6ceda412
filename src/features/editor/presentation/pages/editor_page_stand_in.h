#pragma once

#include <QWidget>

#include "features/editor/presentation/pages/editor_page_callbacks.h"

class AppText;

// What both editors share until their own views exist: the record's file named on a plain
// panel, and the close handshake of an idle editor (its back handler closes at once).
class EditorPageStandIn : public QWidget {
    Q_OBJECT
public:
    EditorPageStandIn(QString kind, QString filePath, bool showAppBar, EditorCloseCallback onClose,
                      EditorBackHandlerRegistration onRegisterBackHandler, QWidget* parent = nullptr);
    ~EditorPageStandIn() override;

    const QString& filePath() const { return m_filePath; }
    // Idle: closes at once without a result.
    QCoro::Task<> handleBack();

private:
    QString m_filePath;
    EditorCloseCallback m_onClose;
    EditorBackHandlerRegistration m_onRegisterBackHandler;
};
