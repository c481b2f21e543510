#include "platform/image/Metafile.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtEndian>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}
#include <emf2svg.h>

namespace kl::image {

namespace {

quint32 u32(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint32>(d.constData() + at);
}

quint16 u16(const QByteArray& d, qsizetype at)
{
    return qFromLittleEndian<quint16>(d.constData() + at);
}

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
constexpr int kMaxRecords = 2'000'000;

// The WMF records after the header: each fits in the data, the last is the end record.
bool wmfRecordsWhole(const QByteArray& d)
{
    qsizetype at = u32(d, 0) == kPlaceableKey ? 22 : 0;
    if (d.size() < at + 18)
        return false;
    const quint16 type = u16(d, at), headerWords = u16(d, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return false;
    at += 18;
    for (int n = 0; n < kMaxRecords; ++n) {
        if (d.size() < at + 6)
            return false;
        const qint64 bytes = static_cast<qint64>(u32(d, at)) * 2;
        const quint16 function = u16(d, at + 4);
        if (bytes < 6 || at + bytes > d.size())
            return false;
        if (function == 0)
            return true;
        at += bytes;
    }
    return false;
}

// The EMF records: the header names itself, each record fits, the last is EMR_EOF.
bool emfRecordsWhole(const QByteArray& d)
{
    if (d.size() < 88 || u32(d, 0) != 1 || u32(d, 40) != kEmfSignature)
        return false;
    qsizetype at = 0;
    for (int n = 0; n < kMaxRecords; ++n) {
        if (d.size() < at + 8)
            return false;
        const quint32 type = u32(d, at), bytes = u32(d, at + 4);
        if (bytes < 8 || bytes % 4 != 0 || at + static_cast<qint64>(bytes) > d.size())
            return false;
        if (type == 14) // EMR_EOF
            return true;
        at += bytes;
    }
    return false;
}

// libwmf's allocations, counted against the cap.
struct Budget {
    qint64 used = 0;
    QElapsedTimer clock;
};

struct Block {
    size_t size;
    alignas(std::max_align_t) unsigned char data[1];
};

void* budgetMalloc(void* context, size_t size)
{
    auto* b = static_cast<Budget*>(context);
    if (size > static_cast<size_t>(kMaxMetafileMemory) || b->used + static_cast<qint64>(size) > kMaxMetafileMemory)
        return nullptr;
    auto* block = static_cast<Block*>(std::malloc(offsetof(Block, data) + (size ? size : 1)));
    if (!block)
        return nullptr;
    block->size = size;
    b->used += static_cast<qint64>(size);
    return block->data;
}

void budgetFree(void* context, void* mem)
{
    if (!mem)
        return;
    auto* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(mem) - offsetof(Block, data));
    static_cast<Budget*>(context)->used -= static_cast<qint64>(block->size);
    std::free(block);
}

void* budgetRealloc(void* context, void* mem, size_t size)
{
    if (!mem)
        return budgetMalloc(context, size);
    auto* old = reinterpret_cast<Block*>(static_cast<unsigned char*>(mem) - offsetof(Block, data));
    void* fresh = budgetMalloc(context, size);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, mem, std::min(old->size, size));
    budgetFree(context, mem);
    return fresh;
}

int overTime(void* context, float)
{
    return static_cast<Budget*>(context)->clock.elapsed() > kMetafileTimeLimitMs ? 1 : 0;
}

// libwmf measures text with real font files: the standard PostScript names
// it maps Windows fonts to are served by the DejaVu fonts the program ships with.
struct FontFiles {
    QList<QByteArray> names, files;
    std::vector<wmfMapping> map;
    char* dirs[2] = {nullptr, nullptr};
    QByteArray dir = QByteArrayLiteral("/usr/share/fonts/truetype/dejavu");
    FontFiles()
    {
        const char* const pairs[][2] = {
            {"Times-Roman", "DejaVuSerif.ttf"},         {"Times-Italic", "DejaVuSerif-Italic.ttf"},
            {"Times-Bold", "DejaVuSerif-Bold.ttf"},     {"Times-BoldItalic", "DejaVuSerif-BoldItalic.ttf"},
            {"Helvetica", "DejaVuSans.ttf"},            {"Helvetica-Oblique", "DejaVuSans-Oblique.ttf"},
            {"Helvetica-Bold", "DejaVuSans-Bold.ttf"},  {"Helvetica-BoldOblique", "DejaVuSans-BoldOblique.ttf"},
            {"Courier", "DejaVuSansMono.ttf"},          {"Courier-Oblique", "DejaVuSansMono-Oblique.ttf"},
            {"Courier-Bold", "DejaVuSansMono-Bold.ttf"}, {"Courier-BoldOblique", "DejaVuSansMono-BoldOblique.ttf"},
            {"Symbol", "DejaVuSans.ttf"},               {"ZapfDingbats", "DejaVuSans.ttf"},
        };
        for (const auto& p : pairs) {
            names << QByteArray(p[0]);
            files << dir + '/' + p[1];
        }
        for (qsizetype i = 0; i < names.size(); ++i)
            map.push_back({names[i].data(), files[i].data(), FT_ENCODING_NONE});
        map.push_back({nullptr, nullptr, FT_ENCODING_NONE});
        dirs[0] = dir.data();
    }
};

// The drawing's extent in points: the placeable header's frame, else what
// the records draw.
wmfD_Rect wmfFrame(const QByteArray& d, const wmfD_Rect& drawn)
{
    if (u32(d, 0) != kPlaceableKey)
        return drawn;
    const auto left = static_cast<qint16>(u16(d, 6)), top = static_cast<qint16>(u16(d, 8));
    const auto right = static_cast<qint16>(u16(d, 10)), bottom = static_cast<qint16>(u16(d, 12));
    const int inch = u16(d, 14) > 0 ? u16(d, 14) : 1440;
    wmfD_Rect r{};
    r.TL = {0, 0};
    r.BR = {std::abs(right - left) * 72.0f / inch, std::abs(bottom - top) * 72.0f / inch};
    return r.BR.x > 0 && r.BR.y > 0 ? r : drawn;
}

QByteArray wmfToSvg(const QByteArray& data)
{
    static FontFiles fonts;
    Budget budget;
    budget.clock.start();
    wmfAPI_Options options{};
    options.context = &budget;
    options.malloc = budgetMalloc;
    options.realloc = budgetRealloc;
    options.free = budgetFree;
    options.function = wmf_svg_function;
    options.font.ps = fonts.map.data();
    options.fontdirs = fonts.dirs;
    wmfAPI* api = nullptr;
    const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_FONTMAP | WMF_OPT_FONTDIRS
                                | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    wmf_status_function(api, &budget, overTime);
    QByteArray copy = data;
    QByteArray svg;
    wmfD_Rect drawn{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size())) == wmf_E_None
        && wmf_scan(api, 0, &drawn) == wmf_E_None) {
        const wmfD_Rect frame = wmfFrame(copy, drawn);
        const double w = frame.BR.x - frame.TL.x, h = frame.BR.y - frame.TL.y;
        if (w > 0 && h > 0) {
            auto* ddata = WMF_SVG_GetData(api);
            ddata->out = wmf_stream_create(api, nullptr);
            ddata->Description = const_cast<char*>("metafile");
            ddata->bbox = frame;
            // The drawing's own size is only a scale: the picture's size is ours.
            const double scale = static_cast<double>(kMaxMetafileEdge) / 2 / std::max(w, h);
            ddata->width = std::max(1u, static_cast<unsigned int>(w * scale));
            ddata->height = std::max(1u, static_cast<unsigned int>(h * scale));
            wmfD_Rect play = frame;
            const bool played = ddata->out && wmf_play(api, 0, &play) == wmf_E_None;
            char* text = nullptr;
            unsigned long length = 0;
            if (ddata->out)
                wmf_stream_destroy(api, ddata->out, &text, &length);
            ddata->out = nullptr;
            if (played && text)
                svg = QByteArray(text, static_cast<qsizetype>(length));
            if (text)
                wmf_free(api, text);
        }
    }
    wmf_api_destroy(api);
    return svg;
}

// The address space the child converting an EMF already has (what it
// inherited), from /proc; 0 when it cannot be read. Plain system calls only:
// it runs between fork and _exit.
qint64 inheritedAddressSpace()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    qint64 pages = 0;
    for (ssize_t i = 0; i < n && buf[i] >= '0' && buf[i] <= '9'; ++i)
        pages = pages * 10 + (buf[i] - '0');
    return pages * ::sysconf(_SC_PAGESIZE);
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// libemf2svg has no hooks for time or memory: it converts in a child process
// of its own, whose memory is capped and which is killed past the deadline.
// The SVG comes back over a pipe, at most kMaxMetafileSvgBytes of it.
QByteArray emfToSvg(const QByteArray& data, const QDeadlineTimer& deadline)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    QByteArray copy = data;
    copy.detach();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        const qint64 limit = inheritedAddressSpace() + kMaxMetafileMemory;
        const rlimit as{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_AS, &as);
        generatorOptions options{};
        options.nameSpace = const_cast<char*>("");
        options.verbose = false;
        options.emfplus = true;
        options.svgDelimiter = true;
        // The drawing's size as the file states it is only a scale; ours is capped.
        options.imgWidth = kMaxMetafileEdge;
        options.imgHeight = 0;
        char* out = nullptr;
        size_t length = 0;
        const int ok = emf2svg(copy.data(), static_cast<size_t>(copy.size()), &out, &length, &options);
        _exit(ok && out && length > 0 && writeAll(fds[1], out, length) ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray svg;
    bool whole = false;
    char buf[65536];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int left = int(std::max<qint64>(0, deadline.remainingTime()));
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // past the deadline
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        svg.append(buf, n);
        if (svg.size() > kMaxMetafileSvgBytes)
            break;
    }
    ::close(fds[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return svg;
}

// A paint engine that passes QPainter's calls on to a picture until the
// deadline, then drops them: Qt Svg draws a whole document in one call, and
// a drawing of many elements must not hold the caller past the time limit.
class DeadlineEngine : public QPaintEngine {
public:
    DeadlineEngine(QImage& target, const QDeadlineTimer& deadline)
        : QPaintEngine(QPaintEngine::AllFeatures), target_(target), deadline_(deadline)
    {
    }

    bool overTime() const { return over_; }

    bool begin(QPaintDevice*) override { return inner_.begin(&target_); }
    bool end() override { return inner_.end(); }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        const QPaintEngine::DirtyFlags f = s.state();
        if (f & DirtyTransform)
            inner_.setTransform(s.transform());
        if (f & DirtyPen)
            inner_.setPen(s.pen());
        if (f & DirtyBrush)
            inner_.setBrush(s.brush());
        if (f & DirtyBrushOrigin)
            inner_.setBrushOrigin(s.brushOrigin());
        if (f & DirtyBackground)
            inner_.setBackground(s.backgroundBrush());
        if (f & DirtyBackgroundMode)
            inner_.setBackgroundMode(s.backgroundMode());
        if (f & DirtyFont)
            inner_.setFont(s.font());
        if (f & DirtyHints)
            inner_.setRenderHints(s.renderHints());
        if (f & DirtyCompositionMode)
            inner_.setCompositionMode(s.compositionMode());
        if (f & DirtyOpacity)
            inner_.setOpacity(s.opacity());
        if (f & DirtyClipPath)
            inner_.setClipPath(s.clipPath(), s.clipOperation());
        if (f & DirtyClipRegion)
            inner_.setClipRegion(s.clipRegion(), s.clipOperation());
        if (f & DirtyClipEnabled)
            inner_.setClipping(s.isClipEnabled());
    }

    void drawPath(const QPainterPath& path) override
    {
        if (go())
            inner_.drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (!go())
            return;
        if (mode == PolylineMode)
            inner_.drawPolyline(points, count);
        else
            inner_.drawPolygon(points, count, mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        if (go())
            inner_.drawPixmap(r, pm, sr);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override
    {
        if (go())
            inner_.drawImage(r, image, sr, flags);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        if (go())
            inner_.drawTextItem(p, item);
    }

private:
    bool go()
    {
        if (!over_ && deadline_.hasExpired())
            over_ = true;
        return !over_;
    }

    QImage& target_;
    QDeadlineTimer deadline_;
    QPainter inner_;
    bool over_ = false;
};

// A paint device drawing through DeadlineEngine into a picture.
class DeadlineDevice : public QPaintDevice {
public:
    DeadlineDevice(QImage& target, const QDeadlineTimer& deadline) : target_(target), engine_(target, deadline) {}
    ~DeadlineDevice() override = default;
    QPaintEngine* paintEngine() const override { return &engine_; }
    bool overTime() const { return engine_.overTime(); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        const QPaintDevice& t = target_;
        switch (m) {
        case PdmWidth: return t.width();
        case PdmHeight: return t.height();
        case PdmWidthMM: return t.widthMM();
        case PdmHeightMM: return t.heightMM();
        case PdmNumColors: return t.colorCount();
        case PdmDepth: return t.depth();
        case PdmDpiX: return t.logicalDpiX();
        case PdmDpiY: return t.logicalDpiY();
        case PdmPhysicalDpiX: return t.physicalDpiX();
        case PdmPhysicalDpiY: return t.physicalDpiY();
        case PdmDevicePixelRatio: return int(t.devicePixelRatio());
        case PdmDevicePixelRatioScaled: return int(t.devicePixelRatio() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QImage& target_;
    mutable DeadlineEngine engine_;
};

// What a metafile's header says of its drawing's proportions, as the
// decoder's picture has them; an empty size when the header does not tell
// (a WMF without the placeable header).
QSize headerSize(const QByteArray& d, MetafileKind kind)
{
    double w = 0, h = 0;
    if (kind == MetafileKind::Emf && d.size() >= 24) {
        // rclBounds, in device units, inclusive.
        w = double(qint32(u32(d, 16))) - qint32(u32(d, 8)) + 1;
        h = double(qint32(u32(d, 20))) - qint32(u32(d, 12)) + 1;
        if (w <= 0 || h <= 0)
            return {};
        // The width is ours, the height follows.
        const QSize own(kMaxMetafileEdge, std::max(1, int(kMaxMetafileEdge * h / w)));
        return own.scaled(kMaxMetafileEdge, kMaxMetafileEdge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    if (kind == MetafileKind::Wmf && d.size() >= 22 && u32(d, 0) == kPlaceableKey) {
        w = std::abs(double(qint16(u16(d, 10))) - qint16(u16(d, 6)));
        h = std::abs(double(qint16(u16(d, 12))) - qint16(u16(d, 8)));
        if (w <= 0 || h <= 0)
            return {};
        // As wmfToSvg sizes the drawing: half the cap on the longer side.
        const double scale = double(kMaxMetafileEdge) / 2 / std::max(w, h);
        return QSize(std::max(1, int(w * scale)), std::max(1, int(h * scale)));
    }
    return {};
}

} // namespace

MetafileKind metafileKind(const QByteArray& head)
{
    if (head.size() >= 4 && u32(head, 0) == kPlaceableKey)
        return MetafileKind::Wmf;
    if (head.size() >= 44 && u32(head, 0) == 1 && u32(head, 40) == kEmfSignature)
        return MetafileKind::Emf;
    if (head.size() >= 18 && (u16(head, 0) == 1 || u16(head, 0) == 2) && u16(head, 2) == 9
        && (u16(head, 4) == 0x0100 || u16(head, 4) == 0x0300))
        return MetafileKind::Wmf;
    return MetafileKind::None;
}

QSize metafileSize(const QByteArray& data)
{
    if (data.size() > kMaxMetafileBytes)
        return {};
    const MetafileKind kind = metafileKind(data);
    if (kind == MetafileKind::None)
        return {};
    const QSize own = headerSize(data, kind);
    // Only a WMF without the placeable header needs its records walked.
    return own.isEmpty() ? decodeMetafile(data).size() : own;
}

QImage decodeMetafile(const QByteArray& data, QSize box)
{
    if (data.size() > kMaxMetafileBytes)
        return {};
    // One deadline for the conversion and the drawing together.
    const QDeadlineTimer deadline(kMetafileTimeLimitMs);
    QByteArray svg;
    switch (metafileKind(data)) {
    case MetafileKind::Wmf:
        if (wmfRecordsWhole(data))
            svg = wmfToSvg(data);
        break;
    case MetafileKind::Emf:
        if (emfRecordsWhole(data))
            svg = emfToSvg(data, deadline);
        break;
    case MetafileKind::None: break;
    }
    if (svg.isEmpty() || svg.size() > kMaxMetafileSvgBytes || deadline.hasExpired())
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid() || deadline.hasExpired())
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
    image.fill(Qt::white);
    DeadlineDevice device(image, deadline);
    QPainter painter(&device);
    renderer.render(&painter);
    painter.end();
    // A drawing cut short is no picture of the file.
    return device.overTime() ? QImage() : image;
}

} // namespace kl::image
