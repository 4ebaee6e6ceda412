#pragma once

#include <QPointer>
#include <QWidget>

#include "features/home/presentation/widgets/faq_section.h"

class QScrollArea;
class RemoteConfigService;

// The home tab: the link card, the gallery tools section and the FAQ. Wider than 850 it is
// two columns that scroll apart (card and tools at flex 6, the FAQ with its subtitle at
// flex 4); at 850 or less one scrolling list with the FAQ last and without subtitle. The card
// and the tools section are kept across a switch; the FAQ is made anew in its new place.
class HomeContent : public QWidget {
    Q_OBJECT
public:
    // `flags` (the remote configuration, for the FAQ) outlives the content.
    HomeContent(QWidget* linkCard, QWidget* galleryTools, RemoteConfigService& flags,
                QWidget* parent = nullptr);

    static constexpr int kWideAbove = 850;
    static const QString& wideFaqSubtitle();

    bool isWide() const { return m_wide; }
    FaqSection* faq() const { return m_faq; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool wide);
    void placeAreas();

    QPointer<QWidget> m_linkCard;
    QPointer<QWidget> m_galleryTools;
    RemoteConfigService& m_flags;
    QPointer<FaqSection> m_faq;
    QPointer<QScrollArea> m_main;
    QPointer<QScrollArea> m_side;
    bool m_wide = false;
    bool m_arranged = false;
};
