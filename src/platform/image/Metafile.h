#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

namespace kl::image {

// Windows metafiles (WMF, placeable or not, and EMF) recognised by their first
// bytes, whatever the file name says.
enum class MetafileKind { None, Wmf, Emf };
MetafileKind metafileKind(const QByteArray& head);

// Limits on one metafile: larger files are not read; the helper program that
// draws it has a CPU budget, is ended past the wall-clock time and has its
// address space capped; the picture is at most kMaxMetafileEdge pixels on its
// longer side whatever size the file claims.
inline constexpr qint64 kMaxMetafileBytes = 16LL * 1024 * 1024;
inline constexpr int kMetafileCpuSeconds = 2;
// The wall-clock deadline stands behind the CPU budget: it is generous, so
// that a busy machine does not refuse a file whose drawing is cheap.
inline constexpr int kMetafileTimeLimitMs = 30'000;
inline constexpr qint64 kMaxMetafileMemory = 256LL * 1024 * 1024;
inline constexpr int kMaxMetafileEdge = 2048;
// The SVG a conversion may give: past it the drawing would take too long and
// too much memory to be worth it.
inline constexpr qint64 kMaxMetafileSvgBytes = 8LL * 1024 * 1024;

// How the helper program ended one drawing.
enum class MetafileEnd {
    NotRun,    // refused before any helper (kind, size, records), or it could not start
    Drawn,     // it gave the picture
    Refused,   // it found the data unusable
    CpuBudget, // its CPU budget ended it
    Memory,    // it ran out of its capped memory
    TooLarge,  // the drawing converted to more SVG than it takes
    Deadline,  // the program ended it past the wall-clock deadline
    TooLong,   // the program ended it: its answer was longer than a picture can be
    Crashed,   // it died of anything else
};

// How one drawing went in the helper program.
struct MetafileRun {
    bool started = false; // the helper program ran
    MetafileEnd ended = MetafileEnd::NotRun;
    qint64 peakKb = 0;    // its peak resident memory
    // Whether a limit ended it: the CPU budget, the memory cap, the SVG's
    // length, the deadline or the length of its answer.
    bool stopped() const
    {
        return ended == MetafileEnd::CpuBudget || ended == MetafileEnd::Memory || ended == MetafileEnd::TooLarge
            || ended == MetafileEnd::Deadline || ended == MetafileEnd::TooLong;
    }
};

// Draws a metafile into a picture over white that fits `box` (the metafile's
// own proportions; an empty box: its own size up to kMaxMetafileEdge). A null
// image for damaged, truncated or hostile data, when a limit was hit, and on
// the window's thread (the thread of the GUI application), which never waits
// for a drawing: callers there draw from a worker and show a placeholder
// meanwhile. The conversion (WMF through libwmf, EMF through libemf2svg), the
// SVG parse and the drawing all run in the helper program kl_metafile, started
// anew for each file; it reads nothing but the data and gives back pixels.
QImage decodeMetafile(const QByteArray& data, QSize box = {}, MetafileRun* run = nullptr);

// Draws a metafile on a worker thread of the metafiles' own (so that hostile
// files keep no other work waiting for a thread) and hands the picture (null when
// refused) to `done` on `context`'s thread; nothing is handed over once
// `context` is gone. For the window's thread, which never draws one itself.
void drawMetafileLater(QObject* context, const QByteArray& data, QSize box, std::function<void(const QImage&)> done);

// The size decodeMetafile gives without a box, read from the header (EMF,
// placeable WMF); only a WMF without the placeable header is drawn to know it,
// within the same limits (so not on the window's thread). Empty for data
// decodeMetafile refuses by its kind or size.
QSize metafileSize(const QByteArray& data);

// Whether this thread is the window's thread, where no metafile is drawn.
bool onWindowThread();

// The helper program: beside the running program, or for the build's test and
// benchmark programs in the "bin" folder beside theirs; empty when neither
// holds it.
QString metafileHelper();

} // namespace kl::image
