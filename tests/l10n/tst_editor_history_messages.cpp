// Every message that the history views, the editors and the gallery tools read, called by its
// member on the English table, with the English text those screens show.

#include "l10n/app_localizations.h"

#include <QTest>

// Carries one data-driven pair of test slots, where every row compares one English message against
// its literal text.
class TestEditorHistoryMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void englishText_data();
    void englishText();
};

// Every table member is called here, while the rows are built. A wrong text therefore surfaces as
// a failing row named after that member when englishText runs. Rows with arguments pass fixed
// sample values, so the expected string shows exactly where each message places its argument.
void TestEditorHistoryMessages::englishText_data() {
    // The "actual" column holds text the table has already produced, not a key to look up later.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // The returned table is dereferenced with -> in every row below, so this lookup must yield a
    // table for "en" or the whole data function breaks.
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    // Rows without an argument check the exact text, including case and punctuation.
    QTest::newRow("btnCancel") << en->btnCancel() << QStringLiteral("Cancel");
    QTest::newRow("btnClose") << en->btnClose() << QStringLiteral("Close");
    QTest::newRow("btnDelete") << en->btnDelete() << QStringLiteral("Delete");
    // The size text goes in unchanged between "Saved " and the final period. The table adds no
    // unit or formatting of its own.
    QTest::newRow("editorAudioCompressedSuccess")
        << en->editorAudioCompressedSuccess(QStringLiteral("1.2 MB"))
        << QStringLiteral("Audio compressed successfully. Saved 1.2 MB.");
    QTest::newRow("editorAudioExportCanceled")
        << en->editorAudioExportCanceled() << QStringLiteral("Audio export canceled.");
    // The full sentence is compared, so a change to any word or period in the catalogue fails this
    // row.
    QTest::newRow("editorAudioExportRunningLeave")
        << en->editorAudioExportRunningLeave()
        << QStringLiteral(
               "The audio export is still running. If you go back now, the current export will be canceled.");
    QTest::newRow("editorAudioExportRunningStop")
        << en->editorAudioExportRunningStop()
        << QStringLiteral(
               "The audio export is still running. Do you want to stop the current export process?");
    QTest::newRow("editorAudioSavedSuccess")
        << en->editorAudioSavedSuccess() << QStringLiteral("Audio saved successfully!");
    // This member answers the same word as btnCancel in English. The translation test checks, per
    // language, whether the two stay equal.
    QTest::newRow("editorBack") << en->editorBack() << QStringLiteral("Cancel");
    QTest::newRow("editorCamera") << en->editorCamera() << QStringLiteral("Camera");
    // The sample error already holds a colon. The expected text shows the argument is inserted
    // verbatim after the message's own ": ", with nothing escaped or trimmed.
    QTest::newRow("editorCannotPlayAudio") << en->editorCannotPlayAudio(QStringLiteral("Exception: boom"))
                                           << QStringLiteral("Cannot play audio: Exception: boom");
    QTest::newRow("editorChooseWatermarkSource")
        << en->editorChooseWatermarkSource() << QStringLiteral("Choose an image source for your watermark.");
    QTest::newRow("editorCompressionNotReduced")
        << en->editorCompressionNotReduced()
        << QStringLiteral("Compression applied, but this format/content could not be reduced much further.");
    QTest::newRow("editorEnd") << en->editorEnd() << QStringLiteral("End");
    // The exporting, loading and picking error rows below share one pattern: a fixed prefix, ": ",
    // then the error text as given.
    QTest::newRow("editorErrorExportingAudio")
        << en->editorErrorExportingAudio(QStringLiteral("Exception: boom"))
        << QStringLiteral("Error exporting audio: Exception: boom");
    QTest::newRow("editorErrorExportingVideo")
        << en->editorErrorExportingVideo(QStringLiteral("Exception: boom"))
        << QStringLiteral("Error exporting video: Exception: boom");
    QTest::newRow("editorErrorLoadingAudio") << en->editorErrorLoadingAudio(QStringLiteral("Exception: boom"))
                                             << QStringLiteral("Error loading audio: Exception: boom");
    QTest::newRow("editorErrorLoadingVideo") << en->editorErrorLoadingVideo(QStringLiteral("Exception: boom"))
                                             << QStringLiteral("Error loading video: Exception: boom");
    QTest::newRow("editorErrorPickingImage") << en->editorErrorPickingImage(QStringLiteral("Exception: boom"))
                                             << QStringLiteral("Error picking image: Exception: boom");
    QTest::newRow("editorEstimatedOutput")
        << en->editorEstimatedOutput() << QStringLiteral("Estimated output:");
    QTest::newRow("editorExport") << en->editorExport() << QStringLiteral("Export");
    QTest::newRow("editorExporting") << en->editorExporting() << QStringLiteral("Exporting...");
    QTest::newRow("editorFailedGenerateWatermark")
        << en->editorFailedGenerateWatermark() << QStringLiteral("Failed to generate watermark image");
    QTest::newRow("editorFormatConversion")
        << en->editorFormatConversion() << QStringLiteral("Format Conversion");
    QTest::newRow("editorGallery") << en->editorGallery() << QStringLiteral("Gallery");
    QTest::newRow("editorKeepExporting") << en->editorKeepExporting() << QStringLiteral("Keep Exporting");
    QTest::newRow("editorOff") << en->editorOff() << QStringLiteral("Off");
    QTest::newRow("editorRemoveCurrentWatermark")
        << en->editorRemoveCurrentWatermark() << QStringLiteral("Remove current watermark");
    QTest::newRow("editorSize") << en->editorSize() << QStringLiteral("Size");
    QTest::newRow("editorStart") << en->editorStart() << QStringLiteral("Start");
    // The ampersand comes back literally. The table does not treat it as a keyboard mnemonic
    // marker.
    QTest::newRow("editorStopAndExit") << en->editorStopAndExit() << QStringLiteral("Stop & Exit");
    QTest::newRow("editorStopExport") << en->editorStopExport() << QStringLiteral("Stop Export");
    QTest::newRow("editorStopExportAndLeave")
        << en->editorStopExportAndLeave() << QStringLiteral("Stop export and leave?");
    QTest::newRow("editorStopExportQuestion")
        << en->editorStopExportQuestion() << QStringLiteral("Stop export?");
    QTest::newRow("editorStopping") << en->editorStopping() << QStringLiteral("Stopping...");
    QTest::newRow("editorTapReplaceImage")
        << en->editorTapReplaceImage() << QStringLiteral("Tap to replace image");
    QTest::newRow("editorTitleAudio") << en->editorTitleAudio() << QStringLiteral("Edit Audio");
    QTest::newRow("editorTitleVideo") << en->editorTitleVideo() << QStringLiteral("Edit Video");
    QTest::newRow("editorTuneQualityFileSize")
        << en->editorTuneQualityFileSize() << QStringLiteral("Tune quality versus file size");
    QTest::newRow("editorUploadWatermarkImage")
        << en->editorUploadWatermarkImage() << QStringLiteral("Upload watermark image");
    QTest::newRow("editorVideoExportCanceled")
        << en->editorVideoExportCanceled() << QStringLiteral("Video export canceled.");
    QTest::newRow("editorVideoExportRunningLeave")
        << en->editorVideoExportRunningLeave()
        << QStringLiteral(
               "The video export is still running. If you go back now, the current export will be canceled.");
    QTest::newRow("editorVideoExportRunningStop")
        << en->editorVideoExportRunningStop()
        << QStringLiteral(
               "The video export is still running. Do you want to stop the current export process?");
    // A path argument with slashes is inserted unchanged after "Video saved to: ".
    QTest::newRow("editorVideoSavedTo")
        << en->editorVideoSavedTo(QStringLiteral("/home/user/Documents/Klipvane/edited_1.mp4"))
        << QStringLiteral("Video saved to: /home/user/Documents/Klipvane/edited_1.mp4");
    QTest::newRow("editorWatermarkPosition")
        << en->editorWatermarkPosition() << QStringLiteral("Watermark Position");
    QTest::newRow("galleryAdding") << en->galleryAdding() << QStringLiteral("Adding");
    QTest::newRow("galleryAddWatermark") << en->galleryAddWatermark() << QStringLiteral("Add Watermark");
    QTest::newRow("galleryAudioRemovedSuccess")
        << en->galleryAudioRemovedSuccess() << QStringLiteral("Audio removed successfully.");
    QTest::newRow("galleryBestQuality") << en->galleryBestQuality() << QStringLiteral("BEST QUALITY");
    // The media label goes into the middle of the sentence, just before the final period.
    QTest::newRow("galleryChooseOutputFormatFor") << en->galleryChooseOutputFormatFor(QStringLiteral("video"))
                                                  << QStringLiteral("Choose output format for video.");
    QTest::newRow("galleryCompressionLevel")
        << en->galleryCompressionLevel() << QStringLiteral("Compression level");
    QTest::newRow("galleryCurrentFormat")
        << en->galleryCurrentFormat(QStringLiteral("MP4")) << QStringLiteral("Current format: MP4");
    QTest::newRow("galleryCurrentFormatChip")
        << en->galleryCurrentFormatChip(QStringLiteral("MP4")) << QStringLiteral("MP4 (Current)");
    QTest::newRow("galleryErrorExportingMedia")
        << en->galleryErrorExportingMedia(QStringLiteral("Exception: boom"))
        << QStringLiteral("Error exporting media: Exception: boom");
    QTest::newRow("galleryExportVideoWithoutSound")
        << en->galleryExportVideoWithoutSound() << QStringLiteral("Export this video without sound.");
    QTest::newRow("galleryFailedCreateWatermark")
        << en->galleryFailedCreateWatermark() << QStringLiteral("Failed to create watermark.");
    QTest::newRow("galleryFailedToLoadMedia")
        << en->galleryFailedToLoadMedia(QStringLiteral("Exception: boom"))
        << QStringLiteral("Failed to load media: Exception: boom");
    QTest::newRow("galleryMediaCompressedSuccess")
        << en->galleryMediaCompressedSuccess() << QStringLiteral("Media compressed successfully.");
    QTest::newRow("galleryMediaConvertedSuccess")
        << en->galleryMediaConvertedSuccess() << QStringLiteral("Media converted successfully.");
    QTest::newRow("galleryMediaLabelAudio") << en->galleryMediaLabelAudio() << QStringLiteral("audio");
    QTest::newRow("galleryMediaLabelVideo") << en->galleryMediaLabelVideo() << QStringLiteral("video");
    QTest::newRow("galleryMediaTrimmedSuccess")
        << en->galleryMediaTrimmedSuccess() << QStringLiteral("Media trimmed successfully.");
    // The argument lands between "Reduce " and " file size.", so the label becomes part of the
    // phrase.
    QTest::newRow("galleryReduceFileSizeFor")
        << en->galleryReduceFileSizeFor(QStringLiteral("video")) << QStringLiteral("Reduce video file size.");
    QTest::newRow("galleryRemoveAudioInfo")
        << en->galleryRemoveAudioInfo() << QStringLiteral("Video will be saved as a new file without audio.");
    QTest::newRow("gallerySmallestFile") << en->gallerySmallestFile() << QStringLiteral("SMALLEST FILE");
    QTest::newRow("galleryToolCompressSubtitle")
        << en->galleryToolCompressSubtitle() << QStringLiteral("Reduce video or audio file size");
    QTest::newRow("galleryToolCompressTitle") << en->galleryToolCompressTitle() << QStringLiteral("Compress");
    QTest::newRow("galleryToolConvertSubtitle")
        << en->galleryToolConvertSubtitle() << QStringLiteral("Change video or audio file type");
    QTest::newRow("galleryToolConvertTitle")
        << en->galleryToolConvertTitle() << QStringLiteral("Convert Format");
    QTest::newRow("galleryToolRemoveAudioSubtitle")
        << en->galleryToolRemoveAudioSubtitle() << QStringLiteral("Export video without sound");
    QTest::newRow("galleryToolRemoveAudioTitle")
        << en->galleryToolRemoveAudioTitle() << QStringLiteral("Remove Audio");
    QTest::newRow("galleryToolsAllTitle")
        << en->galleryToolsAllTitle() << QStringLiteral("All Gallery Tools");
    QTest::newRow("galleryToolsSectionSubtitle")
        << en->galleryToolsSectionSubtitle()
        << QStringLiteral("Edit video or audio already saved on your device.");
    QTest::newRow("galleryToolsShowAll") << en->galleryToolsShowAll() << QStringLiteral("Show All");
    QTest::newRow("galleryToolsTitle") << en->galleryToolsTitle() << QStringLiteral("Gallery Tools");
    QTest::newRow("galleryToolTrimSubtitle")
        << en->galleryToolTrimSubtitle() << QStringLiteral("Cut video or audio duration");
    QTest::newRow("galleryToolTrimTitle") << en->galleryToolTrimTitle() << QStringLiteral("Trim");
    QTest::newRow("galleryToolWatermarkSubtitle")
        << en->galleryToolWatermarkSubtitle() << QStringLiteral("Add text or image watermark to video");
    QTest::newRow("galleryToolWatermarkTitle")
        << en->galleryToolWatermarkTitle() << QStringLiteral("Watermark");
    QTest::newRow("galleryTrimming") << en->galleryTrimming() << QStringLiteral("Trimming");
    QTest::newRow("galleryTrimRangeTooShort")
        << en->galleryTrimRangeTooShort() << QStringLiteral("Please select a longer trim range.");
    // The subtitle wraps the label as "Cut <label> duration."
    QTest::newRow("galleryTrimSheetSubtitle")
        << en->galleryTrimSheetSubtitle(QStringLiteral("video")) << QStringLiteral("Cut video duration.");
    QTest::newRow("galleryWatermarkAddedSuccess")
        << en->galleryWatermarkAddedSuccess() << QStringLiteral("Watermark added successfully.");
    QTest::newRow("galleryWatermarkHint")
        << en->galleryWatermarkHint() << QStringLiteral("Enter watermark text");
    QTest::newRow("galleryWatermarkSheetSubtitle")
        << en->galleryWatermarkSheetSubtitle() << QStringLiteral("Add text watermark to video.");
    QTest::newRow("galleryWatermarkTextRequired")
        << en->galleryWatermarkTextRequired() << QStringLiteral("Watermark text is required.");
    QTest::newRow("historyAll") << en->historyAll() << QStringLiteral("All");
    QTest::newRow("historyCanceled") << en->historyCanceled() << QStringLiteral("Canceled");
    QTest::newRow("historyDeleteContent")
        << en->historyDeleteContent() << QStringLiteral("Are you sure you want to delete this file?");
    QTest::newRow("historyDeleteTitle") << en->historyDeleteTitle() << QStringLiteral("Delete Download");
    QTest::newRow("historyDownloadFailed")
        << en->historyDownloadFailed() << QStringLiteral("Download failed");
    QTest::newRow("historyEdit") << en->historyEdit() << QStringLiteral("Edit");
    QTest::newRow("historyEmptySubtitle")
        << en->historyEmptySubtitle() << QStringLiteral("Your download history will appear here");
    QTest::newRow("historyEmptyTitle") << en->historyEmptyTitle() << QStringLiteral("No downloads yet");
    QTest::newRow("historyFolderCreateAction") << en->historyFolderCreateAction() << QStringLiteral("Create");
    QTest::newRow("historyFolderCreateTitle")
        << en->historyFolderCreateTitle() << QStringLiteral("New Folder");
    // The expected text puts escaped double quotes around the folder name, so the quotes belong to
    // the message, not to the argument.
    QTest::newRow("historyFolderDeletedMessage") << en->historyFolderDeletedMessage(QStringLiteral("Trips"))
                                                 << QStringLiteral("Folder \"Trips\" deleted");
    // The adjacent literals join into one sentence. The folder name appears once, in quotes,
    // inside the question.
    QTest::newRow("historyFolderDeleteMessage")
        << en->historyFolderDeleteMessage(QStringLiteral("Trips"))
        << QStringLiteral(
               "Are you sure you want to delete \"Trips\"? Items inside will not be deleted, but will be "
               "removed from this folder.");
    QTest::newRow("historyFolderDeleteTitle")
        << en->historyFolderDeleteTitle() << QStringLiteral("Delete Folder?");
    QTest::newRow("historyFolderItemsCount") << en->historyFolderItemsCount(3) << QStringLiteral("3 items");
    QTest::newRow("historyFolderNameHint") << en->historyFolderNameHint() << QStringLiteral("Folder name");
    QTest::newRow("historyFolderOpenAction")
        << en->historyFolderOpenAction() << QStringLiteral("Open folder");
    // The rename dialog's confirm button reads "Save", not "Rename". This is the text to expect if
    // the two are ever confused.
    QTest::newRow("historyFolderRenameAction") << en->historyFolderRenameAction() << QStringLiteral("Save");
    QTest::newRow("historyFolderRenameTitle")
        << en->historyFolderRenameTitle() << QStringLiteral("Rename Folder");
    QTest::newRow("historyFoldersEmptyTitle")
        << en->historyFoldersEmptyTitle() << QStringLiteral("No folders created yet");
    QTest::newRow("historyFoldersTitle") << en->historyFoldersTitle() << QStringLiteral("Folders");
    QTest::newRow("historyHide") << en->historyHide() << QStringLiteral("Hide");
    QTest::newRow("historyManageFolders") << en->historyManageFolders() << QStringLiteral("Manage");
    QTest::newRow("historyMissing") << en->historyMissing() << QStringLiteral("Missing");
    QTest::newRow("historyMove") << en->historyMove() << QStringLiteral("Move");
    QTest::newRow("historyMoveToFolderEmptyMessage")
        << en->historyMoveToFolderEmptyMessage() << QStringLiteral("No folders available. Create one first.");
    QTest::newRow("historyMoveToFolderTitle")
        << en->historyMoveToFolderTitle() << QStringLiteral("Move to folder");
    QTest::newRow("historyNoFolder") << en->historyNoFolder() << QStringLiteral("No folder");
    QTest::newRow("historyPreview") << en->historyPreview() << QStringLiteral("Preview");
    QTest::newRow("historyRename") << en->historyRename() << QStringLiteral("Rename");
    QTest::newRow("historyRetryDownload") << en->historyRetryDownload() << QStringLiteral("Retry Download");
    QTest::newRow("historyShare") << en->historyShare() << QStringLiteral("Share");
    QTest::newRow("watermarkPositionBottomCenter")
        << en->watermarkPositionBottomCenter() << QStringLiteral("Bottom Center");
    QTest::newRow("watermarkPositionBottomLeft")
        << en->watermarkPositionBottomLeft() << QStringLiteral("Bottom Left");
    QTest::newRow("watermarkPositionBottomRight")
        << en->watermarkPositionBottomRight() << QStringLiteral("Bottom Right");
    QTest::newRow("watermarkPositionCenter") << en->watermarkPositionCenter() << QStringLiteral("Center");
    QTest::newRow("watermarkPositionCenterLeft")
        << en->watermarkPositionCenterLeft() << QStringLiteral("Center Left");
    QTest::newRow("watermarkPositionCenterRight")
        << en->watermarkPositionCenterRight() << QStringLiteral("Center Right");
    // The parenthesised hint is part of the stored text for the custom position.
    QTest::newRow("watermarkPositionCustom")
        << en->watermarkPositionCustom() << QStringLiteral("Custom (Drag)");
    QTest::newRow("watermarkPositionTopCenter")
        << en->watermarkPositionTopCenter() << QStringLiteral("Top Center");
    QTest::newRow("watermarkPositionTopLeft") << en->watermarkPositionTopLeft() << QStringLiteral("Top Left");
    QTest::newRow("watermarkPositionTopRight")
        << en->watermarkPositionTopRight() << QStringLiteral("Top Right");
}

// The comparison alone; all the table calls already happened in the data function.
void TestEditorHistoryMessages::englishText() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    // On a mismatch, QCOMPARE reports both strings under the row name, which is the member name.
    QCOMPARE(actual, expected);
}

// Creates a QCoreApplication rather than a GUI application, because only strings are compared.
QTEST_GUILESS_MAIN(TestEditorHistoryMessages)
#include "tst_editor_history_messages.moc"
