#include "infrastructure/service/download_processing_command.h"

QStringList ffmpegUrlInputOptions() {
    return {QStringLiteral("-protocol_whitelist"), QStringLiteral("http,https,tls,tcp,crypto")};
}

DownloadProcessingCommand buildDownloadProcessingCommand(const QString& format, const QString& input,
                                                         bool inputIsUrl, const QString& savePath) {
    DownloadProcessingCommand command;
    QStringList inputArguments = inputIsUrl ? ffmpegUrlInputOptions() : QStringList();
    inputArguments << QStringLiteral("-i") << input;

    if (format.contains(QLatin1String("MP3"))) {
        command.kind = DownloadProcessingCommand::Kind::mp3;
        const QString rate =
            format.contains(QLatin1String("320")) ? QStringLiteral("320k") : QStringLiteral("128k");
        command.arguments = inputArguments;
        command.arguments << QStringLiteral("-vn") << QStringLiteral("-acodec")
                          << QStringLiteral("libmp3lame") << QStringLiteral("-b:a") << rate
                          << QStringLiteral("-y") << savePath;
        return command;
    }
    if (!format.contains(QLatin1Char('p')) || format.contains(QLatin1String("Original"))) {
        command.kind = DownloadProcessingCommand::Kind::copy;
        if (!inputIsUrl) {
            command.renameOnly = true;
            return command;
        }
        command.arguments = inputArguments;
        command.arguments << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-y")
                          << savePath;
        return command;
    }
    command.kind = DownloadProcessingCommand::Kind::rescale;
    bool ok = false;
    int height = QString(format).remove(QLatin1Char('p')).toInt(&ok, 10);
    if (!ok) {
        height = 720;
    }
    command.arguments = inputArguments;
    command.arguments << QStringLiteral("-vf") << QStringLiteral("scale=-2:%1").arg(height)
                      << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf")
                      << QStringLiteral("23") << QStringLiteral("-c:a") << QStringLiteral("copy")
                      << QStringLiteral("-y") << savePath;
    return command;
}
