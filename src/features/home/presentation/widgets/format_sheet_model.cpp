/*
 * Holds the format sheet's state for one resolved entity: which sources the link and extractor
 * point to, the chosen carousel index and format, and YouTube sessions cached per item. The
 * constructor fixes the source flags, which choose the default format and the options layout.
 * item() and itemKey() pick either the selected carousel entry or the entity itself. refresh()
 * must run before session() can find a session, and downloadRequest() joins item, format, URL and
 * session into one request.
 */
#include "features/home/presentation/widgets/format_sheet_model.h"

#include <cmath>

#include "infrastructure/service/youtube_source_session.h"

namespace {
// Host texts of the source tests; each is a substring test on the lower-cased link.
constexpr QLatin1String kYoutubeWeb{"youtube.com"};
constexpr QLatin1String kYoutubeShort{"youtu.be"};
constexpr QLatin1String kTiktokWeb{"tiktok.com"};
constexpr QLatin1String kTiktokShort{"vt.tiktok"};
constexpr QLatin1String kSoundcloudWeb{"soundcloud.com"};

bool hasText(const std::optional<QString>& value) {
    return value.has_value() && !value->isEmpty();
}
}  // namespace

// Link and extractor are lower-cased once, so every contains() test below ignores case.
FormatSheetModel::FormatSheetModel(DataDownloaderEntity data, const QString& linkText)
    : m_data(std::move(data)),
      m_link(linkText.toLower()),
      m_extractor(m_data.extractor.value_or(QString()).toLower()) {
    m_youtube = m_extractor.contains(QLatin1String("youtube")) || m_link.contains(kYoutubeWeb) ||
                m_link.contains(kYoutubeShort);
    m_tiktok = m_link.contains(kTiktokWeb) || m_link.contains(kTiktokShort);
    // TikTok counts as a best-quality source, and so does one other host matched in the link.
    m_bestQuality = m_tiktok || m_link.contains(QLatin1String("pornhub"));
    m_soundcloud = m_extractor.contains(QLatin1String("soundcloud")) || m_link.contains(kSoundcloudWeb);
    // A TikTok link starts on best quality, a SoundCloud one on low MP3, and any other with no
    // format.
    m_selectedFormat = defaultFormat(m_bestQuality, m_soundcloud);
}

std::optional<QString> FormatSheetModel::defaultFormat(bool bestQualitySource, bool soundcloudSource) {
    if (bestQualitySource) {
        return FormatLabels::bestQuality;
    }
    if (soundcloudSource) {
        return FormatLabels::mp3Low;
    }
    return std::nullopt;
}

void FormatSheetModel::selectIndex(int index) {
    // An out-of-range index leaves the selection as it was.
    if (index >= 0 && index < items().size()) {
        m_selectedIndex = index;
    }
}

QList<CarouselEntity> FormatSheetModel::items() const {
    return m_data.carousel.value_or(QList<CarouselEntity>{});
}

bool FormatSheetModel::usesCarousel() const {
    // A TikTok entity with a non-empty best URL is shown as a single item even when it carries a
    // carousel.
    if (m_tiktok && hasText(m_data.bestUrl)) {
        return false;
    }
    return !items().isEmpty();
}

FormatSheetItem FormatSheetModel::item() const {
    if (usesCarousel()) {
        const QList<CarouselEntity> entries = items();
        const CarouselEntity& entry =
            entries.at(qBound(0, m_selectedIndex, static_cast<int>(entries.size()) - 1));
        return {entry.thumbnail, entry.title, entry.duration, entry.bestUrl, true};
    }
    std::optional<double> duration;
    if (m_data.duration) {
        duration = static_cast<double>(*m_data.duration);
    }
    return {m_data.thumbnail, m_data.title, duration, m_data.bestUrl.value_or(QString()), false};
}

QString FormatSheetModel::itemKey() const {
    if (usesCarousel()) {
        const QList<CarouselEntity> entries = items();
        return QStringLiteral("carousel:") +
               entries.at(qBound(0, m_selectedIndex, static_cast<int>(entries.size()) - 1)).id;
    }
    // The first present of id, best URL and title.
    for (const std::optional<QString>* candidate : {&m_data.id, &m_data.bestUrl, &m_data.title}) {
        if (candidate->has_value()) {
            // has_value() is tested, not emptiness, so an empty id still wins and gives "data:".
            return QStringLiteral("data:") + **candidate;
        }
    }
    return QStringLiteral("data:youtube");
}

void FormatSheetModel::refresh() {
    if (!m_youtube) {
        return;
    }
    const QString key = itemKey();
    // Each key gets at most one session; a failed maybeCreate stores nothing, so the next refresh
    // tries again.
    if (m_sessions.contains(key)) {
        return;
    }
    auto session = YoutubeSourceSession::maybeCreate(item().bestUrl, key, m_data.proxyUrl.value_or(QString()),
                                                     m_data.webpageUrl);
    if (session) {
        m_sessions.insert(key, std::move(session));
    }
}

std::shared_ptr<YoutubeSourceSession> FormatSheetModel::session() const {
    if (!m_youtube) {
        return nullptr;
    }
    return m_sessions.value(itemKey());
}

QString FormatSheetModel::downloadUrl() const {
    if (const auto current = session()) {
        // The session's active URL can differ from the item's best URL, for instance after a
        // preview.
        return current->activeUrl();
    }
    return item().bestUrl;
}

FormatOptionsLayout FormatSheetModel::optionsLayout() const {
    if (m_tiktok) {
        return FormatOptionsLayout::tiktok;
    }
    if (m_bestQuality) {
        return FormatOptionsLayout::bestQualityInfo;
    }
    if (m_soundcloud) {
        return FormatOptionsLayout::audioOnly;
    }
    return FormatOptionsLayout::videoAndAudio;
}

std::optional<QString> FormatSheetModel::proxyTypeFor(const std::optional<QString>& extractor,
                                                      const QString& linkText) {
    const QString ex = extractor.value_or(QString()).toLower();
    const QString link = linkText.toLower();
    // Unlike the constructor's TikTok test, any "tiktok" in the extractor or link counts here.
    if (ex.contains(QLatin1String("tiktok")) || link.contains(QLatin1String("tiktok"))) {
        return QStringLiteral("tiktok");
    }
    if (ex.contains(QLatin1String("pornhub")) || link.contains(QLatin1String("pornhub"))) {
        return QStringLiteral("pornhub");
    }
    if (ex.contains(QLatin1String("soundcloud")) || link.contains(kSoundcloudWeb)) {
        return QStringLiteral("soundcloud");
    }
    return std::nullopt;
}

DownloadStartRequest FormatSheetModel::downloadRequest(const QString& currentLinkText) const {
    const FormatSheetItem current = item();
    DownloadStartRequest request;
    // The duration is truncated toward zero: 125.9 seconds becomes 125, and a missing duration
    // becomes 0.
    request.duration = current.duration ? static_cast<qint64>(std::trunc(*current.duration)) : 0;
    request.extractor = m_data.extractor;
    request.format = m_selectedFormat.value_or(QString());
    request.proxyType = proxyTypeFor(m_data.extractor, currentLinkText);
    request.thumbnail = current.thumbnail;
    request.title = current.title;
    request.url = downloadUrl();
    request.youtubeSession = session();
    return request;
}
