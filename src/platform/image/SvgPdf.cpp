#include "platform/image/SvgPdf.h"

#include "platform/image/RenderDeadline.h"
#include "platform/image/SvgRaster.h"

#include <QIODevice>

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <map>

namespace kl::image {

namespace {

// A page is drawn in units this much finer than the file's points, then
// placed on its page: a picture is then written once as it is, where in
// points its edge would fall between two units and be drawn as a copy of
// its own (the PDF writer rounds a picture's reach to whole units).
constexpr double kFine = 16;

QString gFailure(GError* failure, const char* otherwise)
{
    const QString why = failure ? QString::fromUtf8(failure->message) : QString::fromLatin1(otherwise);
    if (failure)
        g_error_free(failure);
    return why;
}

} // namespace

struct SvgPdf::State {
    // The device, until the document ends or is dropped.
    static cairo_status_t writeOut(void* closure, const unsigned char* data, unsigned int length)
    {
        QIODevice* out = static_cast<State*>(closure)->out;
        return out && out->write(reinterpret_cast<const char*>(data), length) == static_cast<qint64>(length)
            ? CAIRO_STATUS_SUCCESS
            : CAIRO_STATUS_WRITE_ERROR;
    }

    QIODevice* out = nullptr;
    QSizeF points;
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr;
    // The fine page each page is first drawn on; it writes nothing.
    cairo_surface_t* fine = nullptr;
    cairo_t* page = nullptr;
    std::map<int, RsvgHandle*> drawings;
    int next = 0;
    // A drawing was given up while it drew on the page: the page and that
    // drawing are its own until it ends, and the document cannot be made.
    bool givenUp = false;

    bool startPage()
    {
        if (givenUp)
            return false;
        if (page)
            return true;
        page = cairo_create(fine);
        cairo_push_group(page);
        return cairo_status(page) == CAIRO_STATUS_SUCCESS;
    }
    // The page, its state saved, drawing black in points; null when no page
    // could be started. The caller restores the state when done.
    cairo_t* blackInPoints()
    {
        if (!startPage())
            return nullptr;
        cairo_save(page);
        cairo_scale(page, kFine, kFine);
        cairo_set_source_rgb(page, 0, 0, 0);
        return page;
    }
    ~State()
    {
        for (auto& [n, handle] : drawings)
            g_object_unref(handle);
        if (page)
            cairo_destroy(page);
        if (cr)
            cairo_destroy(cr);
        if (pdf) {
            // A document not finished writes nothing more into its device.
            out = nullptr;
            cairo_surface_destroy(pdf);
        }
        if (fine)
            cairo_surface_destroy(fine);
    }
};

SvgPdf::SvgPdf()
    : d_(std::make_unique<State>())
{
}

SvgPdf::~SvgPdf() = default;

bool SvgPdf::begin(QIODevice* out, QSizeF points, QString* error)
{
    d_ = std::make_unique<State>();
    d_->out = out;
    d_->points = points;
    d_->pdf = cairo_pdf_surface_create_for_stream(State::writeOut, d_.get(), points.width(), points.height());
    d_->fine = cairo_pdf_surface_create_for_stream(nullptr, nullptr, points.width() * kFine, points.height() * kFine);
    d_->cr = cairo_create(d_->pdf);
    if (cairo_status(d_->cr) != CAIRO_STATUS_SUCCESS || cairo_surface_status(d_->fine) != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = QString::fromUtf8(cairo_status_to_string(cairo_status(d_->cr)));
        return false;
    }
    return true;
}

int SvgPdf::load(const QByteArray& svg, QString* error)
{
    if (!checkDrawing(svg, error))
        return -1;
    GError* failure = nullptr;
    // Without a base address the renderer loads nothing but data addresses.
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.constData()), static_cast<gsize>(svg.size()), &failure);
    if (!handle) {
        if (error)
            *error = QStringLiteral("The drawing could not be read: %1").arg(gFailure(failure, ""));
        return -1;
    }
    rsvg_handle_set_dpi(handle, 96);
    const int n = d_->next++;
    d_->drawings[n] = handle;
    return n;
}

void SvgPdf::unload(int drawing)
{
    const auto it = d_->drawings.find(drawing);
    if (it == d_->drawings.end())
        return;
    g_object_unref(it->second);
    d_->drawings.erase(it);
}

bool SvgPdf::draw(int drawing, const QByteArray& id, const QRectF& box, QString* error)
{
    return drawLayers({Layer{drawing, id}}, box, error);
}

bool SvgPdf::drawLayers(const std::vector<Layer>& layers, const QRectF& box, QString* error)
{
    // The work holds its own references: a drawing given up keeps the page
    // and the drawings until it ends.
    std::vector<std::pair<RsvgHandle*, QByteArray>> work;
    work.reserve(layers.size());
    const auto drop = [&work] {
        for (auto& [handle, layer] : work)
            g_object_unref(handle);
    };
    for (const Layer& l : layers) {
        const auto it = d_->drawings.find(l.drawing);
        if (it == d_->drawings.end()) {
            drop();
            if (error)
                *error = QStringLiteral("The page could not be drawn.");
            return false;
        }
        work.emplace_back(RSVG_HANDLE(g_object_ref(it->second)), l.id.isEmpty() ? QByteArray() : QByteArray("#" + l.id));
    }
    if (!d_->startPage()) {
        drop();
        if (error)
            *error = QStringLiteral("The page could not be drawn.");
        return false;
    }
    if (work.empty())
        return true;
    const RsvgRectangle viewport{box.x() * kFine, box.y() * kFine, box.width() * kFine, box.height() * kFine};
    cairo_t* page = cairo_reference(d_->page);
    bool givenUp = false;
    const bool drawn = renderWithin(
        [work = std::move(work), page, viewport](QString* why) {
            bool whole = true;
            for (const auto& [handle, layer] : work) {
                if (!whole)
                    break;
                GError* failure = nullptr;
                const bool ok = layer.isEmpty() ? rsvg_handle_render_document(handle, page, &viewport, &failure)
                                                : rsvg_handle_render_layer(handle, page, layer.constData(), &viewport, &failure);
                whole = ok && cairo_status(page) == CAIRO_STATUS_SUCCESS;
                if (!whole)
                    *why = QStringLiteral("The drawing could not be drawn: %1").arg(gFailure(failure, "the drawing failed"));
                else if (failure)
                    g_error_free(failure);
            }
            cairo_destroy(page);
            for (const auto& [handle, layer] : work)
                g_object_unref(handle);
            return whole;
        },
        error, &givenUp);
    if (givenUp) {
        d_->givenUp = true;
        cairo_destroy(d_->page);
        d_->page = nullptr;
    }
    return drawn;
}

void SvgPdf::frame()
{
    cairo_t* cr = d_->blackInPoints();
    if (!cr)
        return;
    cairo_set_line_width(cr, 0.75);
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_rectangle(cr, 0.5, 0.5, d_->points.width() - 1, d_->points.height() - 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void SvgPdf::number(int n)
{
    cairo_t* cr = d_->blackInPoints();
    if (!cr)
        return;
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    // 3 mm from the corner, as the print has it.
    cairo_move_to(cr, 8.5, 8.5 + 14);
    cairo_show_text(cr, QByteArray::number(n).constData());
    cairo_restore(cr);
}

bool SvgPdf::endPage(QString* error)
{
    if (!d_->startPage()) {
        if (error)
            *error = QStringLiteral("The page could not be drawn.");
        return false;
    }
    cairo_pattern_t* drawn = cairo_pop_group(d_->page);
    cairo_destroy(d_->page);
    d_->page = nullptr;
    cairo_matrix_t fine;
    cairo_matrix_init_scale(&fine, kFine, kFine);
    cairo_pattern_set_matrix(drawn, &fine);
    cairo_set_source(d_->cr, drawn);
    cairo_paint(d_->cr);
    cairo_pattern_destroy(drawn);
    cairo_show_page(d_->cr);
    const cairo_status_t status = cairo_status(d_->cr);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = QString::fromUtf8(cairo_status_to_string(status));
        return false;
    }
    return true;
}

bool SvgPdf::finish(QString* error)
{
    if (d_->givenUp) {
        if (error)
            *error = QStringLiteral("A drawing took too long and was given up.");
        return false;
    }
    for (auto& [n, handle] : d_->drawings)
        g_object_unref(handle);
    d_->drawings.clear();
    cairo_destroy(d_->cr);
    d_->cr = nullptr;
    cairo_surface_finish(d_->pdf);
    const cairo_status_t status = cairo_surface_status(d_->pdf);
    cairo_surface_destroy(d_->pdf);
    d_->pdf = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = status == CAIRO_STATUS_WRITE_ERROR && d_->out ? d_->out->errorString()
                                                                   : QString::fromUtf8(cairo_status_to_string(status));
        return false;
    }
    return true;
}

} // namespace kl::image
