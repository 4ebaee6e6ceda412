#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "infrastructure/shared/views/neo_container.h"

class AppText;
class IconView;

// One selectable format: the label and, when it says something, the subtitle, on the
// option's colour. Selected: full colour, a check mark and the pressed look; otherwise the
// colour at 60 % and the raised look.
class QualityOptionTile : public NeoContainer {
    Q_OBJECT
public:
    QualityOptionTile(const QString& label, const QString& subtitle, const QColor& color, bool isSelected,
                      std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    // Whether the subtitle line is shown (not for an empty or "-" subtitle).
    bool showsSubtitle() const;

private:
    QString m_label;
    QString m_subtitle;
    bool m_selected;
};
