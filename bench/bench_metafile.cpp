// Metafile figures: the time from asking for a metafile's picture to having
// it (or its refusal), which includes starting the helper program, and the
// helper's peak memory on a hostile file.
#include "platform/image/Metafile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QtEndian>

#include "BenchReport.h"
#include "BenchStart.h"

using namespace kl;

namespace {

void put32(QByteArray& d, quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    d.append(b, 4);
}

void put16(QByteArray& d, quint16 v)
{
    char b[2];
    qToLittleEndian<quint16>(v, b);
    d.append(b, 2);
}

// A placeable WMF of 400 x 300 with one filled rectangle.
QByteArray wmf()
{
    QByteArray p;
    put32(p, 0x9AC6CDD7);
    for (int v : {0, 0, 0, 400, 300, 1440})
        put16(p, quint16(v));
    put32(p, 0);
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= qFromLittleEndian<quint16>(p.constData() + 2 * i);
    put16(p, sum);
    QByteArray r;
    for (const std::initializer_list<int> rec : {std::initializer_list<int>{5, 0, 0x020B, 0, 0}, {5, 0, 0x020C, 300, 400},
                                                 {7, 0, 0x02FC, 0, 0xFF, 0, 0}, {4, 0, 0x012D, 0},
                                                 {7, 0, 0x041B, 225, 300, 75, 100}, {3, 0, 0}})
        for (int v : rec)
            put16(r, quint16(v));
    QByteArray head;
    for (int v : {1, 9, 0x0300})
        put16(head, quint16(v));
    put32(head, quint32((18 + r.size()) / 2));
    put16(head, 1);
    put32(head, 7);
    put16(head, 0);
    return p + head + r;
}

// An EMF of `texts` ExtTextOutW records.
QByteArray emfTexts(int texts)
{
    QByteArray r;
    for (int i = 0; i < texts; ++i) {
        const QString text = QStringLiteral("Line of text number %1").arg(i);
        QByteArray chars(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        while (chars.size() % 4)
            chars.append('\0');
        const quint32 offDx = 76 + quint32(chars.size());
        for (quint32 v : {84u, offDx + 4 * quint32(text.size()), 0u, 0u, 1000u, 1000u, 1u, 0x3F800000u, 0x3F800000u,
                          quint32((i * 7) % 1000), quint32((i * 13) % 1000), quint32(text.size()), 76u, 0u, 0u, 0u,
                          1000u, 1000u, offDx})
            put32(r, v);
        r += chars;
        for (qsizetype k = 0; k < text.size(); ++k)
            put32(r, 10);
    }
    for (quint32 v : {14u, 20u, 0u, 16u, 20u})
        put32(r, v);
    QByteArray e;
    for (quint32 v : {1u, 88u, 0u, 0u, 1000u, 1000u, 0u, 0u, 26000u, 26000u, 0x464D4520u, 0x10000u,
                      quint32(88 + r.size()), quint32(texts + 2)})
        put32(e, v);
    put16(e, 1);
    put16(e, 0);
    for (quint32 v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u})
        put32(e, v);
    return e + r;
}

} // namespace

int main(int argc, char** argv)
{
    bench::startLikeTheProgram("bench_metafile");
    // No GUI application: the benchmark's own thread may wait for a drawing.
    QCoreApplication app(argc, argv);
    bench::Figures figures;
    const struct {
        const char* name;
        QByteArray data;
        double bar;
    } rows[] = {
        {"metafile_wmf", wmf(), 250},
        {"metafile_emf_500_texts", emfTexts(500), 940},
        // A hostile file: refused when the helper's CPU budget ends it, so
        // near that budget (the helper's start and a busy machine's share of
        // a core on top); the deadline stands far behind.
        {"metafile_emf_48000_texts", emfTexts(48000), 1500.0 * image::kMetafileCpuSeconds},
    };
    for (const auto& row : rows) {
        image::MetafileRun run;
        QElapsedTimer clock;
        clock.start();
        const QImage picture = image::decodeMetafile(row.data, {}, &run);
        figures.add(std::string(row.name) + "_ms", double(clock.elapsed()), row.bar);
        figures.note(std::string(row.name) + "_helper_peak_mb", double(run.peakKb) / 1024);
        figures.note(std::string(row.name) + "_drawn", picture.isNull() ? 0 : 1);
        figures.note(std::string(row.name) + "_ended_by_cpu_budget", run.ended == image::MetafileEnd::CpuBudget ? 1 : 0);
    }
    return figures.exitCode();
}
