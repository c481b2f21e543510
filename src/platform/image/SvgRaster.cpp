#include "platform/image/SvgRaster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace kl::image {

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
    out.fill(Qt::white);
    GError* failure = nullptr;
    // Without a base address the renderer loads nothing but data addresses.
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.constData()),
                                                   static_cast<gsize>(svg.size()), &failure);
    if (!handle) {
        const QString why = failure ? QString::fromUtf8(failure->message) : QString();
        if (failure)
            g_error_free(failure);
        return fail(QStringLiteral("The drawing could not be read: %1").arg(why));
    }
    // Points and other absolute units as browsers and CSS count them: 96 pixels an inch.
    rsvg_handle_set_dpi(handle, 96);
    // The picture's own rows: Qt's 32-bit RGB is cairo's RGB24, row for row.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(out.bits(), CAIRO_FORMAT_RGB24, size.width(),
                                                                   size.height(), static_cast<int>(out.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
    const bool whole = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    if (!drawn || !whole) {
        const QString why = failure ? QString::fromUtf8(failure->message) : QStringLiteral("the drawing failed");
        if (failure)
            g_error_free(failure);
        return fail(QStringLiteral("The drawing could not be drawn: %1").arg(why));
    }
    return out;
}

} // namespace kl::image
