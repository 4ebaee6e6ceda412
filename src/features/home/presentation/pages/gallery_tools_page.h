#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

#include "features/home/domain/entities/gallery_editor_tool.h"

class AppText;

// The page of all five gallery tools. A tap hands the tool to `onToolSelected` without
// waiting; embedded in the home screen it draws no title bar of its own.
class GalleryToolsPage : public QWidget {
    Q_OBJECT
public:
    using ToolCallback = std::function<QCoro::Task<>(GalleryEditorTool tool)>;

    GalleryToolsPage(ToolCallback onToolSelected, bool showAppBar, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    ToolCallback m_onToolSelected;
    QList<std::pair<AppText*, AppText*>> m_cards;
};
