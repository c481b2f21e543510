#include "reports/preview/OfficeExport.h"

#include "common/strings/CountedText.h"
#include "common/strings/FormatText.h"
#include "common/strings/UIStrings.h"
#include "common/utils/OutputFolder.h"
#include "platform/core/Error.h"
#include "reports/preview/OfficeSafeCopy.h"
#include "reports/preview/OfficeTextCells.h"
#include "reports/preview/SavedReportFile.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace kl {

namespace {

bool& conversionRunning()
{
    static bool running = false;
    return running;
}

// What LibreOffice's own messages may add to an error: bounded.
constexpr qsizetype kMaxMessage = 2000;

QString esc(const QString& s)
{
    return s.toHtmlEscaped();
}

QString extensionOf(OfficeKind kind)
{
    switch (kind) {
    case OfficeKind::Word: return QStringLiteral("doc");
    case OfficeKind::Excel: return QStringLiteral("xls");
    case OfficeKind::Pdf: return QStringLiteral("pdf");
    }
    return {};
}

// The "major.minor" version of the LibreOffice that `program` starts, as its
// bootstrap file names it ("ProductKey=LibreOffice 7.4"); empty when unknown.
QString officeVersion(const QString& program)
{
    const QDir dir = QFileInfo(QFileInfo(program).canonicalFilePath()).absoluteDir();
    for (const QString& name : {QStringLiteral("bootstraprc"), QStringLiteral("bootstrap.ini")}) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        static const QRegularExpression key(QStringLiteral("^ProductKey=.*?(\\d+\\.\\d+)"),
                                            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = key.match(QString::fromUtf8(f.read(64 * 1024)));
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

QString said(LocRes id, const QStringList& args = {})
{
    return formatText(GetUIString(id), args);
}

} // namespace

QString placeWrittenFile(const QString& written, const QString& target)
{
    const QFileInfo to(target);
    if (!QDir().mkpath(to.absolutePath()))
        return said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(to.absolutePath()), QString()}).trimmed();
    if ((to.exists() || to.isSymLink()) && !QFile::remove(target))
        return said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(target), QString()}).trimmed();
    // Made the user's alone while it is still in the program's own folder,
    // so that it is never readable by others where it goes.
    if (!makeSavedReportFile(written))
        return said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(target), QString()}).trimmed();
    if (QFile::rename(written, target))
        return {};
    // Another disk cannot take a rename: the file is copied there.
    try {
        copySavedReportFile(written, target);
    } catch (const std::exception&) {
        return said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(target), QString()}).trimmed();
    }
    return {};
}

qint64 processGroupCpuTicks(qint64 group)
{
    qint64 ticks = 0;
#ifdef Q_OS_LINUX
    // Fields after the command's closing parenthesis: state, parent, group,
    // ..., user and system time, then the same for waited-for children.
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        bool numeric = false;
        (void)QStringView(dir).mid(6).toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile f(dir + QStringLiteral("/stat"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.read(4096);
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 15 || fields[2].toLongLong() != group)
            continue;
        for (int i = 11; i <= 14; ++i)
            ticks += fields[i].toLongLong();
    }
#else
    Q_UNUSED(group);
#endif
    return ticks;
}

void prepareOfficeProfile(const QString& profile, const QString& program)
{
    const QString settings = profile + QStringLiteral("/user/registrymodifications.xcu");
    if (QFileInfo::exists(settings) || QFileInfo(profile).isSymLink())
        return;
    const QString version = officeVersion(program);
    if (version.isEmpty() || !QDir().mkpath(profile + QStringLiteral("/user")))
        return;
    QFile f(settings);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return;
    f.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                           "oor:op=\"fuse\"><value>%1</value></prop></item>\n"
                           "</oor:items>\n")
                .arg(version)
                .toUtf8());
}

QByteArray officeSource(const QByteArray& reportHtml, OfficeKind kind, const OfficePage& page)
{
    QString text = QString::fromUtf8(reportHtml);
    // The page script (dragging, folding) means nothing in an office file.
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>.*?</script\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    text.remove(script);
    if (kind == OfficeKind::Excel)
        return text.toUtf8();
    // LibreOffice reads a division titled "header" or "footer" as the page's
    // header or footer, and its "sdfield" elements as page fields. Column
    // widths are pixels at 96 per inch: 380 and 115 points.
    const QString header = QStringLiteral("<div title=\"header\"><p><font face=\"Verdana\" style=\"font-size: 8pt\">")
        + esc(page.title) + QStringLiteral("</font></p></div>");
    const QString footer =
        QStringLiteral("<div title=\"footer\"><table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" width=\"660\">"
                       "<col width=\"507\"><col width=\"153\"><tr>"
                       "<td width=\"507\"><font face=\"Verdana\" style=\"font-size: 6pt\">")
        + esc(page.programName)
        + QStringLiteral("</font></td><td width=\"153\"><font face=\"Verdana\" style=\"font-size: 10pt\">")
        + esc(page.pageWord) + QStringLiteral("<sdfield type=PAGE subtype=RANDOM format=PAGE>1</sdfield>")
        + esc(page.ofWord) + QStringLiteral("<sdfield type=DOCSTAT subtype=PAGE format=PAGE>1</sdfield>")
        + QStringLiteral("</font></td></tr></table></div>");
    // LibreOffice gives the header and footer to the right-hand pages only,
    // leaving every even page bare, unless a page rule is read after them:
    // that rule sets the page style anew, left pages included. Its margins
    // are the ones LibreOffice gives a page read from HTML.
    const QString pageRule = QStringLiteral("<style>@page { margin: 1cm 1cm 1cm 2cm }</style>");
    static const QRegularExpression body(QStringLiteral("<body\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = body.match(text);
    if (m.hasMatch())
        text.insert(m.capturedEnd(), header + footer + pageRule);
    else
        text.prepend(header + footer + pageRule);
    return text.toUtf8();
}

QString officeProgram()
{
    const QString chosen = qEnvironmentVariable("KINLOOM_SOFFICE");
    if (!chosen.isEmpty()) {
        const QFileInfo f(chosen);
        return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
    }
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

QString missingOfficePackage(OfficeKind kind)
{
    const QString package =
        kind == OfficeKind::Excel ? QStringLiteral("libreoffice-calc-nogui") : QStringLiteral("libreoffice-writer-nogui");
    const QString program = officeProgram();
    if (program.isEmpty())
        return package;
    // Debian's LibreOffice keeps each application's library beside the
    // program: a core without Writer or Calc has the program but not the library.
    const QDir dir = QFileInfo(QFileInfo(program).canonicalFilePath()).absoluteDir();
    if (dir.exists(QStringLiteral("libmergedlo.so"))
        && !dir.exists(kind == OfficeKind::Excel ? QStringLiteral("libsclo.so") : QStringLiteral("libswlo.so")))
        return package;
    return {};
}

OfficeConversion::OfficeConversion(QObject* parent)
    : QObject(parent)
{
}

OfficeConversion::~OfficeConversion()
{
    // Nobody listens any more; the process goes with this object.
    blockSignals(true);
    end(QStringLiteral("cancelled"));
}

bool OfficeConversion::busy()
{
    return conversionRunning();
}

bool OfficeConversion::isRunning() const
{
    return !ended_;
}

void OfficeConversion::start(OfficeKind kind, const QString& reportFile, const QString& target, const OfficePage& page,
                             int stallMs)
{
    if (!ended_)
        return;
    ended_ = false;
    kind_ = kind;
    target_ = target;
    auto fail = [this](const QString& error) {
        QMetaObject::invokeMethod(this, [this, error] { end(error); }, Qt::QueuedConnection);
    };
    if (conversionRunning()) {
        fail(said(LocRes::sOfficeBusy));
        return;
    }
    const QString program = officeProgram();
    if (program.isEmpty()) {
        fail(said(LocRes::sExportOfficeMissing, {missingOfficePackage(kind)}));
        return;
    }
    conversionRunning() = true;
    ownsRun_ = true;
    pid_ = 0;
    QFile report(reportFile);
    if (!report.open(QIODevice::ReadOnly)) {
        fail(said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(reportFile), report.errorString()}));
        return;
    }
    // Beside the report, so that its pictures are found; a name of its own.
    // LibreOffice follows what the page names: the copy names nothing but
    // the files of the report's folder.
    const QString folder = QFileInfo(reportFile).absolutePath();
    source_ = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/kl-office-XXXXXX.html"));
    QString copy = officeSafeCopy(QString::fromUtf8(officeSource(report.readAll(), kind, page)), folder);
    // The spreadsheet import would make formulas of texts that begin like one.
    if (kind == OfficeKind::Excel)
        copy = officeTextCells(copy);
    const QByteArray text = copy.toUtf8();
    if (!source_->open() || source_->write(text) != text.size() || !source_->flush()) {
        fail(said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(source_->fileName()), source_->errorString()}));
        return;
    }
    source_->close();
    QString work;
    try {
        work = outputSubFolder(QStringLiteral("office"), false);
    } catch (const Error&) {
        fail(said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(target), QString()}).trimmed());
        return;
    }
    prepareOfficeProfile(work + QStringLiteral("/profile"), program);
    outDir_ = std::make_unique<QTemporaryDir>(work + QStringLiteral("/job-XXXXXX"));
    if (!outDir_->isValid()) {
        fail(said(LocRes::sOfficeFileFailed, {QDir::toNativeSeparators(work), QString()}).trimmed());
        return;
    }
    const QString filter = kind == OfficeKind::Word    ? QStringLiteral("doc:MS Word 97")
                           : kind == OfficeKind::Excel ? QStringLiteral("xls:MS Excel 97")
                                                       : QStringLiteral("pdf:writer_pdf_Export");
    const QStringList args = {
        QStringLiteral("-env:UserInstallation=")
            + QString::fromUtf8(QUrl::fromLocalFile(work + QStringLiteral("/profile")).toEncoded()),
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--nolockcheck"),
        kind == OfficeKind::Excel ? QStringLiteral("--infilter=HTML (StarCalc)")
                                  : QStringLiteral("--infilter=HTML (StarWriter)"),
        QStringLiteral("--convert-to"),
        filter,
        QStringLiteral("--outdir"),
        outDir_->path(),
        source_->fileName(),
    };
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments(args);
    process_->setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_UNIX
    // A group of its own: LibreOffice's starter runs the office as a child,
    // and ending the run ends the whole group.
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    connect(process_, &QProcess::started, this, [this] {
        if (const qint64 pid = process_->processId())
            pid_ = pid;
    });
    connect(process_, &QProcess::finished, this, &OfficeConversion::processEnded);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            end(said(LocRes::sOfficeNotStarted, {process_->errorString()}));
    });
    // A large report takes LibreOffice minutes: it is stopped only when it
    // has used no processor time for `stallMs`.
    timer_ = new QTimer(this);
    auto lastMove = std::make_shared<QElapsedTimer>();
    lastMove->start();
    auto lastTicks = std::make_shared<qint64>(-1);
    connect(timer_, &QTimer::timeout, this, [this, stallMs, lastMove, lastTicks] {
        const qint64 ticks = pid_ > 0 ? processGroupCpuTicks(pid_) : 0;
        if (ticks != *lastTicks) {
            *lastTicks = ticks;
            lastMove->start();
        } else if (lastMove->elapsed() >= stallMs) {
            end(formatText(countedText(LocRes::sOfficeStalled, stallMs / 1000),
                           {QString::number(stallMs / 1000), QDir::toNativeSeparators(target_)}));
        }
    });
    timer_->start(std::clamp(stallMs / 4, 50, 1000));
    process_->start();
    // Known at once on this platform, else when the start is told.
    pid_ = process_->processId();
}

void OfficeConversion::cancel()
{
    end(QStringLiteral("cancelled"));
}

void OfficeConversion::processEnded()
{
    if (ended_ || !process_)
        return;
    const QString output = outDir_->path() + QLatin1Char('/') + QFileInfo(source_->fileName()).completeBaseName()
        + QLatin1Char('.') + extensionOf(kind_);
    const QFileInfo written(output);
    if (process_->exitStatus() != QProcess::NormalExit || !written.isFile() || written.size() == 0) {
        const QString own = QString::fromLocal8Bit(process_->readAll()).trimmed().left(kMaxMessage);
        end(said(LocRes::sOfficeNotWritten, {QDir::toNativeSeparators(target_)})
            + (own.isEmpty() ? QString() : QLatin1Char('\n') + own));
        return;
    }
    end(placeWrittenFile(output, target_));
}

void OfficeConversion::stopProcess()
{
    if (!process_)
        return;
    QProcess* p = process_;
    process_ = nullptr;
    p->disconnect(this);
#ifdef Q_OS_UNIX
    // Whatever the starter left running in its group ends with it.
    if (pid_ > 0)
        ::kill(-static_cast<pid_t>(pid_), SIGKILL);
#endif
    pid_ = 0;
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
    }
    p->deleteLater();
}

void OfficeConversion::end(const QString& error)
{
    if (ended_)
        return;
    ended_ = true;
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    stopProcess();
    source_.reset();
    outDir_.reset();
    if (ownsRun_)
        conversionRunning() = false;
    ownsRun_ = false;
    Q_EMIT finished(target_, error);
}

} // namespace kl
