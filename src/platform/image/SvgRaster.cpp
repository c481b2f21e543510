#include "platform/image/SvgRaster.h"

#include "platform/image/RenderDeadline.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

namespace kl::image {

namespace {

// Draws the drawing on `out`, stretched over it.
bool drawOn(const QByteArray& svg, QImage& out, QString* error)
{
    GError* failure = nullptr;
    // Without a base address the renderer loads nothing but data addresses.
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.constData()),
                                                   static_cast<gsize>(svg.size()), &failure);
    if (!handle) {
        *error = QStringLiteral("The drawing could not be read: %1").arg(failure ? QString::fromUtf8(failure->message) : QString());
        if (failure)
            g_error_free(failure);
        return false;
    }
    // Points and other absolute units as browsers and CSS count them: 96 pixels an inch.
    rsvg_handle_set_dpi(handle, 96);
    // The picture's own rows: Qt's 32-bit RGB is cairo's RGB24, row for row.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(out.bits(), CAIRO_FORMAT_RGB24, out.width(),
                                                                   out.height(), static_cast<int>(out.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(out.width()), static_cast<double>(out.height())};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
    const bool whole = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!drawn || !whole) {
        *error = QStringLiteral("The drawing could not be drawn: %1")
                     .arg(failure ? QString::fromUtf8(failure->message) : QStringLiteral("the drawing failed"));
        if (failure)
            g_error_free(failure);
        return false;
    }
    return true;
}

} // namespace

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
    auto out = std::make_shared<QImage>(size, QImage::Format_RGB32);
    if (out->isNull())
        return fail(QStringLiteral("Not enough memory for a picture of %1 x %2 pixels.").arg(size.width()).arg(size.height()));
    out->fill(Qt::white);
    // The picture is the work's own: a drawing given up goes on drawing on it.
    if (!renderWithin([svg, out](QString* why) { return drawOn(svg, *out, why); }, &refused))
        return fail(refused);
    return std::move(*out);
}

} // namespace kl::image
