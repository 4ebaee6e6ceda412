/*
 * Works out from the ELF files themselves the order in which a shared library's not yet loaded
 * dependencies must be loaded. It then dlopen()s them one by one before the library itself and
 * calls back after each step. dynamicInfoOf() reads a file's DT_NEEDED names and search path, and
 * locate() turns a name into a path. OrderWalk visits dependencies depth-first, so each name comes
 * after everything it needs. Libraries already in the process are skipped, and a file that cannot
 * be found or read is left out together with its dependencies.
 */
#include "platform/core/stepwise_library_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <optional>

namespace {
#if __ELF_NATIVE_CLASS == 64
// Only files of the running process's class qualify, since others could not be loaded into it.
constexpr unsigned char kNativeClass = ELFCLASS64;
#else
constexpr unsigned char kNativeClass = ELFCLASS32;
#endif

// A read-only view of a file, bounds-checked: a damaged or foreign file gives nothing.
class FileBytes {
public:
    explicit FileBytes(const QString& path) : m_file(path) {
        if (m_file.open(QIODevice::ReadOnly)) {
            m_size = m_file.size();
            // A zero-length file is never mapped, so isValid() is false for it, just as for a file
            // that fails to open or map.
            m_data = m_size > 0 ? m_file.map(0, m_size) : nullptr;
        }
    }
    bool isValid() const { return m_data != nullptr; }
    bool contains(quint64 offset, quint64 length) const {
        // Written as a subtraction so offset plus length cannot overflow, e.g. size 100, offset
        // 90, length 20 fails because 20 > 10.
        return offset <= quint64(m_size) && length <= quint64(m_size) - offset;
    }
    template <class T>
    bool read(quint64 offset, T& out) const {
        if (!contains(offset, sizeof(T))) {
            return false;
        }
        std::memcpy(&out, m_data + offset, sizeof(T));
        return true;
    }
    // The NUL-terminated text at `offset`, which must end before `limit`.
    std::optional<QByteArray> text(quint64 offset, quint64 limit) const {
        // The limit is clamped to the file, so a string table claimed past the end cannot make
        // memchr read beyond the mapping.
        limit = std::min<quint64>(limit, m_size);
        if (offset >= limit) {
            return std::nullopt;
        }
        const auto* start = reinterpret_cast<const char*>(m_data + offset);
        // Text with no NUL before the limit counts as damaged and gives nullopt.
        const void* end = std::memchr(start, 0, limit - offset);
        if (!end) {
            return std::nullopt;
        }
        return QByteArray(start, static_cast<const char*>(end) - start);
    }

private:
    QFile m_file;
    qint64 m_size = 0;
    const uchar* m_data = nullptr;
};

struct DynamicInfo {
    QList<QByteArray> needed;
    QList<QByteArray> runPath;  // DT_RUNPATH, else DT_RPATH, split at ':'
};

std::optional<DynamicInfo> dynamicInfoOf(const QString& path) {
    const FileBytes file(path);
    ElfW(Ehdr) header{};
    // Only shared objects (ET_DYN) of the native class with the usual program header size are
    // read; an ET_EXEC file gives nothing.
    if (!file.isValid() || !file.read(0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != kNativeClass || header.e_type != ET_DYN ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return std::nullopt;
    }
    QList<ElfW(Phdr)> loads;
    std::optional<ElfW(Phdr)> dynamic;
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        // Every program header goes through the bounds check, so a header table past the file's
        // end rejects the whole file.
        if (!file.read(header.e_phoff + i * sizeof(segment), segment)) {
            return std::nullopt;
        }
        if (segment.p_type == PT_LOAD) {
            loads.append(segment);
        } else if (segment.p_type == PT_DYNAMIC) {
            dynamic = segment;
        }
    }
    if (!dynamic) {
        return std::nullopt;
    }
    QList<quint64> neededAt;
    std::optional<quint64> runPathAt;
    std::optional<quint64> rPathAt;
    quint64 tableAddress = 0;
    quint64 tableSize = 0;
    // Reads entries until DT_NULL or the segment's file size, and a truncated last entry is not
    // read.
    for (quint64 at = 0; at + sizeof(ElfW(Dyn)) <= dynamic->p_filesz; at += sizeof(ElfW(Dyn))) {
        ElfW(Dyn) entry{};
        if (!file.read(dynamic->p_offset + at, entry) || entry.d_tag == DT_NULL) {
            break;
        }
        switch (entry.d_tag) {
            case DT_NEEDED:
                neededAt.append(entry.d_un.d_val);
                break;
            case DT_RUNPATH:
                runPathAt = entry.d_un.d_val;
                break;
            case DT_RPATH:
                rPathAt = entry.d_un.d_val;
                break;
            case DT_STRTAB:
                tableAddress = entry.d_un.d_ptr;
                break;
            case DT_STRSZ:
                tableSize = entry.d_un.d_val;
                break;
            default:
                break;
        }
    }
    // The string table is given as an address in memory; the segment holding it says where it
    // lies in the file.
    std::optional<quint64> tableOffset;
    for (const ElfW(Phdr) & load : std::as_const(loads)) {
        // The subtraction avoids overflow. For example, a load at vaddr 0x1000 with p_filesz
        // 0x2000 and p_offset 0x800 maps address 0x1800 to file offset 0x1000.
        if (tableAddress >= load.p_vaddr && tableAddress - load.p_vaddr < load.p_filesz) {
            tableOffset = load.p_offset + (tableAddress - load.p_vaddr);
            break;
        }
    }
    // A table outside every load segment, or one running past the file's end, makes the whole file
    // count as unreadable.
    if (!tableOffset || !file.contains(*tableOffset, tableSize)) {
        return std::nullopt;
    }
    // Each string must end within the table, so a name whose offset lies beyond DT_STRSZ is
    // dropped.
    const auto textAt = [&](quint64 at) { return file.text(*tableOffset + at, *tableOffset + tableSize); };
    DynamicInfo info;
    for (const quint64 at : std::as_const(neededAt)) {
        if (const std::optional<QByteArray> name = textAt(at)) {
            info.needed.append(*name);
        }
    }
    // DT_RUNPATH is preferred when both are present, as the dynamic loader ignores DT_RPATH in
    // that case.
    if (const std::optional<quint64> at = runPathAt ? runPathAt : rPathAt) {
        if (const std::optional<QByteArray> paths = textAt(*at)) {
            const QByteArray origin = QFileInfo(path).absolutePath().toLocal8Bit();
            for (QByteArray entry : paths->split(':')) {
                // For example, "$ORIGIN/../lib" in /opt/app/lib/libx.so becomes
                // "/opt/app/lib/../lib". Empty entries, such as the one in "a::b", are dropped.
                entry.replace("${ORIGIN}", origin).replace("$ORIGIN", origin);
                if (!entry.isEmpty()) {
                    info.runPath.append(entry);
                }
            }
        }
    }
    return info;
}

int addFolderOf(dl_phdr_info* info, size_t, void* data) {
    // Only absolute names are kept, so the entry for the main program, whose name is empty, adds
    // no folder.
    if (info->dlpi_name && info->dlpi_name[0] == '/') {
        const QString folder = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).absolutePath();
        auto* folders = static_cast<QStringList*>(data);
        if (!folders->contains(folder)) {
            folders->append(folder);
        }
    }
    // Returning 0 lets dl_iterate_phdr go on to the next object.
    return 0;
}

// Where the libraries of this process were found (the system's library folders among them),
// then the usual ones. Only the order of the steps depends on it: each step is opened by its
// name, so the dynamic loader still decides which file it is.
QStringList processLibraryFolders() {
    QStringList folders;
    // LD_LIBRARY_PATH goes first, as the dynamic loader also searches it before the default
    // folders.
    for (const QString& entry : qEnvironmentVariable("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts)) {
        folders.append(entry);
    }
    dl_iterate_phdr(addFolderOf, &folders);
    for (const char* folder : {"/lib64", "/usr/lib64", "/lib", "/usr/lib", "/usr/local/lib"}) {
        if (!folders.contains(QLatin1String(folder))) {
            folders.append(QLatin1String(folder));
        }
    }
    return folders;
}

QString locate(const QByteArray& name, const QList<QByteArray>& runPath, const QString& referrerFolder,
               const QStringList& folders) {
    // A name containing a slash is a path and is taken as it stands, or not at all.
    if (name.contains('/')) {
        return QFileInfo::exists(QString::fromLocal8Bit(name)) ? QString::fromLocal8Bit(name) : QString();
    }
    QStringList candidates;
    for (const QByteArray& entry : runPath) {
        candidates.append(QString::fromLocal8Bit(entry));
    }
    if (!referrerFolder.isEmpty()) {
        candidates.append(referrerFolder);
    }
    // The search order is the run path, then the referrer's own folder, then the process folders;
    // the first regular file found wins.
    candidates += folders;
    for (const QString& folder : std::as_const(candidates)) {
        const QString path = QDir(folder).filePath(QString::fromLocal8Bit(name));
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return {};
}

bool isLoaded(const QByteArray& name) {
    // RTLD_NOLOAD only finds a library that is already loaded and never loads one.
    void* handle = dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    dlclose(handle);  // only undoes the count the look-up added
    return true;
}

struct OrderWalk {
    QStringList folders = processLibraryFolders();
    QSet<QByteArray> seen;
    QList<QByteArray> order;

    void visit(const QByteArray& name, const QList<QByteArray>& runPath, const QString& referrerFolder) {
        // A name is marked seen before recursing, so a dependency cycle ends and each name appears
        // at most once.
        if (seen.contains(name)) {
            return;
        }
        seen.insert(name);
        if (isLoaded(name)) {
            return;
        }
        const QString path = locate(name, runPath, referrerFolder, folders);
        if (path.isEmpty()) {
            return;
        }
        const std::optional<DynamicInfo> info = dynamicInfoOf(path);
        if (!info) {
            return;
        }
        const QString folder = QFileInfo(path).absolutePath();
        for (const QByteArray& needed : info->needed) {
            // Each dependency is searched with the run path of the library that names it, not that
            // of the top library.
            visit(needed, info->runPath, folder);
        }
        // Appending after the dependencies gives post-order: when A needs B and B needs C, the
        // order is C, B, A.
        order.append(name);
    }
};
}  // namespace

QList<QByteArray> StepwiseLibraryLoader::neededOf(const QString& path) {
    const std::optional<DynamicInfo> info = dynamicInfoOf(path);
    return info ? info->needed : QList<QByteArray>();
}

QList<QByteArray> StepwiseLibraryLoader::loadOrder(const QByteArray& soname) {
    OrderWalk walk;
    // The top library has no referrer, so it is found only as a path or through the process
    // folders.
    walk.visit(soname, {}, {});
    return walk.order;
}

void* StepwiseLibraryLoader::open(const QByteArray& soname, int flags,
                                  const std::function<void(const QByteArray&)>& afterStep) {
    for (const QByteArray& name : loadOrder(soname)) {
        // When it is found at all, the top library is last in the order; stopping at its name
        // leaves its own dlopen() to the step below, which runs even when the walk found nothing.
        if (name == soname) {
            break;
        }
        // Stays loaded as the library that needs it will keep it; a failure here (a library
        // that only resolves beside its siblings) is left to the final dlopen().
        (void)dlopen(name.constData(), flags);
        if (afterStep) {
            afterStep(name);
        }
    }
    void* handle = dlopen(soname.constData(), flags);
    // afterStep also runs when this dlopen() fails, so the caller sees the final name either way.
    if (afterStep) {
        afterStep(soname);
    }
    return handle;
}
