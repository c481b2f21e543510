#include "platform/image/Metafile.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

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

QByteArray emfToSvg(const QByteArray& data)
{
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    // The drawing's size as the file states it is only a scale; ours is capped.
    options.imgWidth = kMaxMetafileEdge;
    options.imgHeight = 0;
    QByteArray copy = data;
    char* out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(copy.data(), static_cast<size_t>(copy.size()), &out, &length, &options);
    QByteArray svg;
    if (ok && out && length > 0 && length < static_cast<size_t>(kMaxMetafileMemory))
        svg = QByteArray(out, static_cast<qsizetype>(length));
    std::free(out);
    return svg;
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

QImage decodeMetafile(const QByteArray& data, QSize box)
{
    if (data.size() > kMaxMetafileBytes)
        return {};
    QByteArray svg;
    switch (metafileKind(data)) {
    case MetafileKind::Wmf:
        if (wmfRecordsWhole(data))
            svg = wmfToSvg(data);
        break;
    case MetafileKind::Emf:
        if (emfRecordsWhole(data))
            svg = emfToSvg(data);
        break;
    case MetafileKind::None: break;
    }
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
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

} // namespace kl::image
