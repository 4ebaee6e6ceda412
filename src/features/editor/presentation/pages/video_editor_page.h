#pragma once

#include "features/editor/presentation/pages/editor_page_stand_in.h"

// The video editor of a history record, shown in the home screen's content area.
class VideoEditorPage : public EditorPageStandIn {
    Q_OBJECT
public:
    VideoEditorPage(QString filePath, bool showAppBar, EditorCloseCallback onClose,
                    EditorBackHandlerRegistration onRegisterBackHandler, QWidget* parent = nullptr)
        : EditorPageStandIn(QStringLiteral("Video editor"), std::move(filePath), showAppBar,
                            std::move(onClose), std::move(onRegisterBackHandler), parent) {}
};
