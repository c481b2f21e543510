// The drawing helper: reads one SVG drawing on its standard input and writes
// its picture on its standard output. The program starts it for every
// picture it draws from a drawing, so that a drawing that takes too long is
// ended with its process at the deadline and holds nothing of the program's
// after it: no thread, no core and no memory.
//
// Arguments: the picture's width and height; the drawing's view box is
// stretched over the whole picture, on white.
// Output on success: "KLDR", then width x height pixels of 32 bits, row by
// row, in the machine's own order (0xXXRRGGBB); exit 0. Otherwise "KLER" and
// the reason in UTF-8; exit 1.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The longest side of a picture the program asks for.
constexpr long kMaxSide = 1L << 16;
constexpr size_t kMaxReason = 4000;

bool writeAll(const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int refuse(const std::string& why, GError* failure = nullptr)
{
    std::string text = "KLER" + why;
    if (failure) {
        text += failure->message ? failure->message : "";
        g_error_free(failure);
    }
    if (text.size() > kMaxReason)
        text.resize(kMaxReason);
    writeAll(text.data(), text.size());
    return 1;
}

std::string readInput()
{
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return data;
        data.append(buf, size_t(n));
    }
}

long side(const char* text)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end && *end == 0 && n >= 1 && n <= kMaxSide ? n : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing but the conversation: no descriptor the program held open
    // reaches the renderer; ended with the program; no core file.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (argc != 3 || side(argv[1]) == 0 || side(argv[2]) == 0)
        return refuse("the picture's size is not one the program asks for");
    const int width = int(side(argv[1])), height = int(side(argv[2]));
    const std::string svg = readInput();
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
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return refuse("Not enough memory for the picture.");
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &failure) || cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return failure ? refuse("The drawing could not be drawn: ", failure)
                       : refuse("The drawing could not be drawn: the drawing failed");
    cairo_surface_flush(surface);
    const unsigned char* rows = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!writeAll("KLDR", 4))
        return 1;
    for (int y = 0; y < height; ++y)
        if (!writeAll(reinterpret_cast<const char*>(rows) + size_t(y) * size_t(stride), size_t(width) * 4))
            return 1;
    return 0;
}
