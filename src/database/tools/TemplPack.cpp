// Build tool: makes one template package (a ZIP) of the web site or of the
// chart's web page from the shared page sources and one package's captions.
//
//   kl_templpack <package.zip> <captions.tsv> <source folder>
//                [--picture <drawing.svg> <entry>]... [--folder <entry>]...
//
// Pages, scripts and style sheets get the header and footer of "_partials"
// (when the sources have them) where they say "<!--#include header
// {{title=Key}}-->" or "<!--#include footer-->", "{{root}}" as the way back to
// the package's root, and every "{{Key}}" as the package's caption. A drawing
// "name.jpg.svg" or "name.png.svg" becomes that picture, as does each
// --picture drawing at its entry. Every folder gets its own entry, and each
// --folder an empty one for the writers to fill.
#include "platform/zip/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cstdio>
#include <stdexcept>

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString(QStringLiteral("cannot read ") + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error(QString(QStringLiteral("cannot write ") + path).toStdString());
}

void render(const QString& svgFile, const QString& target)
{
    QSvgRenderer svg(svgFile);
    if (!svg.isValid())
        throw std::runtime_error(QString(QStringLiteral("not a drawing: ") + svgFile).toStdString());
    const bool jpeg = target.endsWith(QLatin1String(".jpg"));
    QImage img(svg.defaultSize(), jpeg ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    img.fill(jpeg ? Qt::white : Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p);
    p.end();
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!img.save(target, jpeg ? "JPG" : "PNG", jpeg ? 88 : -1))
        throw std::runtime_error(QString(QStringLiteral("cannot write ") + target).toStdString());
}

QString fill(QString text, const QHash<QString, QString>& captions, const QString& root, const QString& file)
{
    static const QRegularExpression token(QStringLiteral("\\{\\{([A-Za-z]+)\\}\\}"));
    text.replace(QStringLiteral("{{root}}"), root);
    QString out;
    qsizetype at = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString key = m.captured(1);
        if (!captions.contains(key))
            throw std::runtime_error(QString(QStringLiteral("no caption ") + key + QStringLiteral(" for ") + file).toStdString());
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += captions.value(key);
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<QPair<QString, QString>> pictures;
    QStringList folders;
    bool usage = args.size() < 4;
    for (qsizetype i = 4; !usage && i < args.size(); ++i) {
        if (args[i] == QLatin1String("--picture") && i + 2 < args.size()) {
            pictures.append({args[i + 1], args[i + 2]});
            i += 2;
        } else if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folders << args[++i];
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: kl_templpack <package.zip> <captions.tsv> <source folder> "
                             "[--picture <drawing.svg> <entry>]... [--folder <entry>]...\n");
        return 2;
    }
    try {
        const QString zip = args[1], source = QDir(args[3]).absolutePath();
        QHash<QString, QString> captions;
        for (const QString& line : readText(args[2]).split(QLatin1Char('\n'))) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            if (tab > 0)
                captions.insert(line.left(tab), line.mid(tab + 1).trimmed());
        }
        const bool partials = QFileInfo(source + QStringLiteral("/_partials")).isDir();
        const QString header = partials ? readText(source + QStringLiteral("/_partials/header.html")) : QString();
        const QString footer = partials ? readText(source + QStringLiteral("/_partials/footer.html")) : QString();
        const QString stage = zip + QStringLiteral(".stage");
        QDir(stage).removeRecursively();
        QDir().mkpath(stage);
        static const QRegularExpression include(QStringLiteral("<!--#include (header|footer)(?: \\{\\{title=([A-Za-z]+)\\}\\})?-->\\n?"));
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(source).relativeFilePath(path);
            if (rel.startsWith(QLatin1String("_partials/")))
                continue;
            const QString target = stage + QLatin1Char('/') + rel;
            if (rel.endsWith(QLatin1String(".jpg.svg")) || rel.endsWith(QLatin1String(".png.svg"))) {
                render(path, target.chopped(4));
            } else if (rel.endsWith(QLatin1String(".html")) || rel.endsWith(QLatin1String(".js"))
                       || rel.endsWith(QLatin1String(".css"))) {
                QString text = readText(path);
                QString out;
                qsizetype at = 0;
                for (auto m = include.globalMatch(text); m.hasNext();) {
                    const auto i = m.next();
                    if (!partials)
                        throw std::runtime_error(QString(QStringLiteral("no _partials for ") + rel).toStdString());
                    out += QStringView(text).mid(at, i.capturedStart() - at);
                    QString part = i.captured(1) == QLatin1String("header") ? header : footer;
                    part.replace(QStringLiteral("{{title}}"), QStringLiteral("{{%1}}").arg(i.captured(2)));
                    out += part;
                    at = i.capturedEnd();
                }
                out += QStringView(text).mid(at);
                const QString root = QStringLiteral("../").repeated(rel.count(QLatin1Char('/')));
                writeBytes(target, fill(out, captions, root, rel).toUtf8());
            } else {
                QDir().mkpath(QFileInfo(target).absolutePath());
                QFile::remove(target);
                if (!QFile::copy(path, target))
                    throw std::runtime_error(QString(QStringLiteral("cannot copy ") + rel).toStdString());
            }
        }
        for (const auto& [drawing, entry] : pictures)
            render(drawing, stage + QLatin1Char('/') + entry);
        for (const QString& folder : folders)
            QDir().mkpath(stage + QLatin1Char('/') + folder);
        kl::zip::createZip(zip, kl::zip::folderEntries(stage, QString()));
        QDir(stage).removeRecursively();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kl_templpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
