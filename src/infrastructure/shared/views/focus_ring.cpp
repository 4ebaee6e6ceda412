#include "infrastructure/shared/views/focus_ring.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "infrastructure/shared/theme/focus_ring_theme.h"

namespace {
const QString kHolderName = QStringLiteral("_klipvane_focus_shape");
}  // namespace

// Kept on an owner: the shape of its ring, and the ring while one is shown. Watches the
// owner for focus and creates or removes the ring.
class FocusRingHolder : public QObject {
public:
    FocusRingHolder(FocusRing::ShapeOf s, QObject* parent) : QObject(parent), shape(std::move(s)) {
        setObjectName(kHolderName);
    }
    ~FocusRingHolder() override {
        // The ring lives beside its owner, so it does not go with it by itself.
        if (ring) {
            ring->hide();
            ring->deleteLater();
        }
    }
    FocusRing::ShapeOf shape;
    QPointer<FocusRing> ring;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace {
FocusRingHolder* holderOf(const QWidget* owner) {
    if (!owner) {
        return nullptr;
    }
    return static_cast<FocusRingHolder*>(owner->findChild<QObject*>(kHolderName, Qt::FindDirectChildrenOnly));
}
}  // namespace

FocusRing::FocusRing(QWidget* owner, ShapeOf shape)
    : QWidget(owner->parentWidget()), m_owner(owner), m_shape(std::move(shape)) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    owner->installEventFilter(this);
    place();
    show();
    raise();
}

void FocusRing::attach(QWidget* owner, ShapeOf shape) {
    if (!owner) {
        return;
    }
    if (FocusRingHolder* holder = holderOf(owner)) {
        holder->shape = std::move(shape);
        return;
    }
    owner->installEventFilter(new FocusRingHolder(std::move(shape), owner));
    if (owner->hasFocus()) {
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(owner, &in);
    }
}

void FocusRing::attach(QWidget* owner, qreal radius) {
    QPointer<QWidget> weak(owner);
    attach(owner, [weak, radius] {
        return FocusShape{weak ? QRectF(weak->rect()) : QRectF(), radius, false};
    });
}

FocusRing* FocusRing::of(const QWidget* owner) {
    FocusRingHolder* holder = holderOf(owner);
    return holder ? holder->ring.data() : nullptr;
}

void FocusRing::refresh(QWidget* owner) {
    if (FocusRing* ring = of(owner)) {
        ring->place();
        ring->update();
    }
}

bool FocusRingHolder::eventFilter(QObject* watched, QEvent* event) {
    auto* owner = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn) {
        if (!ring && owner->parentWidget()) {
            ring = new FocusRing(owner, shape);
        }
    } else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide ||
               event->type() == QEvent::ParentAboutToChange) {
        if (ring) {
            ring->hide();
            ring->deleteLater();
            ring = nullptr;
        }
    }
    return false;
}

int FocusRing::reach() const {
    const FocusRingTheme token = FocusRingTheme::of(this);
    return int(std::ceil(token.gap + token.width)) + 1;
}

void FocusRing::place() {
    if (!m_owner) {
        return;
    }
    const int r = reach();
    setGeometry(m_owner->geometry().adjusted(-r, -r, r, r));
    raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_owner) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::ZOrderChange:
                place();
                break;
            default:
                break;
        }
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
    if (!m_owner || !m_shape) {
        return;
    }
    const FocusRingTheme token = FocusRingTheme::of(this);
    const FocusShape shape = m_shape();
    if (shape.rect.isEmpty()) {
        return;
    }
    // The shape in this widget's coordinates, grown by the gap and half the pen.
    const qreal grow = token.gap + token.width / 2;
    const QRectF box = shape.rect.translated(reach(), reach()).adjusted(-grow, -grow, grow, grow);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(token.color, token.width));
    painter.setBrush(Qt::NoBrush);
    if (shape.ellipse) {
        painter.drawEllipse(box);
    } else {
        const qreal radius = shape.radius > 0 ? shape.radius + grow : 0;
        painter.drawRoundedRect(box, radius, radius);
    }
}

KeyboardPress::KeyboardPress(QWidget* control) : QObject(control) {}

void KeyboardPress::install(QWidget* control, qreal ringRadius, qreal inset) {
    QPointer<QWidget> weak(control);
    install(control, [weak, ringRadius, inset] {
        return FocusShape{weak ? QRectF(weak->rect()).adjusted(inset, inset, -inset, -inset) : QRectF(),
                          ringRadius, false};
    });
}

void KeyboardPress::install(QWidget* control, FocusRing::ShapeOf shape) {
    if (!control) {
        return;
    }
    // Tab reaches it; a click does not take focus away from where the user types.
    control->setFocusPolicy(Qt::TabFocus);
    control->installEventFilter(new KeyboardPress(control));
    FocusRing::attach(control, std::move(shape));
}

bool KeyboardPress::isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

namespace {
void sendClick(QWidget* control, QEvent::Type type, bool inside) {
    const QPointF at = inside ? QPointF(control->rect().center()) : QPointF(-10000, -10000);
    QMouseEvent mouse(type, at, control->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &mouse);
}
}  // namespace

bool KeyboardPress::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control) {
        return false;
    }
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!isActivationKey(key->key()) || (key->modifiers() & ~Qt::KeypadModifier)) {
                return false;
            }
            if (!key->isAutoRepeat() && !m_down && control->isEnabled()) {
                m_down = true;
                sendClick(control, QEvent::MouseButtonPress, true);
            }
            return true;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!isActivationKey(key->key())) {
                return false;
            }
            if (!key->isAutoRepeat() && m_down) {
                m_down = false;
                QPointer<QWidget> alive(control);
                sendClick(control, QEvent::MouseButtonRelease, true);
                Q_UNUSED(alive);
            }
            return true;
        }
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (m_down) {
                m_down = false;
                sendClick(control, QEvent::MouseButtonRelease, false);
            }
            return false;
        default:
            return false;
    }
}
