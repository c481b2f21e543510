/*
 * Makes the small pictures a site build needs and mends the links in chart markup. fileIconsFor
 * gathers shell icons on the GUI thread as plain QImage values, which writeIconThumb can then draw
 * on another thread without asking the shell. Standard pictures are rendered from SVG resources
 * into PNG bytes held in memory, so nothing is written to disk for them here. forwardSlashLinks
 * works on text alone.
 */
#include "site/core/SiteFiles.h"

#include "database/documents/DocumentThumbnail.h"
#include "database/documents/PreviewImages.h"
#include "platform/core/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/image/ImageFile.h"
#include "common/utils/ShellIconUtils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QThread>

// Qt resources of a static library are registered by name, outside any namespace.
static void initSitePictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace kl::site {

static bool onGuiThread()
{
    // Without an application object there is no GUI thread to compare with, so the answer is
    // false.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void writeIconThumb(const QString& target, const QString& ext, const QImage& icon)
{
    if (icon.isNull() && onGuiThread()) {
        IconToJpeg(target, ext);
        return;
    }
    QImage square = squareThumbnail({});
    if (!icon.isNull()) {
        QPainter p(&square);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // 146 is (340 - 48) / 2, which centres the icon; an image of another size is scaled into
        // the 48 x 48 square.
        p.drawImage(QRect(146, 146, 48, 48), icon);
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an earlier thumbnail as it was.
    QSaveFile f(target);
    const QByteArray bytes = image::encodeJpeg(square, 100);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(QStringLiteral("Cannot write the file %1.").arg(target));
}

QHash<QString, QImage> fileIconsFor(db::Connection& project)
{
    QHash<QString, QImage> out;
    auto st = project.prepare(QStringLiteral("SELECT DISTINCT UPPER(FILE_EXT) FROM DOC WHERE FILE_EXT IS NOT NULL"));
    while (st->step()) {
        const QString ext = copyExtension(st->text(0));
        // Different stored extensions can give the same result from copyExtension, so the map is
        // checked before the shell is asked again.
        if (isPreviewPictureExt(ext) || out.contains(ext.toUpper()))
            continue;
        const QIcon icon = GetExtraLargeShellIcon(QStringLiteral("*.") + ext);
        // A missing icon is stored as a null image, which writeIconThumb accepts. toImage()
        // matters because a QPixmap belongs to the GUI thread.
        out.insert(ext.toUpper(), icon.isNull() ? QImage() : icon.pixmap(QSize(48, 48)).toImage());
    }
    return out;
}

QHash<QString, QByteArray> standardSitePictures()
{
    static const struct {
        const char* path;
        const char* svg;
    } kPictures[] = {
        {"person/images/men.png", "men"},          {"person/images/miss.png", "miss"},
        {"person/images/grandMiss.png", "grandmiss"}, {"person/images/grandMen.png", "grandmen"},
        {"person/images/boy.png", "boy"},          {"person/images/girl.png", "girl"},
        {"ref/images/reward.png", "reward"},       {"ref/images/cemetery.png", "cemetery"},
        {"ref/images/church.png", "church"},       {"ref/images/battle.png", "battle"},
        {"event/images/event.png", "pers_even"},
    };
    initSitePictures();
    QHash<QString, QByteArray> out;
    for (const auto& p : kPictures) {
        QSvgRenderer svg(QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(p.svg)));
        QSize size = svg.defaultSize();
        if (size.isEmpty())
            size = QSize(250, 333);
        // The drawing is fitted into 250 x 333 without distortion: 200 x 200 becomes 250 x 250,
        // and 100 x 200 becomes 166 x 333.
        size.scale(250, 333, Qt::KeepAspectRatio);
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show wherever the drawing paints
        // nothing.
        img.fill(Qt::transparent);
        QPainter painter(&img);
        svg.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        out.insert(QLatin1String(p.path), png);
    }
    return out;
}

QString forwardSlashLinks(const QString& markup)
{
    if (!markup.contains(QLatin1Char('\\')))
        return markup;
    // An attribute's quoted value, or the inside of a CSS url().
    static const QRegularExpression link(
        QStringLiteral("(?:\\b(?:xlink:href|href|src)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'))"
                       "|(?:\\burl\\(\\s*([^)]*)\\))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(markup.size());
    qsizetype done = 0;
    for (auto it = link.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // One of the three groups takes part in each match, for double quotes, single quotes or
        // url(); the others start at -1. For href="a\b.html" the text up to the opening quote is
        // copied as it is, a/b.html follows, and done moves to the closing quote.
        for (int g = 1; g <= 3; ++g) {
            if (m.capturedStart(g) < 0)
                continue;
            out += QStringView(markup).mid(done, m.capturedStart(g) - done);
            out += m.captured(g).replace(QLatin1Char('\\'), QLatin1Char('/'));
            done = m.capturedEnd(g);
        }
    }
    out += QStringView(markup).mid(done);
    return out;
}

} // namespace kl::site
