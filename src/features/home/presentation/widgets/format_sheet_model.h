#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "features/home/domain/entities/data_downloader_entity.h"
#include "infrastructure/service/ffmpeg_download_service.h"

class YoutubeSourceSession;

// The format labels of the download engine's vocabulary.
namespace FormatLabels {
inline const QString p1080 = QStringLiteral("1080p");
inline const QString p720 = QStringLiteral("720p");
inline const QString p480 = QStringLiteral("480p");
inline const QString p360 = QStringLiteral("360p");
inline const QString original = QStringLiteral("Original");
inline const QString bestQuality = QStringLiteral("Best Quality");
inline const QString mp3High = QStringLiteral("MP3 320kbps");
inline const QString mp3Low = QStringLiteral("MP3 128kbps");
}  // namespace FormatLabels

// The item the format sheet offers: a carousel entry or the resolved data itself.
struct FormatSheetItem {
    std::optional<QString> thumbnail;
    std::optional<QString> title;
    std::optional<double> duration;  // seconds
    QString bestUrl;                 // empty when absent
    bool isCarouselEntry = false;
};

// Which format choices the sheet shows.
enum class FormatOptionsLayout {
    videoAndAudio,    // the four heights, "Original" and the two MP3 tiles
    audioOnly,        // SoundCloud: the two MP3 tiles
    tiktok,           // "Best Quality" and the two MP3 tiles
    bestQualityInfo,  // no tiles, "Best Quality" is chosen for the user
};

// The state of one opening of the format sheet: what the resolved item is, which entry and
// format are chosen, and the YouTube source session of each entry (kept for as long as the
// sheet, shared with the preview and the download).
class FormatSheetModel {
public:
    // `linkText` is the link field's text when the sheet opens.
    FormatSheetModel(DataDownloaderEntity data, const QString& linkText);

    const DataDownloaderEntity& data() const { return m_data; }
    const QString& link() const { return m_link; }
    const QString& extractor() const { return m_extractor; }

    bool isYoutubeSource() const { return m_youtube; }
    bool isTiktokSource() const { return m_tiktok; }
    bool isBestQualitySource() const { return m_bestQuality; }
    bool isSoundcloudSource() const { return m_soundcloud; }

    const std::optional<QString>& selectedFormat() const { return m_selectedFormat; }
    void selectFormat(const QString& label) { m_selectedFormat = label; }
    int selectedIndex() const { return m_selectedIndex; }
    void selectIndex(int index);

    QList<CarouselEntity> items() const;
    // The carousel supplies the item (a TikTok reply with a best URL never uses it).
    bool usesCarousel() const;
    bool showsPicker() const { return usesCarousel() && items().size() >= 2; }
    FormatSheetItem item() const;
    QString itemKey() const;

    // Makes the item's YouTube session when it has none yet; call at every rebuild.
    void refresh();
    // The session stored for the current item, or null.
    std::shared_ptr<YoutubeSourceSession> session() const;
    const QHash<QString, std::shared_ptr<YoutubeSourceSession>>& sessions() const { return m_sessions; }
    QString downloadUrl() const;

    FormatOptionsLayout optionsLayout() const;
    bool canDownload() const { return m_selectedFormat.has_value() && !downloadUrl().isEmpty(); }

    // What the engine is asked for; `currentLinkText` is the link field's text now.
    DownloadStartRequest downloadRequest(const QString& currentLinkText) const;

    static std::optional<QString> defaultFormat(bool bestQualitySource, bool soundcloudSource);
    // "tiktok", "pornhub", "soundcloud" or nothing: plain-word tests, extractor first.
    static std::optional<QString> proxyTypeFor(const std::optional<QString>& extractor,
                                               const QString& linkText);

private:
    DataDownloaderEntity m_data;
    QString m_link;
    QString m_extractor;
    bool m_youtube = false;
    bool m_tiktok = false;
    bool m_bestQuality = false;
    bool m_soundcloud = false;
    std::optional<QString> m_selectedFormat;
    int m_selectedIndex = 0;
    QHash<QString, std::shared_ptr<YoutubeSourceSession>> m_sessions;
};
