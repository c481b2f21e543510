#include "platform/image/SvgRaster.h"

#include "platform/image/HelperProcess.h"
#include "platform/image/RenderDeadline.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>

#include <sys/wait.h>

namespace kl::image {

namespace {

constexpr qsizetype kHeadBytes = 4;
// The longest reason the helper gives.
constexpr qint64 kMaxReason = 4000;

// The helper's pixels, in the machine's own order as QImage holds them; the
// byte cairo leaves unused made opaque.
void copyPixels(const QByteArray& answer, QImage& out)
{
    const char* at = answer.constData() + kHeadBytes;
    const qsizetype row = qsizetype(out.width()) * 4;
    for (int y = 0; y < out.height(); ++y, at += row) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        std::memcpy(line, at, size_t(row));
        for (int x = 0; x < out.width(); ++x)
            line[x] |= 0xFF000000u;
    }
}

} // namespace

QString drawingHelper()
{
    static const QString found = helperProgram(QStringLiteral("kl_drawing"));
    return found;
}

QImage drawSvg(const QByteArray& svg, QSize size, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QImage();
    };
    QString refused;
    if (!checkDrawing(svg, &refused))
        return fail(refused);
    if (size.isEmpty())
        return fail(QStringLiteral("The picture has no size."));
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return fail(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(size.width()).arg(size.height()));
    // The drawing runs in a process of its own, ended at the deadline: a
    // drawing given up stops there and holds nothing the next one needs.
    const QDeadlineTimer deadline(renderLimit());
    const qint64 pixelBytes = qint64(size.width()) * size.height() * 4;
    HelperProcess helper;
    if (drawingHelper().isEmpty()
        || !helper.start(drawingHelper(), {QString::number(size.width()), QString::number(size.height())}))
        return fail(QStringLiteral("The drawing program kl_drawing could not be started."));
    QByteArray answer;
    answer.reserve(kHeadBytes + pixelBytes);
    const HelperProcess::Cut cut = helper.exchange(svg, answer, kHeadBytes + std::max(pixelBytes, kMaxReason), deadline);
    int status = 0;
    const bool byItself = helper.finish(cut == HelperProcess::Cut::Ended ? deadline : QDeadlineTimer(0), &status);
    if (cut == HelperProcess::Cut::Deadline || (!byItself && cut == HelperProcess::Cut::Ended))
        return fail(QStringLiteral("The drawing took longer than %1 seconds and was given up.")
                        .arg(static_cast<double>(renderLimit().count()) / 1000, 0, 'g', 3));
    const bool exited = byItself && WIFEXITED(status);
    if (exited && WEXITSTATUS(status) == 1 && answer.startsWith("KLER"))
        return fail(QString::fromUtf8(answer.mid(kHeadBytes)));
    if (!exited || WEXITSTATUS(status) != 0 || !answer.startsWith("KLDR") || answer.size() != kHeadBytes + pixelBytes)
        return fail(QStringLiteral("The drawing could not be drawn: the drawing program stopped."));
    copyPixels(answer, out);
    return out;
}

} // namespace kl::image
