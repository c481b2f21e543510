// The metafile helper: reads one WMF or EMF on its standard input and writes
// the picture's pixels on its standard output. The program starts it for
// every metafile it draws, so that a hostile file meets the converters, the
// SVG parser and the drawing in a process of capped memory and time that
// holds nothing of the user's, and can give back only pixels.
//
// Arguments: the box's width and height (0 0: the drawing's own size).
// Output on success: "KLMF", width and height (32 bits, little-endian), then
// width x height pixels of 32 bits (0xffRRGGBB, little-endian); exit 0.
#include "platform/image/Metafile.h"
#include "platform/image/MetafileRecords.h"
#include "platform/image/helper/MetafileSvg.h"
#include "platform/image/helper/PipeOut.h"
#include "platform/image/helper/SafeSvg.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace kl::image;

void limitTo(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit r{soft, hard};
    ::setrlimit(resource, &r);
}

// The address space the process holds now (libraries, the platform's
// fonts), from /proc; 0 when it cannot be read.
qint64 addressSpace()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    qint64 pages = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i)
        pages = pages * 10 + (buf[i] - '0');
    return pages * ::sysconf(_SC_PAGESIZE);
}

// The metafile from standard input; empty when it is larger than the program
// would hand over.
QByteArray readInput()
{
    QByteArray data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            return data;
        data.append(buf, n);
        if (data.size() > kMaxMetafileBytes)
            return {};
    }
}

using kl::helper::writeAll;

// The picture of the metafile that fits `box` (empty: the drawing's own
// size, within the largest edge), over white; null when refused, with
// `tooLarge` set when its SVG was longer than the cap.
QImage draw(const QByteArray& data, QSize box, bool& tooLarge)
{
    if (data.isEmpty() || !metafileRecordsWhole(data))
        return {};
    const QByteArray converted =
        metafileKind(data) == MetafileKind::Emf ? emfToSvg(data, &tooLarge) : wmfToSvg(data, &tooLarge);
    if (converted.isEmpty())
        return {};
    // Inline pictures up to a quarter of the memory cap, decoded.
    const QByteArray svg = safeSvg(converted, kMaxMetafileMemory / 4 / 4);
    if (svg.isEmpty())
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QSize own = renderer.defaultSize();
    if (own.isEmpty())
        own = renderer.viewBox().size();
    if (own.isEmpty())
        return {};
    const QSize edge(kMaxMetafileEdge, kMaxMetafileEdge);
    QSize size = own.scaled(box.isEmpty() ? own.boundedTo(edge) : box.boundedTo(edge), Qt::KeepAspectRatio);
    if (box.isEmpty() && own.width() <= kMaxMetafileEdge && own.height() <= kMaxMetafileEdge)
        size = own;
    size = size.expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Ended with the program; no core file of a hostile file's crash; a CPU
    // budget the program's wall-clock deadline stands behind.
    // Nothing but the conversation: no descriptor the program held open
    // reaches the converters.
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    limitTo(RLIMIT_CORE, 0, 0);
    limitTo(RLIMIT_CPU, kMetafileCpuSeconds, kMetafileCpuSeconds + 1);
    if (argc != 3)
        return 2;
    const QSize box(std::atoi(argv[1]), std::atoi(argv[2]));
    // Past the memory cap C++ allocations end the helper with a status of
    // their own, so that the program can tell it from damaged data.
    std::set_new_handler([] { ::_exit(kMetafileHelperOutOfMemory); });
    // Drawing text needs the platform's fonts: the offscreen platform gives
    // them without a display.
    int qtArgc = 3;
    char platformFlag[] = "-platform";
    char platformName[] = "offscreen";
    char* qtArgv[] = {argv[0], platformFlag, platformName, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    // The memory cap counts from what the process holds once started; inline
    // pictures are decoded within a share of it.
    const qint64 start = addressSpace();
    if (start > 0)
        limitTo(RLIMIT_AS, rlim_t(start + kMaxMetafileMemory), rlim_t(start + kMaxMetafileMemory));
    QImageReader::setAllocationLimit(int(kMaxMetafileMemory / (1024 * 1024) / 4));
    bool tooLarge = false;
    const QImage image = draw(readInput(), box, tooLarge);
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return tooLarge ? kMetafileHelperTooLarge : 1;
    char head[12] = {'K', 'L', 'M', 'F'};
    qToLittleEndian<quint32>(quint32(image.width()), head + 4);
    qToLittleEndian<quint32>(quint32(image.height()), head + 8);
    if (!writeAll(head, sizeof head))
        return 1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        QByteArray row(image.width() * 4, Qt::Uninitialized);
        for (int x = 0; x < image.width(); ++x)
            qToLittleEndian<quint32>(line[x], row.data() + 4 * x);
        if (!writeAll(row.constData(), size_t(row.size())))
            return 1;
    }
    return 0;
}
