#include "platform/image/SvgRaster.h"

#include "platform/image/HelperProcess.h"
#include "platform/image/RenderDeadline.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace kl::image {

namespace {

constexpr qsizetype kHeadBytes = 4;
// The longest reason the helper gives.
constexpr qint64 kMaxReason = 4000;
constexpr size_t kMaxIdleHelpers = 4;

// The helpers that wait for their next drawing. One that was ended, given
// up or that failed is not given back.
struct IdleHelpers {
    std::mutex lock;
    std::vector<std::unique_ptr<HelperProcess>> idle;

    // A waiting helper that still runs, or none.
    std::unique_ptr<HelperProcess> take()
    {
        const std::lock_guard<std::mutex> hold(lock);
        while (!idle.empty()) {
            std::unique_ptr<HelperProcess> helper = std::move(idle.back());
            idle.pop_back();
            if (helper->running())
                return helper;
        }
        return {};
    }
    void giveBack(std::unique_ptr<HelperProcess> helper)
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (idle.size() < kMaxIdleHelpers)
            idle.push_back(std::move(helper));
    }
};

IdleHelpers& idleHelpers()
{
    static IdleHelpers helpers;
    return helpers;
}

// The length of a whole answer to a picture of `pixelBytes`, once its head is
// read: the pixels, or the reason; -1 while the head is not whole, and for a
// head of neither kind (the answer is then never whole and the deadline ends it).
qint64 answerLength(const QByteArray& answer, qint64 pixelBytes)
{
    if (answer.size() < kHeadBytes)
        return -1;
    if (answer.startsWith("KLDR"))
        return kHeadBytes + pixelBytes;
    if (answer.startsWith("KLER") && answer.size() >= kHeadBytes + 4) {
        quint32 length = 0;
        std::memcpy(&length, answer.constData() + kHeadBytes, 4);
        return kHeadBytes + 4 + length;
    }
    return -1;
}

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

int idleDrawingHelpers()
{
    IdleHelpers& helpers = idleHelpers();
    const std::lock_guard<std::mutex> hold(helpers.lock);
    return static_cast<int>(helpers.idle.size());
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
    if (svg.size() > std::numeric_limits<quint32>::max())
        return fail(QStringLiteral("The drawing is too long to be drawn."));
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return fail(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(size.width()).arg(size.height()));
    // The drawing runs in a process of its own, ended at the deadline: a
    // drawing given up stops there and holds nothing the next one needs.
    const QDeadlineTimer deadline(renderLimit());
    const qint64 pixelBytes = qint64(size.width()) * size.height() * 4;
    std::unique_ptr<HelperProcess> helper = idleHelpers().take();
    if (!helper) {
        helper = std::make_unique<HelperProcess>();
        if (drawingHelper().isEmpty() || !helper->start(drawingHelper(), {}))
            return fail(QStringLiteral("The drawing program kl_drawing could not be started."));
    }
    QByteArray request("KLRQ", 4);
    for (const quint32 n : {quint32(size.width()), quint32(size.height()), quint32(svg.size())})
        request.append(reinterpret_cast<const char*>(&n), 4);
    request += svg;
    QByteArray answer;
    answer.reserve(kHeadBytes + pixelBytes);
    const HelperProcess::Cut cut =
        helper->exchange(request, answer, kHeadBytes + std::max(pixelBytes, kMaxReason + 4), deadline,
                         [pixelBytes](const QByteArray& a) {
                             const qint64 whole = answerLength(a, pixelBytes);
                             return whole >= 0 && a.size() >= whole;
                         });
    request.clear();
    if (cut == HelperProcess::Cut::Deadline)
        return fail(QStringLiteral("The drawing took longer than %1 seconds and was given up.")
                        .arg(static_cast<double>(renderLimit().count()) / 1000, 0, 'g', 3));
    if (cut != HelperProcess::Cut::Answered || answer.size() != answerLength(answer, pixelBytes))
        return fail(QStringLiteral("The drawing could not be drawn: the drawing program stopped."));
    idleHelpers().giveBack(std::move(helper));
    if (answer.startsWith("KLER"))
        return fail(QString::fromUtf8(answer.mid(kHeadBytes + 4)));
    copyPixels(answer, out);
    return out;
}

} // namespace kl::image
