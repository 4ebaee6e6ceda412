/*
 * Builds the language side sheet: a grab bar, a title and one LanguageRow per option of
 * LanguageOptions::all, inside a transparent scroll area. Each row carries its code in its object
 * name "languageRow_<code>", which row() and codes() read back. A tap goes from the row to a
 * lambda holding that row's code and then to onChoose; the sheet never changes its current code
 * itself.
 */
#include "features/home/presentation/widgets/language_sheet.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "features/home/domain/entities/language_options.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/sheet_grab_bar.h"
#include "infrastructure/shared/views/transparent_scroll_area.h"
#include "l10n/app_localizations.h"

namespace {
// One language: flag, name, and the check mark on the current one.
class LanguageRow : public QWidget {
public:
    LanguageRow(const LanguageOption& option, bool current, std::function<void(QWidget*)> onPressed)
        : m_onPressed(std::move(onPressed)) {
        // row() and codes() depend on this exact prefix followed by the code.
        setObjectName(QStringLiteral("languageRow_") + option.code);
        // A dynamic property that exposes whether this row is the current language.
        setProperty("current", current);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        KeyboardPress::install(this, 8, 4);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 12, 20, 12);
        row->setSpacing(16);
        row->addWidget(new FlagText(option.flag, 24));
        // Weight 700 marks the current language, 400 the others.
        auto* name = new AppText(option.name, AppTypography::sora(16, current ? 700 : 400));
        name->setObjectName(QStringLiteral("languageName"));
        row->addWidget(name, 1);
        if (current) {
            auto* check = new IconView(MaterialIcons::check, 24, QColor::fromRgba(AppPalette::indigo));
            check->setObjectName(QStringLiteral("languageCheck"));
            row->addWidget(check);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Neither hovered nor pressed, the row paints nothing, so the sheet's fill shows through.
        if (!m_hover && !m_down) {
            return;
        }
        QPainter painter(this);
        QColor wash = AppThemeContextX::surfaces(this).textPrimary;
        // The wash is the primary text colour at alpha 30 while pressed and 14 while only hovered.
        wash.setAlpha(m_down ? 30 : 14);
        painter.fillRect(rect(), wash);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            m_down = true;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A tap needs the press to have started on this row and the release to fall inside it.
        const bool tap =
            m_down && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_down = false;
        update();
        if (tap && m_onPressed) {
            m_onPressed(this);
        }
    }
    void enterEvent(QEnterEvent*) override {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        m_hover = false;
        // Clearing the pressed state on leave means a release after leaving never counts as a tap.
        m_down = false;
        update();
    }

private:
    std::function<void(QWidget*)> m_onPressed;
    bool m_hover = false;
    bool m_down = false;
};
}  // namespace

LanguageSheet::LanguageSheet(QString currentCode, ChooseCallback onChoose, QWidget* parent)
    : SideSheetSurface(parent), m_currentCode(std::move(currentCode)), m_onChoose(std::move(onChoose)) {
    setObjectName(QStringLiteral("LanguageSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    column->addWidget(new SheetGrabBar(this), 0, Qt::AlignHCenter);
    column->addSpacing(20);

    m_title = new AppText(QString(), AppTypography::sora(18, 700), this);
    m_title->setObjectName(QStringLiteral("LanguageSheetTitle"));
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(20, 0, 20, 0);
    titleRow->addWidget(m_title);
    column->addLayout(titleRow);
    column->addSpacing(12);

    auto* list = new QWidget();
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const LanguageOption& option : LanguageOptions::all()) {
        const QString code = option.code;
        // Each row's lambda keeps its own copy of the code; m_onChoose is checked when the row is
        // tapped.
        auto* row = new LanguageRow(option, code == m_currentCode, [this, code](QWidget* pressed) {
            if (m_onChoose) {
                m_onChoose(pressed, code);
            }
        });
        rows->addWidget(row);
        m_rows << row;
    }
    // The stretch keeps the rows at the top when they do not fill the sheet.
    rows->addStretch(1);
    auto* scroll = new TransparentScrollArea(this);
    scroll->setContent(list);  // the sheet's own fill shows through
    column->addWidget(scroll, 1);
    retranslate();
}

// Linear search by object name; an unknown code gives null.
QWidget* LanguageSheet::row(const QString& code) const {
    for (QWidget* row : m_rows) {
        if (row->objectName() == QStringLiteral("languageRow_") + code) {
            return row;
        }
    }
    return nullptr;
}

QStringList LanguageSheet::codes() const {
    QStringList list;
    for (QWidget* row : m_rows) {
        // Stripping the prefix from each object name leaves the code, in the rows' order.
        list << row->objectName().mid(QStringLiteral("languageRow_").size());
    }
    return list;
}

void LanguageSheet::changeEvent(QEvent* event) {
    SideSheetSurface::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void LanguageSheet::retranslate() {
    // Only the title follows the app language; each language name is shown in its own language and
    // stays as it is.
    m_title->setText(AppLocalizations::of(this).settingsLanguageTitle());
}
