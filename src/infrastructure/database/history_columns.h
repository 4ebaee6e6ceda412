/*
 * Single spellings of the history tables and their columns as Latin-1 constants, the form that
 * SqlRow and SqlCell lookups take as column names.
 */
#pragma once

#include <QLatin1String>

// Table and column names of the history database.
namespace HistoryColumns {
inline constexpr QLatin1String kDownloadsTable{"download_history"};
inline constexpr QLatin1String kFoldersTable{"download_folders"};

// Being inline constexpr, each constant is one shared object across every translation unit that
// includes this header, with no separate definition needed.
inline constexpr QLatin1String kId{"id"};
inline constexpr QLatin1String kTitle{"title"};
inline constexpr QLatin1String kThumbnail{"thumbnail"};
inline constexpr QLatin1String kDescription{"description"};
inline constexpr QLatin1String kUrl{"url"};
inline constexpr QLatin1String kSavePath{"save_path"};
inline constexpr QLatin1String kFormat{"format"};
inline constexpr QLatin1String kFileSize{"file_size"};
inline constexpr QLatin1String kDuration{"duration"};
inline constexpr QLatin1String kProgress{"progress"};
inline constexpr QLatin1String kStatus{"status"};
inline constexpr QLatin1String kCreatedAt{"created_at"};
inline constexpr QLatin1String kUpdatedAt{"updated_at"};
inline constexpr QLatin1String kExtractor{"extractor"};
inline constexpr QLatin1String kFolderId{"folder_id"};

// Columns of the folder table, whose rows are listed by order index.
inline constexpr QLatin1String kName{"name"};
inline constexpr QLatin1String kOrderIndex{"order_index"};
}  // namespace HistoryColumns
