#include "infrastructure/shared/views/direction_rules.h"

#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

namespace {
// An empty field aligns to the reading start on screen; typed text aligns to its own start
// (Qt reads the direction from the text while the alignment is a logical one).
class ReadingSideAlignment : public QObject {
public:
    explicit ReadingSideAlignment(QLineEdit* field) : QObject(field), m_field(field) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] { apply(); });
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        const Qt::Alignment vertical = m_field->alignment() & Qt::AlignVertical_Mask;
        const Qt::Alignment side =
            m_field->text().isEmpty()
                ? Qt::AlignAbsolute |
                      (m_field->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                : Qt::Alignment(Qt::AlignLeading);
        if (m_field->alignment() != (side | vertical)) {
            m_field->setAlignment(side | vertical);
        }
    }

    QLineEdit* m_field;
};
}  // namespace

namespace DirectionRules {

void followReadingSide(QLineEdit* field) {
    new ReadingSideAlignment(field);
}

void keepMediaScaleLeftToRight(QWidget* group) {
    group->setLayoutDirection(Qt::LeftToRight);
}

void keepVideoFrameAsIs(QWidget* grid) {
    grid->setLayoutDirection(Qt::LeftToRight);
}

QRect visualRect(const QWidget* widget, const QRect& bounds, const QRect& logical) {
    return QStyle::visualRect(widget->layoutDirection(), bounds, logical);
}

}  // namespace DirectionRules
