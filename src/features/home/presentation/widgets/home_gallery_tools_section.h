#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

#include "features/gallery/domain/gallery_editor_tool.h"

class AppText;
class GalleryToolCard;
class QBoxLayout;

// The home tab's gallery tools: a header with Show All (beside the title, or under it when
// the title needs the whole width), a subtitle and three tool cards, in
// one row from 680 pixels wide, else in a column. A tap hands the tool (or `all`) to
// `onToolSelected` without waiting for it.
class HomeGalleryToolsSection : public QWidget {
    Q_OBJECT
public:
    using ToolCallback = std::function<QCoro::Task<>(GalleryEditorTool tool)>;

    static constexpr int kSingleRowMinWidth = 680;

    explicit HomeGalleryToolsSection(ToolCallback onToolSelected, QWidget* parent = nullptr);

    QList<GalleryToolCard*> cards() const { return m_cards; }
    QWidget* showAllButton() const { return m_showAllButton; }
    bool isSingleRow() const { return m_singleRow; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void select(GalleryEditorTool tool);
    void arrange(int width);
    void arrangeHead(int width);

    ToolCallback m_onToolSelected;
    AppText* m_title = nullptr;
    AppText* m_subtitle = nullptr;
    AppText* m_showAll = nullptr;
    QWidget* m_showAllButton = nullptr;
    QBoxLayout* m_head = nullptr;
    QBoxLayout* m_cardsLayout = nullptr;
    QList<GalleryToolCard*> m_cards;
    bool m_singleRow = true;
};
