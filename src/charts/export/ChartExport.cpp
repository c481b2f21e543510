#include "charts/export/ChartExport.h"

#include "charts/export/PictureFile.h"

#include "charts/engine/CardSupport.h"
#include "charts/engine/ChartTypes.h"
#include "platform/text/Numbers.h"
#include "platform/text/ScriptCall.h"
#include "platform/text/Utf8TextDevice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <cmath>

namespace kl::charts {

namespace {

int rnd(double v) { return static_cast<int>(text::roundHalfEven(v)); }

} // namespace

QString svgExportScript()
{
    // The drawing as it stands, serialised in place: a copy of a chart of
    // thousands of cards costs the browser seconds, the rewrite below none.
    return QStringLiteral("(function () { var svg = document.getElementById('svg2'); if (!svg) return null;"
                          " return window.markupLeavingFoldsOut ? markupLeavingFoldsOut(svg, true)"
                          " : new XMLSerializer().serializeToString(svg); })()");
}

QString standaloneSvg(QString svgText, const QString& svgFileName, QString* error)
{
    return drawingSvg(std::move(svgText), QFileInfo(svgFileName).fileName() + QStringLiteral("_images/"), error);
}

QString drawingSvg(QString svgText, const QString& prefix, QString* error)
{
    static const QString kXLink = QStringLiteral("http://www.w3.org/1999/xlink");
    static const QRegularExpression picture(QStringLiteral("^images[\\\\/](.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto isHref = [](const QXmlStreamAttribute& a) {
        return a.name() == QLatin1String("href")
            && (a.namespaceUri().isEmpty() || a.namespaceUri() == kXLink);
    };
    // The file stands without the page script: folded cards are unfolded.
    // A large chart's text is held in as few copies at once as can be: the
    // folded text goes once unfolded (unless the caller keeps it), and the
    // reader is fed the unfolded one a stretch at a time, where given the
    // whole text it would hold a UTF-8 copy and a decoded copy besides.
    text::Utf8TextDevice unfolded(unfoldCards(svgText));
    const qsizetype size = unfolded.bytesAvailable();
    svgText = QString();
    QXmlStreamReader in(&unfolded);
    QString out;
    out.reserve(size);
    QXmlStreamWriter w(&out);
    // Per open element: whether it was written (a person link is dropped, its content kept).
    std::vector<bool> written;
    bool root = true;
    while (!in.atEnd()) {
        switch (in.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = in.attributes();
            if (in.name() == QLatin1String("a")) {
                const auto href = std::find_if(attributes.begin(), attributes.end(), isHref);
                if (href != attributes.end() && href->value().startsWith(QLatin1String("PERS_"))) {
                    written.push_back(false);
                    break;
                }
            }
            for (const QXmlStreamNamespaceDeclaration& ns : in.namespaceDeclarations()) {
                if (ns.prefix().isEmpty())
                    w.writeDefaultNamespace(ns.namespaceUri().toString());
                else
                    w.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
            }
            w.writeStartElement(in.namespaceUri().toString(), in.name().toString());
            for (const QXmlStreamAttribute& a : attributes) {
                if (root && a.namespaceUri().isEmpty() && a.name() == QLatin1String("onload"))
                    continue;
                const QRegularExpressionMatch m = isHref(a) ? picture.match(a.value()) : QRegularExpressionMatch();
                if (m.hasMatch())
                    w.writeAttribute(a.namespaceUri().toString(), a.name().toString(), prefix + m.captured(1));
                else
                    w.writeAttribute(a);
            }
            root = false;
            written.push_back(true);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!written.empty() && written.back())
                w.writeEndElement();
            if (!written.empty())
                written.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (in.isCDATA())
                w.writeCDATA(in.text().toString());
            else
                w.writeCharacters(in.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(in.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            w.writeProcessingInstruction(in.processingInstructionTarget().toString(),
                                         in.processingInstructionData().toString());
            break;
        default:
            break;
        }
    }
    if (in.hasError()) {
        if (error)
            *error = in.errorString();
        return QString();
    }
    return out;
}

bool writeSvgExport(const QString& fileName, const QString& svgText, const QString& imagesDir, QString* error)
{
    const QString folder = fileName + QStringLiteral("_images");
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QDir::toNativeSeparators(folder);
        return false;
    }
    const QFileInfoList files = QDir(imagesDir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    const QDir into(folder);
    for (const QFileInfo& f : files) {
        if (f.isSymLink())
            continue;
        const QString target = into.filePath(f.fileName());
        // A file (or link) of that name goes first: the copy makes a new file
        // and writes through no link. One call copies in the kernel, where
        // QFile::copy writes a temporary file block by block and renames it,
        // which for a chart's hundreds of photos took most of the export.
        QFile::remove(target);
        std::error_code failed;
        if (!std::filesystem::copy_file(f.filesystemAbsoluteFilePath(), std::filesystem::path(target.toStdU16String()),
                                        std::filesystem::copy_options::none, failed)) {
            if (error)
                *error = QDir::toNativeSeparators(target);
            return false;
        }
    }
    QString body = svgText;
    body.remove(QLatin1Char('\r'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body.toUtf8()
        + "\r\n";
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = QDir::toNativeSeparators(fileName);
        return false;
    }
    return true;
}

QRect exportCrop(const TTabData& t, double f, int kind, int titleHeight)
{
    const int cw = rnd(t.CanvasWidth * f), ch = rnd(t.CanvasHeight * f);
    const int sx = rnd(t.CenterShiftX * f), sy = rnd(t.CenterShiftY * f);
    int l = 0, r = 0, b = 0;
    if (t.CenterShiftX > 0) {
        l = rnd(t.ShiftLeft * f);
        r = rnd(t.ShiftRight * f);
        b = rnd(t.ShiftBottom * f);
    }
    const int extra = kind == 5 ? titleHeight : 0;
    return QRect(sx + l, 0, std::max(1, cw - 2 * sx - l + r), std::max(1, ch - sy + b + extra));
}

QRect printCrop(const TTabData& t, double f)
{
    const int m = rnd(20 * f);
    const int cw = rnd(t.CanvasWidth * f), ch = rnd(t.CanvasHeight * f);
    if (t.SessionID <= 0) {
        const int l = rnd(t.CenterShiftX * f);
        return QRect(l, 0, std::max(1, cw - 2 * l - m), std::max(1, ch - m));
    }
    return QRect(0, 0, std::max(1, cw - m), std::max(1, ch - m));
}

double fittingFactor(double factor, int w, int h, int kind)
{
    if (w <= 0 || h <= 0 || factor <= 0)
        return factor;
    const auto size = [w, h](double f) {
        return QSize(std::max(1, static_cast<int>(std::min(2e9, std::round(w * f)))),
                     std::max(1, static_cast<int>(std::min(2e9, std::round(h * f)))));
    };
    if (PictureFile::fits(kind, size(factor)))
        return factor;
    double f = std::min(factor, double(PictureFile::maxSide(kind)) / std::max(w, h));
    // A BMP's file is at most 4 GiB: three bytes a pixel.
    if (kind == 5)
        f = std::min(f, std::sqrt(4.0e9 / 3 / (double(w) * h)));
    // Rounded down to four decimals, and down again until the rounded picture fits.
    f = std::floor(f * 10000) / 10000;
    while (f > 0.0001 && !PictureFile::fits(kind, size(f)))
        f -= 0.0001;
    return std::max(f, 0.0001);
}

double wantedFactor(double factor, QSize drawn, int kind)
{
    return kind != 5 && drawn.width() > 10000 ? 1 : factor;
}

double exportFactor(double factor, QSize drawn, int kind)
{
    return fittingFactor(wantedFactor(factor, drawn, kind), drawn.width(), drawn.height(), kind);
}

} // namespace kl::charts
