#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

#include "features/gallery/domain/gallery_editor_tool.h"

class GalleryToolCard;

// The page of all five gallery tools, a scrolling column of tool cards. A tap hands the tool
// to `onToolSelected` without waiting; embedded in the home screen it draws no title bar of
// its own.
class GalleryToolsPage : public QWidget {
    Q_OBJECT
public:
    using ToolCallback = std::function<QCoro::Task<>(GalleryEditorTool tool)>;

    GalleryToolsPage(ToolCallback onToolSelected, bool showAppBar, QWidget* parent = nullptr);

    QList<GalleryToolCard*> cards() const { return m_cards; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    ToolCallback m_onToolSelected;
    QList<GalleryToolCard*> m_cards;
};
