/*
 * Burns a text watermark into a video. The user types up to kMaxLength visible characters and
 * picks one of nine spots on a 3 x 3 grid. The text is laid out and drawn into a rounded pill PNG
 * on a worker thread, written to the temporary folder, and passed with the spot to the exporter.
 * refresh works out every control from m_busy, m_position and the field's text. Cells never check
 * themselves: a click calls the sheet's callback, and refresh marks the matching cell.
 * runWatermark deletes the PNG and releases its lock before finishGallerySheetRun.
 */
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"

#include <qcorofuture.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <chrono>
#include <cmath>

#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_sheet_run_outcome.h"
#include "features/gallery/presentation/widgets/gallery_sheet_text_field.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/theme/gallery_sheet_palette.h"
#include "infrastructure/shared/views/app_bottom_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/direction_rules.h"
#include "infrastructure/shared/views/focus_ring.h"
#include "infrastructure/shared/views/grapheme_length_validator.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/files/file_system.h"
#include "platform/files/work_file_locks.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

namespace {
// Turns a packed ARGB palette constant into a QColor, keeping its alpha.
QColor rgba(QRgb value) {
    return QColor::fromRgba(value);
}

// A line is wrapped at this width in pixels; text past the second line is cut and ends in the
// ellipsis.
constexpr qreal kTextMaxWidth = 360;
constexpr int kTextMaxLines = 2;
const QString kEllipsis = QStringLiteral("...");

// The same font is used for measuring in layoutText and for drawing in renderTextOverlay, so the
// measured size matches the drawn text.
QFont overlayFont() {
    return AppTypography::sora(26, 700).font();
}

// This marker lets the accessibility factory pick out the position cells among all
// QAbstractButtons.
constexpr char kPositionCellProperty[] = "galleryWatermarkPositionCell";

// What assistive tools learn of a position cell: a button with its label that is checked when
// its position is the chosen one.
class PositionCellAccessible : public QAccessibleWidget {
public:
    explicit PositionCellAccessible(QAbstractButton* cell) : QAccessibleWidget(cell, QAccessible::Button) {}

    // The checked state is read live from the button, so assistive tools always see the cell the
    // sheet last chose.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = static_cast<QAbstractButton*>(widget())->isChecked();
        return state;
    }
    // The press action is listed first, ahead of whatever the base widget offers.
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // click() emits clicked, which reaches m_onTap. Because nextCheckState does nothing, the
    // sheet, not the click, decides the checked state.
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            static_cast<QAbstractButton*>(widget())->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// The factory is asked about every object. Returning nullptr for anything without the marker
// leaves those objects to Qt's usual interfaces.
QAccessibleInterface* positionCellAccessible(const QString&, QObject* object) {
    auto* cell = qobject_cast<QAbstractButton*>(object);
    return cell && cell->property(kPositionCellProperty).toBool() ? new PositionCellAccessible(cell)
                                                                  : nullptr;
}

// One cell of the 3 x 3 position grid.
class PositionCell : public QAbstractButton {
public:
    PositionCell(std::function<void()> onTap, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_onTap(std::move(onTap)) {
        // A function-local static runs its initializer once per process, so the factory is
        // installed once however many cells are made.
        static const bool registered = [] {
            QAccessible::installFactory(positionCellAccessible);
            return true;
        }();
        Q_UNUSED(registered);
        setProperty(kPositionCellProperty, true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setMinimumSize(24, 20);
        // Cells share the grid's room (a button would keep its hinted height).
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setCheckable(true);
        // A mouse click goes straight to the sheet's callback.
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });
    }
    // Checking also tells assistive tools that the state changed.
    void setChosen(bool chosen) {
        setChecked(chosen);
        update();
    }
    bool isChosen() const { return isChecked(); }
    QSize sizeHint() const override { return {24, 20}; }

protected:
    // Only the sheet chooses: a click asks it, and the chosen state follows its answer.
    void nextCheckState() override {}
    // The drawn box is inset 3 px, then by half the pen width, so the stroke stays inside it. For
    // example, a chosen cell with a 2 px border draws its rect 4 px in from each edge.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool chosen = isChecked();
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        const qreal border = chosen ? 2 : 1.5;
        QColor outline =
            rgba(chosen ? GallerySheetPalette::cellChosenBorder : GallerySheetPalette::cellBorder);
        QColor fill = rgba(chosen ? GallerySheetPalette::cellChosen : GallerySheetPalette::panel);
        QColor dot = rgba(chosen ? AppPalette::black87 : GallerySheetPalette::cellDot);
        if (!isEnabled()) {
            // While a run has the grid off: the disabled colours, swapped on the chosen cell.
            const ControlTheme tokens = gallerySheetControls();
            outline = tokens.disabledInk;
            fill = chosen ? tokens.disabledInk : tokens.disabledFill;
            dot = chosen ? tokens.disabledFill : tokens.disabledInk;
        }
        painter.setPen(QPen(outline, border));
        painter.setBrush(fill);
        painter.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        painter.drawEllipse(box.center(), 4, 4);
        // The keyboard's mark only: a click leaves none.
        if (FocusRing::keyboardFocused(this)) {
            painter.setPen(QPen(rgba(GallerySheetPalette::focusRing), 2, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
        }
    }
    // Space, Return and Enter act on the key press and skip auto-repeat, so holding a key fires
    // once. The event is accepted so the base button does not also handle it.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            if (!event->isAutoRepeat()) {
                m_onTap();
            }
            event->accept();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    // A Space press never reaches the base class, so its release is swallowed too and cannot be
    // taken as a click.
    void keyReleaseEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space) {
            event->accept();
            return;
        }
        QAbstractButton::keyReleaseEvent(event);
    }

private:
    std::function<void()> m_onTap;
};

// Row-major order: index i is placed at row i / 3, column i % 3, and m_cells uses the same index.
// For example, i = 5 is row 1, column 2, which is centerRight.
const GalleryWatermarkPosition kPositions[] = {
    GalleryWatermarkPosition::topLeft,     GalleryWatermarkPosition::topCenter,
    GalleryWatermarkPosition::topRight,    GalleryWatermarkPosition::centerLeft,
    GalleryWatermarkPosition::center,      GalleryWatermarkPosition::centerRight,
    GalleryWatermarkPosition::bottomLeft,  GalleryWatermarkPosition::bottomCenter,
    GalleryWatermarkPosition::bottomRight,
};
}  // namespace

// --- the text PNG ----------------------------------------------------------------------------

QSize GalleryWatermarkTextLayout::imageSize() const {
    // Adds 18 px of padding on each side and 10 px above and below, rounded up. For example, text
    // of 200.4 x 66 gives an image of 237 x 86.
    return QSize(static_cast<int>(std::ceil(textSize.width() + 36)),
                 static_cast<int>(std::ceil(textSize.height() + 20)));
}

// Wraps at word boundaries, or anywhere if a word is too long. The direction is forced left to
// right. At most kTextMaxLines lines are kept.
GalleryWatermarkTextLayout GalleryWatermarkSheet::layoutText(const QString& text) {
    const QFont font = overlayFont();
    const QFontMetricsF metrics(font);
    GalleryWatermarkTextLayout result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> spans;
    // Lines are created until the layout runs out of text. Each line's start and length are
    // recorded, so the code can slice the original string afterwards.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(kTextMaxWidth);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    for (int i = 0; i < std::min<int>(kTextMaxLines, int(spans.size())); ++i) {
        QString lineText = text.mid(spans[i].first, spans[i].second);
        // When the text needs more than two lines, the second shown line takes all the remaining
        // text. Characters are then cut one at a time until the text plus "..." fits in
        // kTextMaxWidth.
        if (i == kTextMaxLines - 1 && spans.size() > kTextMaxLines) {
            // The rest does not fit: cut the last shown line and end it with "...".
            lineText = text.mid(spans[i].first).trimmed();
            while (!lineText.isEmpty() && metrics.horizontalAdvance(lineText + kEllipsis) > kTextMaxWidth) {
                lineText.chop(1);
            }
            lineText = lineText.trimmed() + kEllipsis;
        } else {
            // A wrapped line keeps its trailing space in the layout; it takes no room on screen.
            while (lineText.endsWith(QLatin1Char(' ')) && i + 1 < spans.size()) {
                lineText.chop(1);
            }
        }
        result.lines << lineText;
    }
    qreal width = 0;
    for (const QString& line : result.lines) {
        // The reported width is the widest line, capped at kTextMaxWidth.
        width = std::max(width, std::min(kTextMaxWidth, metrics.horizontalAdvance(line)));
    }
    // The height is one font line height per kept line.
    result.textSize = QSizeF(width, metrics.height() * result.lines.size());
    return result;
}

QImage GalleryWatermarkSheet::renderTextOverlay(const QString& text) {
    const GalleryWatermarkTextLayout layout = layoutText(text);
    const QSize size = layout.imageSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A null image, for example when the size is too large to allocate, is passed back unchanged;
    // createTextOverlay reports it as a failure.
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The padding matches imageSize but is not rounded up, so the pill can fall short of the image
    // edge by less than a pixel.
    const qreal w = layout.textSize.width() + 36;
    const qreal h = layout.textSize.height() + 20;
    painter.setPen(Qt::NoPen);
    painter.setBrush(rgba(GallerySheetPalette::watermarkPill));
    // The corner radius is a third of the pill's height.
    painter.drawRoundedRect(QRectF(0, 0, w, h), h / 3, h / 3);
    const QFont font = overlayFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(rgba(GallerySheetPalette::watermarkText));
    qreal y = 10;
    for (const QString& line : layout.lines) {
        // Each line's baseline sits at y plus the ascent, starting 10 px from the top and stepping
        // down one line height per line.
        painter.drawText(QPointF(18, y + metrics.ascent()), line);
        y += metrics.height();
    }
    painter.end();
    return image;
}

// The PNG is encoded in memory first. Any drawing or encoding failure throws the caller's
// failureText before a file is touched.
QString GalleryWatermarkSheet::createTextOverlay(const QString& text, const QString& failureText,
                                                 const QString& folder) {
    const QImage image = renderTextOverlay(text);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") ||
        bytes.isEmpty()) {
        throw GalleryMediaExportException(failureText);
    }
    // The file name comes from microseconds since the epoch, so runs made one after another get
    // different names.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const QString path = QDir(folder).filePath(QStringLiteral("watermark_") + QString::number(micros) +
                                               QStringLiteral(".png"));
    try {
        // Held from its making; a small picture fits in a write buffer, so a full disk may
        // show only when it is flushed, which is checked and named too.
        writeWorkFileDurably(path, bytes);
    } catch (const FileSystemError& error) {
        // The file-system error is rethrown as AppException, keeping its message.
        throw AppException(error.message());  // "Cannot write '<path>': No space left on device"
    }
    return path;
}

// --- the sheet -------------------------------------------------------------------------------

GalleryWatermarkSheet::GalleryWatermarkSheet(FFmpegRunner& runner, QString filePath, QWidget* parent)
    : GallerySheetPanel(true, QMargins(18, 14, 18, 18), parent),
      m_filePath(std::move(filePath)),
      m_exporter(std::make_unique<GalleryMediaExporter>(runner)) {
    // The header, field, position grid and buttons are stacked in one column, in that order.
    setObjectName(QStringLiteral("GalleryWatermarkSheet"));
    QVBoxLayout* layout = column();
    layout->addWidget(new GallerySheetGrabber(), 0, Qt::AlignHCenter);
    layout->addSpacing(18);
    m_header = new GallerySheetHeader(QString(), QString(), MaterialIcons::brandingWatermark);
    layout->addWidget(m_header);
    layout->addSpacing(16);
    layout->addWidget(new GalleryFileInfoCard(
        m_filePath, GalleryMediaExporter::detectCurrentFormat(m_filePath, GalleryMediaKind::video)));
    layout->addSpacing(16);

    m_field = new GallerySheetTextField();
    m_field->setObjectName(QStringLiteral("galleryWatermarkField"));
    // Characters as the user sees them: an emoji counts as one.
    m_lengthLimit = new GraphemeLengthValidator(kMaxLength, m_field);
    m_field->setValidator(m_lengthLimit);
    m_field->setMinimumHeight(48);
    // The counter follows every text change, including ones limited by the validator.
    connect(m_field, &QLineEdit::textChanged, this, [this] { m_counter->setText(counterText()); });
    // Pressing Return in the field starts a run, like the action button, unless one is already
    // running.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy) {
            spawn(runWatermark(), QStringLiteral("GalleryWatermarkSheet"));
        }
    });
    layout->addWidget(m_field);
    m_counter = new AppText(QString(), AppTypography::sora(11).withColor(rgba(GallerySheetPalette::hint)));
    m_counter->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_counter->setObjectName(QStringLiteral("galleryWatermarkCounter"));
    layout->addSpacing(4);
    layout->addWidget(m_counter);
    layout->addSpacing(12);

    auto* captionRow = new QHBoxLayout();
    m_positionCaption =
        new AppText(QString(), AppTypography::sora(13, 800).withColor(rgba(AppPalette::black87)));
    m_positionValue = new AppText(
        QString(), AppTypography::sora(12, 700).withColor(rgba(GallerySheetPalette::positionLabel)));
    m_positionValue->setObjectName(QStringLiteral("galleryWatermarkPositionLabel"));
    captionRow->addWidget(m_positionCaption);
    captionRow->addStretch(1);
    captionRow->addWidget(m_positionValue);
    layout->addLayout(captionRow);
    layout->addSpacing(8);
    auto* grid = new QWidget();
    grid->setObjectName(QStringLiteral("galleryWatermarkGrid"));
    // The video's frame as it is, in every language: each cell where its position is in the
    // video (top left at the top left), so a tap puts the watermark where the user tapped.
    DirectionRules::keepVideoFrameAsIs(grid);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    // Each cell's callback captures its own position. Taps are ignored while busy, and refresh
    // then marks the chosen cell.
    for (int i = 0; i < 9; ++i) {
        const GalleryWatermarkPosition position = kPositions[i];
        auto* cell = new PositionCell([this, position] {
            if (!m_busy) {
                m_position = position;
                refresh();
            }
        });
        cell->setObjectName(QStringLiteral("galleryWatermarkCell_") + QString::number(i));
        cells->addWidget(cell, i / 3, i % 3);
        m_cells << cell;
    }
    auto* gridBox =
        new NeoContainer({rgba(GallerySheetPalette::tintBox), 14, false, QMargins(6, 6, 6, 6), 0}, grid);
    // The fixed height is shared by the three rows, since the cells use Preferred size policies.
    gridBox->setFixedHeight(108);
    m_positionGrid = gridBox;
    layout->addWidget(gridBox);
    layout->addSpacing(14);

    m_cancelButton = new GallerySheetButton(QString(), rgba(GallerySheetPalette::cancelFill),
                                            rgba(AppPalette::black87), 900);
    m_cancelButton->setObjectName(QStringLiteral("galleryCancelButton"));
    m_actionButton = new GallerySheetButton(QString(), rgba(GallerySheetPalette::watermarkAction),
                                            rgba(AppPalette::black), 900);
    m_actionButton->setObjectName(QStringLiteral("galleryWatermarkButton"));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addWidget(m_cancelButton, 1);
    buttons->addWidget(m_actionButton, 2);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // retranslate ends in refresh, which sets the first counter text, position label and chosen
    // cell.
    retranslate();
}

GalleryWatermarkSheet::~GalleryWatermarkSheet() = default;

// Counts visible characters, not UTF-16 units. For example, "Hi 👋" counts 4, not 5.
QString GalleryWatermarkSheet::counterText() const {
    return QString::number(GraphemeLengthValidator::count(m_field->text())) + QLatin1Char('/') +
           QString::number(kMaxLength);
}

QString GalleryWatermarkSheet::positionLabelText() const {
    return m_positionValue->text();
}

// Any value outside the nine positions falls through to an empty label.
QString GalleryWatermarkSheet::positionLabel(GalleryWatermarkPosition position) const {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    switch (position) {
        case GalleryWatermarkPosition::topLeft:
            return l10n.watermarkPositionTopLeft();
        case GalleryWatermarkPosition::topCenter:
            return l10n.watermarkPositionTopCenter();
        case GalleryWatermarkPosition::topRight:
            return l10n.watermarkPositionTopRight();
        case GalleryWatermarkPosition::centerLeft:
            return l10n.watermarkPositionCenterLeft();
        case GalleryWatermarkPosition::center:
            return l10n.watermarkPositionCenter();
        case GalleryWatermarkPosition::centerRight:
            return l10n.watermarkPositionCenterRight();
        case GalleryWatermarkPosition::bottomLeft:
            return l10n.watermarkPositionBottomLeft();
        case GalleryWatermarkPosition::bottomCenter:
            return l10n.watermarkPositionBottomCenter();
        case GalleryWatermarkPosition::bottomRight:
            return l10n.watermarkPositionBottomRight();
    }
    return QString();
}

// Besides the enabled states, each refresh rewrites every cell's checked state and accessible
// name, so a language change also renames the cells.
void GalleryWatermarkSheet::refresh() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    setGallerySheetControlEnabled(m_field, !m_busy);
    setGallerySheetControlEnabled(m_positionGrid, !m_busy);
    setGallerySheetControlEnabled(m_cancelButton, !m_busy);
    m_counter->setText(counterText());
    m_positionValue->setText(positionLabel(m_position));
    for (int i = 0; i < m_cells.size(); ++i) {
        // m_cells holds the cells under a base type; every entry was created as a PositionCell in
        // the constructor.
        auto* cell = static_cast<PositionCell*>(m_cells[i]);
        cell->setChosen(kPositions[i] == m_position);
        cell->setEnabled(!m_busy);
        cell->setAccessibleName(positionLabel(kPositions[i]));
    }
    m_cancelButton->setOnPressed(m_busy ? std::function<void()>() : [this] { handleCancel(); });
    m_actionButton->setOnPressed(m_busy ? std::function<void()>() : [this] {
        spawn(runWatermark(), QStringLiteral("GalleryWatermarkSheet"));
    });
    m_actionButton->setLoading(m_busy);
    m_actionButton->setLabel(m_busy ? l10n.galleryAdding() : l10n.galleryAddWatermark());
}

void GalleryWatermarkSheet::handleCancel() {
    if (!m_busy) {
        OverlayHost::pop(this);
    }
}

// The text is trimmed first, so input that is only spaces is refused with a warning.
QCoro::Task<> GalleryWatermarkSheet::runWatermark() {
    if (m_busy) {
        co_return;
    }
    const AppLocalizations& l10n = AppLocalizations::of(this);
    const QString text = m_field->text().trimmed();
    if (text.isEmpty()) {
        showGallerySnackBar(this, l10n.galleryWatermarkTextRequired(), GallerySheetPalette::snackWarning);
        co_return;
    }
    QPointer<QWidget> self(this);
    m_busy = true;
    refresh();
    // The shared string lets watermarkWithText record the PNG path even if it throws afterwards,
    // so the cleanup below can still find the file.
    auto png = std::make_shared<QString>();
    auto run = watermarkWithText(text, l10n.galleryFailedCreateWatermark(), png);
    auto awaiting = GallerySheetRunOutcome::of(std::move(run));
    const GallerySheetRunOutcome outcome = co_await std::move(awaiting);
    // The PNG lives for this run only; a failure to delete it changes nothing for the user.
    if (!png->isEmpty() && !QFile::remove(*png) && QFile::exists(*png)) {
        Logger::error(QStringLiteral("⚠️ [GalleryWatermark] Could not delete ") + *png);
    }
    if (!png->isEmpty()) {
        // The lock is released whenever a path was recorded, whether or not the file was deleted.
        WorkFileLocks::release(*png);
    }
    finishGallerySheetRun(
        self, outcome,
        [self] {
            auto* sheet = static_cast<GalleryWatermarkSheet*>(self.data());
            sheet->m_busy = false;
            sheet->refresh();
        },
        [](const AppLocalizations& now) { return now.galleryWatermarkAddedSuccess(); });
}

// The worker gets copies of text, failureText and the folder, not the sheet. Any exception is
// caught there and carried back as an exception_ptr, then rethrown on this thread.
QCoro::Task<QString> GalleryWatermarkSheet::watermarkWithText(QString text, QString failureText,
                                                              std::shared_ptr<QString> png) {
    // Drawn and written (with its flush to the disk) on a worker: the UI thread never waits
    // for the disk. The typefaces are loaded here, on the UI thread, first.
    AppFonts::ensureLoaded();
    QPointer<GalleryWatermarkSheet> self(this);
    QFuture<std::pair<QString, std::exception_ptr>> making =
        QtConcurrent::run([text, failureText, folder = AppPaths::temporaryDir()] {
            try {
                return std::pair<QString, std::exception_ptr>(createTextOverlay(text, failureText, folder),
                                                              {});
            } catch (...) {
                return std::pair<QString, std::exception_ptr>(QString(), std::current_exception());
            }
        });
    const std::pair<QString, std::exception_ptr> made = co_await making;
    if (made.second) {
        std::rethrow_exception(made.second);
    }
    *png = made.first;
    // If the sheet was destroyed during the worker step, a silent export exception ends the run.
    // The PNG path is already stored, so it still gets deleted.
    if (!self) {
        throw GalleryMediaExportException(QString(), true);  // the sheet went: nothing more to run
    }
    // Only the exporter's own run follows: the sheet may go while it waits.
    auto run = m_exporter->watermarkVideo(m_filePath, *png, m_position);
    co_return co_await std::move(run);
}

void GalleryWatermarkSheet::changeEvent(QEvent* event) {
    GallerySheetPanel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

// Updates the texts that change with the language, then lets refresh redo the labels that depend
// on state.
void GalleryWatermarkSheet::retranslate() {
    const AppLocalizations& l10n = AppLocalizations::of(this);
    m_header->setTexts(l10n.galleryToolWatermarkTitle(), l10n.galleryWatermarkSheetSubtitle());
    m_field->setPlaceholderText(l10n.galleryWatermarkHint());
    m_positionCaption->setText(l10n.editorWatermarkPosition());
    m_cancelButton->setLabel(l10n.btnCancel());
    refresh();
}

// The builder captures the runner by pointer and the path by value. The awaited result is what the
// bottom sheet returns, typed as QString.
QCoro::Task<std::optional<QString>> GalleryWatermarkSheet::show(QWidget* context, FFmpegRunner& runner,
                                                                QString filePath) {
    FFmpegRunner* runnerPtr = &runner;
    ContentBuilder builder = [runnerPtr, filePath](QWidget* parent) -> QWidget* {
        return new GalleryWatermarkSheet(*runnerPtr, filePath, parent);
    };
    auto shown = AppBottomSheet::showFor<QString>(context, builder, AppBottomSheet::Options{false, false});
    co_return co_await std::move(shown);
}
