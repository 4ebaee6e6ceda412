/*
 * Turns a format label and its inputs into FFmpeg arguments, and holds the network read timeout
 * that every URL input carries. The timeout lives in one function-local static, so set() changes
 * it for each command built afterwards. buildDownloadProcessingCommand picks the case with
 * downloadProcessingKind. It then lays out each input's options and -i, all maps after the inputs,
 * the case's codec options and finally the output path.
 */
#include "infrastructure/service/download_processing_command.h"

namespace {
// Initialised to kDefault on first use and shared by value() and set().
std::chrono::milliseconds& readTimeout() {
    static std::chrono::milliseconds timeout = DownloadReadTimeout::kDefault;
    return timeout;
}
}  // namespace

std::chrono::milliseconds DownloadReadTimeout::value() {
    return readTimeout();
}

void DownloadReadTimeout::set(std::chrono::milliseconds timeout) {
    readTimeout() = timeout;
}

QStringList ffmpegUrlInputOptions() {
    // In microseconds; it reaches the segments an HLS playlist names as well.
    const qint64 microseconds = qint64(DownloadReadTimeout::value().count()) * 1000;
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("http,https,tls,tcp,crypto"),
            QStringLiteral("-rw_timeout"), QString::number(microseconds)};
}

DownloadProcessingCommand::Kind downloadProcessingKind(const QString& format) {
    if (format.contains(QLatin1String("MP3"))) {
        return DownloadProcessingCommand::Kind::mp3;
    }
    // The order of the tests matters: "MP3 320" holds "MP3" and is mp3; "720p" rescales; "Original
    // 1080p" holds a 'p' but copies.
    if (!format.contains(QLatin1Char('p')) || format.contains(QLatin1String("Original"))) {
        return DownloadProcessingCommand::Kind::copy;
    }
    return DownloadProcessingCommand::Kind::rescale;
}

DownloadProcessingCommand buildDownloadProcessingCommand(const QString& format,
                                                         const QList<DownloadInput>& inputs,
                                                         const QString& savePath) {
    DownloadProcessingCommand command;
    command.kind = downloadProcessingKind(format);
    QStringList maps;
    // Each input's maps use its position in the list, so the second input's "a:0" becomes "-map
    // 1:a:0". The maps are gathered and appended only after every -i.
    for (qsizetype at = 0; at < inputs.size(); ++at) {
        const DownloadInput& input = inputs.at(at);
        if (input.isUrl) {
            command.arguments << ffmpegUrlInputOptions();
        }
        command.arguments << input.options << QStringLiteral("-i") << input.location;
        for (const QString& streams : input.streams) {
            maps << QStringLiteral("-map") << QString::number(at) + QLatin1Char(':') + streams;
        }
    }
    command.arguments << maps;

    switch (command.kind) {
        case DownloadProcessingCommand::Kind::mp3:
            command.arguments << QStringLiteral("-vn") << QStringLiteral("-acodec")
                              << QStringLiteral("libmp3lame") << QStringLiteral("-b:a")
                              << (format.contains(QLatin1String("320")) ? QStringLiteral("320k")
                                                                        : QStringLiteral("128k"));
            break;
        case DownloadProcessingCommand::Kind::copy:
            command.arguments << QStringLiteral("-c") << QStringLiteral("copy");
            break;
        case DownloadProcessingCommand::Kind::rescale: {
            bool ok = false;
            // Every 'p' is removed before parsing: "1080p" gives 1080. A label whose rest is not a
            // number fails to parse and falls back to 720.
            int height = QString(format).remove(QLatin1Char('p')).toInt(&ok, 10);
            if (!ok) {
                height = 720;
            }
            // scale=-2 keeps the aspect ratio with an even width; the audio is copied, not
            // re-encoded.
            command.arguments << QStringLiteral("-vf") << QStringLiteral("scale=-2:%1").arg(height)
                              << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf")
                              << QStringLiteral("23") << QStringLiteral("-c:a") << QStringLiteral("copy");
            break;
        }
    }
    // -y lets FFmpeg overwrite whatever already sits at the save path.
    command.arguments << QStringLiteral("-y") << savePath;
    return command;
}
