#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

#include "features/home/domain/entities/gallery_editor_tool.h"

class AppText;

// The home tab's gallery tools: three tool cards and a Show All link. A tap hands the tool
// (or `all`) to `onToolSelected` without waiting for it.
class HomeGalleryToolsSection : public QWidget {
    Q_OBJECT
public:
    using ToolCallback = std::function<QCoro::Task<>(GalleryEditorTool tool)>;

    explicit HomeGalleryToolsSection(ToolCallback onToolSelected, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void select(GalleryEditorTool tool);

    ToolCallback m_onToolSelected;
    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
    AppText* m_showAll = nullptr;
    QList<std::pair<AppText*, AppText*>> m_cards;
};
