// pinnet-symbolic-icons OUTDIR SYMBOL...
// Writes OUTDIR/pinnet-<symbol-with-dashes>-symbolic.svg for each symbol: the filled,
// single-colour form that icon themes recolour.

#include "ui/menubar/icons.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: pinnet-symbolic-icons OUTDIR SYMBOL...\n");
        return 2;
    }
    const QDir out(args.first());
    // mkpath creates missing parent directories too.
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "pinnet-symbolic-icons: cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    for (const QString &symbol : args.mid(1)) {
        const QByteArray svg = pinnet::Icons::symbolicSvg(symbol);
        // The first symbol without an SVG ends the run with a failure; files already written for
        // earlier symbols stay in place.
        if (svg.isEmpty()) {
            std::fprintf(stderr, "pinnet-symbolic-icons: no usable icon \"%s\"\n",
                         qPrintable(symbol));
            return 1;
        }
        QSaveFile file(out.filePath(pinnet::Icons::themeIconName(symbol) + QStringLiteral(".svg")));
        // QSaveFile writes to a temporary file and puts it under the final name only in commit().
        // A failed open or short write skips the commit, so an existing icon is kept whole and no
        // half-written one appears.
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit()) {
            std::fprintf(stderr, "pinnet-symbolic-icons: cannot write %s\n",
                         qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
