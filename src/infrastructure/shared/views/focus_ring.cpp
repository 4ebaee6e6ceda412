#include "infrastructure/shared/views/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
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

    // Draws the ring around `owner` when the keyboard is in use; removes it.
    void show(QWidget* owner);
    void drop();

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

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
            return true;
        default:
            return false;
    }
}

// Whether the user works the window with the keyboard now: a key press says yes, a press of
// the mouse (or a touch) says no. Rings are drawn only while it says yes, so focus that a
// click moves, or that a view moves after a click (the focused view rebuilt or hidden), shows
// none, while Tab and Shift+Tab show it. Only real input counts: the clicks KeyboardPress
// sends for Enter and Space are not the user's mouse.
class KeyboardModality : public QObject {
public:
    static KeyboardModality& instance() {
        static QPointer<KeyboardModality> modality;
        if (!modality) {
            modality = new KeyboardModality(QCoreApplication::instance());
        }
        return *modality;
    }

    bool active() const { return m_keyboard; }

    // Puts this filter before the application's other filters (installing it again moves it
    // to the front), so it sees a key before a filter that takes it, such as the overlay
    // host's Tab. Real input reaches it first anyway, through the window.
    void putFirst() {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->installEventFilter(this);
            m_installed = true;
        }
    }
    // A control asking for the rule before any ring was attached still gets it watched.
    void putFirstOnce() {
        if (!m_installed) {
            putFirst();
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!event->spontaneous()) {
            return false;
        }
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TabletPress:
                setKeyboard(false);
                break;
            case QEvent::KeyPress:
                if (!isModifierKey(static_cast<QKeyEvent*>(event)->key())) {
                    setKeyboard(true);
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    explicit KeyboardModality(QObject* parent) : QObject(parent) {}

    void setKeyboard(bool keyboard);

    bool m_keyboard = true;
    bool m_installed = false;
};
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
    KeyboardModality::instance().putFirst();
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

void FocusRing::attachInside(QWidget* owner, qreal radius) {
    QPointer<QWidget> weak(owner);
    attach(owner, [weak, radius] {
        if (!weak) {
            return FocusShape{};
        }
        const FocusRingTheme token = FocusRingTheme::of(weak);
        const qreal inset = token.gap + token.width;
        return FocusShape{QRectF(weak->rect()).adjusted(inset, inset, -inset, -inset), radius, false};
    });
}

bool FocusRing::keyboardFocused(const QWidget* widget) {
    if (!widget || !widget->hasFocus()) {
        return false;
    }
    KeyboardModality& modality = KeyboardModality::instance();
    modality.putFirstOnce();
    return modality.active();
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

void FocusRingHolder::show(QWidget* owner) {
    if (!ring && owner->parentWidget() && KeyboardModality::instance().active()) {
        ring = new FocusRing(owner, shape);
    }
}

void FocusRingHolder::drop() {
    if (ring) {
        ring->hide();
        ring->deleteLater();
        ring = nullptr;
    }
}

bool FocusRingHolder::eventFilter(QObject* watched, QEvent* event) {
    auto* owner = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::FocusIn) {
        // Focus that the window's activation hands out is nobody's key press; the next key
        // shows the ring.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
            show(owner);
        }
    } else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide ||
               event->type() == QEvent::ParentAboutToChange) {
        drop();
    }
    return false;
}

namespace {
void KeyboardModality::setKeyboard(bool keyboard) {
    if (keyboard == m_keyboard && !keyboard) {
        return;
    }
    m_keyboard = keyboard;
    // The control that has focus shows its ring at a key press, and loses it at a click.
    QWidget* focused = QApplication::focusWidget();
    if (FocusRingHolder* holder = holderOf(focused)) {
        if (keyboard) {
            holder->show(focused);
        } else {
            holder->drop();
        }
    }
    // Controls that draw their own mark ask keyboardFocused() as they paint.
    if (focused) {
        focused->update();
    }
}
}  // namespace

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
