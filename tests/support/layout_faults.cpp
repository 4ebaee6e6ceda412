#include "support/layout_faults.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextOption>
#include <QtMath>

#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/scroll_helpers.h"

namespace LayoutFaults {
namespace {

// Whether `area` lets the user reach what lies beyond its sides.
bool scrollsSideways(const QWidget* viewport) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget());
    if (!area || area->viewport() != viewport) {
        return false;
    }
    const bool scrolls = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                         area->property(ScrollHelpers::kSidewaysByWheel).toBool();
    return scrolls && area->horizontalScrollBar()->maximum() > 0;
}

QString describe(const QWidget* w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) {
        text += QLatin1Char('#') + w->objectName();
    }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        text += QStringLiteral(" \"%1\"").arg(label->text().left(40));
    }
    return text;
}

// The width a wrapping label's text needs at its own width: wider than the box when a word
// (or a run of text with no break in it) is longer than a line. A label that clamps its lines
// breaks such a word where it must.
int wrappedWidthNeeded(const QLabel* label) {
    const auto* text = qobject_cast<const AppText*>(label);
    if (text && text->maxLines() > 0) {
        return 0;
    }
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    // As a label wraps: at word boundaries only, a longer word runs past the edge.
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        document.setHtml(label->text());
    } else {
        document.setPlainText(label->text());
    }
    document.setTextWidth(label->contentsRect().width());
    return qCeil(document.idealWidth());
}

}  // namespace

QStringList find(QWidget* root) {
    QStringList faults;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0 || w->isWindow() ||
            qobject_cast<FocusRing*>(w)) {
            continue;
        }
        // What the pointer can press (it shows the hand), Tab can reach.
        if (w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor &&
            w->isEnabled() && !(w->focusPolicy() & Qt::TabFocus)) {
            faults << QStringLiteral("%1 takes clicks but not the keyboard").arg(describe(w));
        }
        // Walk up, keeping the horizontal span that is still on screen.
        int left = 0;
        int right = w->width();
        QWidget* child = w;
        bool cut = false;
        for (QWidget* parent = w->parentWidget(); parent; child = parent, parent = parent->parentWidget()) {
            left += child->x();
            right += child->x();
            if (scrollsSideways(parent)) {
                // Reachable by scrolling: judge from the scroll area on, with its own box.
                left = 0;
                right = parent->width();
                continue;
            }
            if (left < -1 || right > parent->width() + 1) {
                // A view that is only partly off an area which slides or masks on purpose
                // (the sidebar's width animation) is cut as well; no exceptions.
                cut = true;
                faults << QStringLiteral("%1 spans %2..%3 inside %4 of width %5")
                              .arg(describe(w))
                              .arg(left)
                              .arg(right)
                              .arg(describe(parent))
                              .arg(parent->width());
                break;
            }
            if (parent == root) {
                break;
            }
        }
        if (cut) {
            continue;
        }
        // A one-line text must fit its box (or arrive elided); a wrapping one must find room
        // for its longest word.
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull()) {
                const int box = label->contentsRect().width();
                const int needed = wrappedWidthNeeded(label);
                if (needed > box + 1) {
                    faults << QStringLiteral("%1 needs %2 px to wrap, has %3")
                                  .arg(describe(w))
                                  .arg(needed)
                                  .arg(box);
                }
            }
            if (!label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull()) {
                const int needed = label->fontMetrics().horizontalAdvance(label->text());
                if (needed > label->contentsRect().width() + 1) {
                    faults << QStringLiteral("%1 needs %2 px, has %3")
                                  .arg(describe(w))
                                  .arg(needed)
                                  .arg(label->contentsRect().width());
                }
            }
        }
    }
    return faults;
}

QStringList outsideParents(QWidget* root) {
    QStringList faults;
    for (QWidget* view : root->findChildren<QWidget*>()) {
        QWidget* parent = view->parentWidget();
        if (!parent || !view->isVisibleTo(root)) {
            continue;
        }
        if (!parent->rect().contains(view->geometry())) {
            faults << QStringLiteral("%1 (%2) at %3,%4 %5x%6 outside %7 (%8) %9x%10")
                          .arg(view->objectName(), QString::fromLatin1(view->metaObject()->className()))
                          .arg(view->x())
                          .arg(view->y())
                          .arg(view->width())
                          .arg(view->height())
                          .arg(parent->objectName(), QString::fromLatin1(parent->metaObject()->className()))
                          .arg(parent->width())
                          .arg(parent->height());
        }
    }
    return faults;
}

}  // namespace LayoutFaults
