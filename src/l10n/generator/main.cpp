// Checks the message files of the catalogue and writes the C++ sources of its tables.
//
//   klipvane_l10n_gen [--out-dir DIR] app_en.arb app_de.arb ...
//
// Without --out-dir the files are only checked. Every problem is printed; the exit code is 1 when
// there is any, so a broken message file stops the build.

#include "arb_catalogue.h"
#include "catalogue_writer.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);

    QString outDir;
    const qsizetype outIndex = arguments.indexOf(QStringLiteral("--out-dir"));
    if (outIndex >= 0) {
        if (outIndex + 1 >= arguments.size()) {
            std::fputs("--out-dir needs a directory\n", stderr);
            return 2;
        }
        outDir = arguments.at(outIndex + 1);
        arguments.remove(outIndex, 2);
    }
    if (arguments.isEmpty()) {
        std::fputs("usage: klipvane_l10n_gen [--out-dir DIR] app_en.arb [app_<code>.arb ...]\n", stderr);
        return 2;
    }

    QStringList errors;
    const auto catalogue = ArbCatalogue::read(arguments, errors);
    if (catalogue && !outDir.isEmpty())
        CatalogueWriter(*catalogue).write(outDir, errors);
    for (const QString& error : errors)
        std::fprintf(stderr, "error: %s\n", error.toLocal8Bit().constData());
    return errors.isEmpty() ? 0 : 1;
}
