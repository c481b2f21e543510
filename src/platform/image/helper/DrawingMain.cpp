// The drawing helper: reads SVG drawings on its standard input, one after
// another, and writes each one's picture on its standard output. The program
// keeps a few running, so that a drawing that takes too long is ended with
// its process at the deadline and holds nothing of the program's after it:
// no thread, no core and no memory.
//
// A request: "KLRQ", the picture's width and height and the drawing's length
// in bytes (32 bits each, in the machine's own order), then the drawing; its
// view box is stretched over the whole picture, on white. The answer: "KLDR"
// and width x height pixels of 32 bits, row by row, in the machine's own
// order (0xXXRRGGBB); or "KLER", the reason's length (32 bits) and the
// reason in UTF-8. The helper ends at the end of its input, or at a request
// it cannot read.
#include "PipeOut.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The longest side of a picture the program asks for.
constexpr uint32_t kMaxSide = 1U << 16;
constexpr size_t kMaxReason = 4000;

using kl::helper::writeAll;

bool refuse(std::string why, GError* failure = nullptr)
{
    if (failure) {
        why += failure->message ? failure->message : "";
        g_error_free(failure);
    }
    if (why.size() > kMaxReason)
        why.resize(kMaxReason);
    const uint32_t length = uint32_t(why.size());
    return writeAll("KLER", 4) && writeAll(reinterpret_cast<const char*>(&length), 4) && writeAll(why.data(), why.size());
}

// Exactly `size` bytes of input; false at its end or a fault.
bool readExactly(char* into, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(STDIN_FILENO, into, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= size_t(n);
    }
    return true;
}

// Draws one request's drawing and answers; false when the answer could not
// be written.
bool draw(const std::string& svg, int width, int height)
{
    GError* failure = nullptr;
    // Without a base address the renderer loads nothing but data addresses.
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), static_cast<gsize>(svg.size()), &failure);
    if (!handle)
        return refuse("The drawing could not be read: ", failure);
    // Points and other absolute units as browsers and CSS count them: 96 pixels an inch.
    rsvg_handle_set_dpi(handle, 96);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    bool answered = false;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        answered = refuse("Not enough memory for the picture.");
    } else {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        const RsvgRectangle viewport{0, 0, double(width), double(height)};
        if (!rsvg_handle_render_document(handle, cr, &viewport, &failure) || cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            answered = failure ? refuse("The drawing could not be drawn: ", failure)
                               : refuse("The drawing could not be drawn: the drawing failed");
        } else {
            cairo_surface_flush(surface);
            const unsigned char* rows = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            answered = writeAll("KLDR", 4);
            for (int y = 0; y < height && answered; ++y)
                answered = writeAll(reinterpret_cast<const char*>(rows) + size_t(y) * size_t(stride), size_t(width) * 4);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return answered;
}

} // namespace

int main()
{
    // Nothing but the conversation: no descriptor the program held open
    // reaches the renderer; ended with the program; no core file.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (;;) {
        char head[16];
        if (!readExactly(head, sizeof head))
            return 0;
        uint32_t width = 0, height = 0, length = 0;
        std::memcpy(&width, head + 4, 4);
        std::memcpy(&height, head + 8, 4);
        std::memcpy(&length, head + 12, 4);
        if (std::memcmp(head, "KLRQ", 4) != 0 || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
            return 1;
        std::string svg(length, '\0');
        if (!readExactly(svg.data(), svg.size()) || !draw(svg, int(width), int(height)))
            return 1;
    }
}
