#include "platform/image/Metafile.h"

#include "platform/image/HelperProcess.h"
#include "platform/image/MetafileRecords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>

#include <signal.h>
#include <sys/wait.h>

namespace kl::image {

namespace {

Q_LOGGING_CATEGORY(lcMetafile, "kl.image.metafile", QtWarningMsg)

constexpr qsizetype kHeadBytes = 12;
constexpr qint64 kMaxPixelBytes = qint64(kMaxMetafileEdge) * kMaxMetafileEdge * 4;

// The helper's answer: its header and exactly the pixels it names.
QImage pictureOf(const QByteArray& answer)
{
    if (answer.size() < kHeadBytes || !answer.startsWith("KLMF"))
        return {};
    const quint32 w = qFromLittleEndian<quint32>(answer.constData() + 4);
    const quint32 h = qFromLittleEndian<quint32>(answer.constData() + 8);
    if (w < 1 || h < 1 || w > quint32(kMaxMetafileEdge) || h > quint32(kMaxMetafileEdge)
        || answer.size() != kHeadBytes + qint64(w) * h * 4)
        return {};
    QImage image(int(w), int(h), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const char* at = answer.constData() + kHeadBytes;
    for (int y = 0; y < int(h); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < int(w); ++x, at += 4)
            line[x] = qFromLittleEndian<quint32>(at) | 0xFF000000u;
    }
    return image;
}

// Each drawing holds a thread while its helper works: metafiles have threads
// of their own, so that a folder of hostile files keeps no other work of the
// program waiting for one.
QThreadPool& metafilePool()
{
    struct Pool : QThreadPool {
        Pool() { setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2)); }
    };
    static Pool pool;
    return pool;
}

// How the helper ended by itself: its exit status, or the CPU budget's
// signals (the soft limit's SIGXCPU, the hard limit's SIGKILL).
MetafileEnd endOf(int status)
{
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case 0: return MetafileEnd::Drawn;
        case kMetafileHelperOutOfMemory: return MetafileEnd::Memory;
        case kMetafileHelperTooLarge: return MetafileEnd::TooLarge;
        case kMetafileHelperCpuBudget: return MetafileEnd::CpuBudget;
        default: return MetafileEnd::Refused;
        }
    }
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
        return MetafileEnd::CpuBudget;
    return MetafileEnd::Crashed;
}

} // namespace

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

QString metafileHelper()
{
    static const QString found = helperProgram(QStringLiteral("kl_metafile"));
    return found;
}

void drawMetafileLater(QObject* context, const QByteArray& data, QSize box, std::function<void(const QImage&)> done)
{
    // The watcher lives on the context's thread and dies with it: the picture
    // is handed over there, or not at all.
    auto promise = std::make_shared<QPromise<QImage>>();
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->future().resultCount() > 0 ? watcher->result() : QImage());
    });
    watcher->setFuture(promise->future());
    promise->start();
    metafilePool().start([promise, data, box] {
        promise->addResult(decodeMetafile(data, box));
        promise->finish();
    });
}

QSize metafileSize(const QByteArray& data)
{
    if (data.size() > kMaxMetafileBytes || metafileKind(data) == MetafileKind::None)
        return {};
    const QSize own = metafileHeaderSize(data);
    // Only a WMF without the placeable header needs its records drawn.
    return own.isEmpty() ? decodeMetafile(data).size() : own;
}

QImage decodeMetafile(const QByteArray& data, QSize box, MetafileRun* run)
{
    if (data.size() > kMaxMetafileBytes || metafileKind(data) == MetafileKind::None || !metafileRecordsWhole(data))
        return {};
    if (onWindowThread()) {
        qCDebug(lcMetafile) << "metafile not drawn on the window's thread";
        return {};
    }
    // One deadline for the helper's start, the conversion, the parse and the drawing.
    const QDeadlineTimer deadline(kMetafileTimeLimitMs);
    HelperProcess helper;
    const QStringList size{QString::number(box.isEmpty() ? 0 : box.width()), QString::number(box.isEmpty() ? 0 : box.height())};
    if (metafileHelper().isEmpty() || !helper.start(metafileHelper(), size)) {
        qCWarning(lcMetafile) << "the metafile helper" << metafileHelper() << "cannot start";
        return {};
    }
    if (run)
        run->started = true;
    QByteArray answer;
    const HelperProcess::Cut cut = helper.exchange(data, answer, kHeadBytes + kMaxPixelBytes, deadline);
    // Past the deadline or with too long an answer the helper is ended at once.
    int status = 0;
    qint64 peakKb = 0;
    const bool byItself = helper.finish(cut == HelperProcess::Cut::Ended ? deadline : QDeadlineTimer(0), &status, &peakKb);
    if (run)
        run->peakKb = peakKb;
    const MetafileEnd ended = byItself ? endOf(status)
        : cut == HelperProcess::Cut::TooLong ? MetafileEnd::TooLong
                                              : MetafileEnd::Deadline;
    QImage picture = ended == MetafileEnd::Drawn ? pictureOf(answer) : QImage();
    if (run)
        run->ended = ended == MetafileEnd::Drawn && picture.isNull() ? MetafileEnd::Refused : ended;
    return picture;
}

} // namespace kl::image
