#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class NeoContainer;

// The row of dots under the slides: the current one wide and in the slide's accent, the
// others small and muted.
class PageIndicator : public QWidget {
    Q_OBJECT
public:
    PageIndicator(int count, QWidget* parent = nullptr);

    void setCurrent(int index, const QColor& accent);
    int current() const { return m_current; }
    NeoContainer* dot(int index) const { return m_dots.value(index); }

    static constexpr int kDotHeight = 12;
    static constexpr int kActiveWidth = 32;
    static constexpr int kDotSpacing = 4;  // on each side of a dot

private:
    void restyle();

    QList<NeoContainer*> m_dots;
    int m_current = 0;
    QColor m_accent;
};
