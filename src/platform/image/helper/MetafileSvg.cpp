#include "platform/image/helper/MetafileSvg.h"

#include "platform/image/Metafile.h"
#include "platform/image/MetafileRecords.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

extern "C" {
#include <libwmf/api.h>
#include <libwmf/svg.h>
}
#include <emf2svg.h>

namespace kl::image {

namespace {

// libwmf's allocations, counted against the cap: it then stops with an
// error of its own instead of the process meeting its address-space limit.
struct Budget {
    qint64 used = 0;
};

// The CPU time the process has used, in milliseconds.
qint64 cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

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

// libwmf asks between records whether to go on: just short of the helper's
// CPU budget the helper ends, saying it was the budget.
int overTime(void*, float)
{
    if (cpuMs() > kMetafileCpuSeconds * 1000 - 100)
        ::_exit(kMetafileHelperCpuBudget);
    return 0;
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
    if (d.size() < 22 || qFromLittleEndian<quint32>(d.constData()) != 0x9AC6CDD7)
        return drawn;
    const auto at = [&d](int i) { return static_cast<qint16>(qFromLittleEndian<quint16>(d.constData() + i)); };
    const int inch = quint16(at(14)) > 0 ? quint16(at(14)) : 1440;
    wmfD_Rect r{};
    r.TL = {0, 0};
    r.BR = {std::abs(at(10) - at(6)) * 72.0f / inch, std::abs(at(12) - at(8)) * 72.0f / inch};
    return r.BR.x > 0 && r.BR.y > 0 ? r : drawn;
}

} // namespace

QByteArray wmfToSvg(const QByteArray& data, bool* tooLarge)
{
    static FontFiles fonts;
    Budget budget;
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
            const double scale = kMaxMetafileEdge * kWmfDrawnEdgeShare / std::max(w, h);
            ddata->width = std::max(1u, static_cast<unsigned int>(w * scale));
            ddata->height = std::max(1u, static_cast<unsigned int>(h * scale));
            wmfD_Rect play = frame;
            const bool played = ddata->out && wmf_play(api, 0, &play) == wmf_E_None;
            char* text = nullptr;
            unsigned long length = 0;
            if (ddata->out)
                wmf_stream_destroy(api, ddata->out, &text, &length);
            ddata->out = nullptr;
            if (played && text && static_cast<qint64>(length) <= kMaxMetafileSvgBytes)
                svg = QByteArray(text, static_cast<qsizetype>(length));
            else if (played && text && tooLarge)
                *tooLarge = true;
            if (text)
                wmf_free(api, text);
        }
    }
    wmf_api_destroy(api);
    return svg;
}

QByteArray emfToSvg(const QByteArray& data, bool* tooLarge)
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
    if (ok && out && length > 0 && static_cast<qint64>(length) <= kMaxMetafileSvgBytes)
        svg = QByteArray(out, static_cast<qsizetype>(length));
    else if (ok && out && tooLarge)
        *tooLarge = true;
    std::free(out);
    return svg;
}

} // namespace kl::image
