#pragma once

#include "features/editor/presentation/pages/editor_page_stand_in.h"

// The audio editor of a history record, shown in the home screen's content area.
class AudioEditorPage : public EditorPageStandIn {
    Q_OBJECT
public:
    AudioEditorPage(QString filePath, bool showAppBar, EditorCloseCallback onClose,
                    EditorBackHandlerRegistration onRegisterBackHandler, QWidget* parent = nullptr)
        : EditorPageStandIn(QStringLiteral("Audio editor"), std::move(filePath), showAppBar,
                            std::move(onClose), std::move(onRegisterBackHandler), parent) {}
};
