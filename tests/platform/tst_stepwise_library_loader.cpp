// The FFmpeg libraries the in-process media reader needs are opened one library at a time, so no
// single dlopen() holds the loader's lock (and with it every thread start in the process) for
// the whole tree.
#include <dlfcn.h>
#include <link.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/version_major.h>
#include <libavformat/version_major.h>
#include <libavutil/version.h>
}

#include "platform/core/stepwise_library_loader.h"

namespace {
// Callback for dl_iterate_phdr: it adds one for each loaded object and returns 0 so the walk goes
// on to the end.
int countObject(dl_phdr_info*, size_t, void* data) {
    ++*static_cast<int*>(data);
    return 0;
}

// Counts every object mapped in the process, including the program itself. Callers only use
// differences between two counts.
int loadedObjectCount() {
    int count = 0;
    dl_iterate_phdr(countObject, &count);
    return count;
}

// RTLD_NOLOAD maps nothing new, so a handle means the library was already loaded. dlclose then
// drops the reference this call just took.
bool isLoaded(const QByteArray& name) {
    void* handle = dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// The link map's l_name is the path the loader actually resolved for the soname. The result is
// empty when the library is not loaded or has no name.
QString pathOfLoaded(const QByteArray& name) {
    void* handle = dlopen(name.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return {};
    }
    link_map* map = nullptr;
    QString path;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        path = QString::fromLocal8Bit(map->l_name);
    }
    dlclose(handle);
    return path;
}

// The soname is built from the header's major version. For example, a major of 61 gives
// "libavformat.so.61".
const QByteArray kFormatLibrary = "libavformat.so." + QByteArray::number(LIBAVFORMAT_VERSION_MAJOR);
}  // namespace

class StepwiseLibraryLoaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs first, in a process that has not loaded the FFmpeg libraries yet.
    void opensTheTreeOneLibraryAtATime() {
        // Slots run in the order declared, so this one runs while FFmpeg is still unloaded, and
        // aLoadedLibraryNeedsNoSteps later relies on the libraries this test leaves loaded.
        QVERIFY2(!isLoaded(kFormatLibrary), "the test process must not link the FFmpeg libraries");
        const QList<QByteArray> order = StepwiseLibraryLoader::loadOrder(kFormatLibrary);
        QVERIFY2(order.size() > 3, qPrintable(QStringLiteral("%1 steps").arg(order.size())));
        QCOMPARE(order.last(), kFormatLibrary);
        for (const QByteArray& name : order) {
            QVERIFY2(!isLoaded(name), name.constData());
        }
        const QByteArray codecs = "libavcodec.so." + QByteArray::number(LIBAVCODEC_VERSION_MAJOR);
        const QByteArray utilities = "libavutil.so." + QByteArray::number(LIBAVUTIL_VERSION_MAJOR);
        QVERIFY(order.contains(codecs) && order.contains(utilities));
        QVERIFY(order.indexOf(utilities) < order.indexOf(codecs));

        // The callback runs once per name, after that step is opened. Each call measures how many
        // objects that step's dlopen mapped and resets `before`. For example, 40 objects before
        // and 42 after gives a step of 2.
        int before = loadedObjectCount();
        int largestStep = 0;
        int lastStep = 0;
        QList<QByteArray> steps;
        void* library =
            StepwiseLibraryLoader::open(kFormatLibrary, RTLD_NOW | RTLD_LOCAL, [&](const QByteArray& name) {
                const int now = loadedObjectCount();
                largestStep = std::max(largestStep, now - before);
                lastStep = now - before;
                before = now;
                steps.append(name);
            });
        QVERIFY2(library, dlerror());
        QVERIFY(dlsym(library, "avformat_open_input"));
        QCOMPARE(steps, order);
        // The final dlopen() finds every dependency in place and maps only the library itself;
        // no step maps more than the few libraries that cannot be opened on their own.
        QCOMPARE(lastStep, 1);
        // A step may map up to 3 objects: the library plus dependencies that cannot be opened on
        // their own.
        QVERIFY2(largestStep <= 3, qPrintable(QStringLiteral("a step mapped %1 objects").arg(largestStep)));

        // Dependencies before their dependents.
        for (qsizetype i = 0; i < order.size(); ++i) {
            const QString path = pathOfLoaded(order[i]);
            QVERIFY2(!path.isEmpty(), order[i].constData());
            // indexOf returns -1 for a dependency outside the order, such as one already loaded,
            // and -1 < i still passes.
            for (const QByteArray& needed : StepwiseLibraryLoader::neededOf(path)) {
                const qsizetype at = order.indexOf(needed);
                QVERIFY2(at < i,
                         qPrintable(QStringLiteral("%1 needs %2, which comes after it")
                                        .arg(QString::fromLatin1(order[i]), QString::fromLatin1(needed))));
            }
        }
    }

    // Once loaded, nothing is left to open step by step.
    void aLoadedLibraryNeedsNoSteps() {
        QVERIFY(isLoaded(kFormatLibrary));
        QVERIFY(StepwiseLibraryLoader::loadOrder(kFormatLibrary).isEmpty());
        // libc is already loaded in every process, so it has no steps either.
        QVERIFY(StepwiseLibraryLoader::loadOrder("libc.so.6").isEmpty());
    }

    void unknownOrForeignFilesGiveNothing_data() {
        QTest::addColumn<std::optional<QByteArray>>("content");
        // A shared-object header of this machine's class whose program headers lie past the end.
        ElfW(Ehdr) header{};
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = ELFCLASS64;
        header.e_ident[EI_DATA] = ELFDATA2LSB;
        header.e_type = ET_DYN;
        header.e_phentsize = sizeof(ElfW(Phdr));
        header.e_phnum = 4;
        // The program header table is placed at 1048576 bytes. The file holds only the header, so
        // reading the table must fail rather than read past the end.
        header.e_phoff = 1 << 20;
        const QByteArray headerOnly(reinterpret_cast<const char*>(&header), sizeof header);
        QTest::newRow("missing file") << std::optional<QByteArray>();
        QTest::newRow("empty file") << std::optional<QByteArray>(QByteArray());
        QTest::newRow("text") << std::optional<QByteArray>("not a library\n");
        // Ten bytes keep the ELF magic but cut e_ident short, so the magic alone must not be taken
        // as a valid header.
        QTest::newRow("cut-off ELF header") << std::optional<QByteArray>(headerOnly.left(10));
        QTest::newRow("program headers past the end") << std::optional<QByteArray>(headerOnly);
    }
    void unknownOrForeignFilesGiveNothing() {
        QFETCH(std::optional<QByteArray>, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("libsample.so.1"));
        // The "missing file" row has no content, so no file is created at the path.
        if (content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(*content);
        }
        // Each malformed or absent file must yield an empty list from both functions rather than
        // an error.
        QVERIFY(StepwiseLibraryLoader::neededOf(path).isEmpty());
        QVERIFY(StepwiseLibraryLoader::loadOrder(path.toLocal8Bit()).isEmpty());
    }

    void aLibraryThatIsNotFoundIsLeftToDlopen() {
        // A name the search cannot resolve gives no steps, and open() still returns null, as a
        // plain dlopen() would.
        QVERIFY(StepwiseLibraryLoader::loadOrder("libklipvane-missing.so.7").isEmpty());
        QVERIFY(!StepwiseLibraryLoader::open("libklipvane-missing.so.7", RTLD_NOW | RTLD_LOCAL));
    }
};

QTEST_GUILESS_MAIN(StepwiseLibraryLoaderTest)
#include "tst_stepwise_library_loader.moc"
