// Draws the program's pictures and writes them as PNG files into a
// resources folder (icons/ and images/ inside it, and the launcher's icon in
// hicolor/). With --preview, also
// writes enlarged copies, laid on the background each picture is shown on,
// to look at them closely.

#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

struct Picture {
    QString path;
    QImage image;
    QColor shownOn;
};

// The launcher's icon in the sizes of the desktop's icon theme.
QList<Picture> launcherIcons(const QColor &shownOn) {
    QList<Picture> icons;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icons.append({QStringLiteral("hicolor/%1x%1/apps/com.tarvelo.Tarvelo.png").arg(size),
                      drawAppIcon(size), shownOn});
    }
    return icons;
}

QList<Picture> allPictures() {
    const QColor windowGrey(224, 224, 224);
    return QList<Picture>{
               {QStringLiteral("icons/app.png"), drawAppIcon(32), windowGrey},
               {QStringLiteral("icons/app16.png"), drawAppIcon(16), windowGrey},
               {QStringLiteral("icons/switch_on.png"), drawSwitchIcon(SwitchState::On), windowGrey},
               {QStringLiteral("icons/switch_off.png"), drawSwitchIcon(SwitchState::Off),
                windowGrey},
               {QStringLiteral("images/bitmap101.png"), drawAboutEmblem(), Qt::white},
               {QStringLiteral("images/bitmap102.png"), drawBanner(), windowGrey},
           } +
           launcherIcons(windowGrey);
}

bool writeImage(const QImage &image, const QString &path) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return image.save(path, "PNG");
}

// Pixels enlarged as blocks, so that each one can be judged.
QImage enlarged(const Picture &picture, int factor) {
    const QImage &image = picture.image;
    QImage preview(image.size() * factor, QImage::Format_RGB32);
    preview.fill(picture.shownOn);
    QPainter painter(&preview);
    painter.drawImage(preview.rect(), image.scaled(image.size() * factor, Qt::IgnoreAspectRatio,
                                                   Qt::FastTransformation));
    return preview;
}

int usage() {
    std::fputs("usage: tarvelo-draw-pictures <resources folder> [--preview <folder>]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    // Nothing is shown on screen; the pictures are painted into images.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    QString previewDir;
    if (const qsizetype at = args.indexOf(QStringLiteral("--preview")); at >= 0) {
        if (at + 1 >= args.size())
            return usage();
        previewDir = args.takeAt(at + 1);
        args.removeAt(at);
    }
    if (args.size() != 1)
        return usage();

    const QDir out(args.first());
    QTextStream report(stdout);
    bool ok = true;
    for (const Picture &picture : allPictures()) {
        const QString path = out.filePath(picture.path);
        const bool written = writeImage(picture.image, path);
        report << (written ? "wrote " : "FAILED ") << path << '\n';
        ok = ok && written;
        if (!previewDir.isEmpty())
            writeImage(enlarged(picture, 10), QDir(previewDir).filePath(picture.path));
    }
    return ok ? 0 : 1;
}
