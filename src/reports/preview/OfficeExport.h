#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;
class QTemporaryFile;
class QTimer;

namespace kl {

// The office files of a report, made by LibreOffice run headless in place of
// Word and Excel: a Word 97 document, an Excel 97 workbook, a PDF file.
enum class OfficeKind { Word, Excel, Pdf };

// What an office copy of a report carries besides the report: the header
// (the report title) and the footer (the program's name, "Page N of M").
struct OfficePage {
    QString title;
    QString programName;
    QString pageWord; // "Page "
    QString ofWord;   // " of "
};

// The page LibreOffice reads: the report without its scripts; for Word and
// PDF with the header and footer on every page (the title in Verdana 8; a
// borderless table of two cells, the program's name in 6 point, the page
// number and count fields in 10 point).
QByteArray officeSource(const QByteArray& reportHtml, OfficeKind kind, const OfficePage& page);

// LibreOffice's program: the environment variable KINLOOM_SOFFICE when set
// (a missing file there means none), else "soffice" or "libreoffice" on the
// search path. Empty when there is none.
QString officeProgram();
// The Debian package a kind needs ("libreoffice-writer-nogui" for Word and
// PDF, "libreoffice-calc-nogui" for Excel); empty when the installed
// LibreOffice has that part.
QString missingOfficePackage(OfficeKind kind);

// Puts a file written elsewhere at `target` (its folder made, an earlier
// file replaced; copied where a rename cannot reach). The error in the
// interface's language, empty when it is in place.
QString placeWrittenFile(const QString& written, const QString& target);

// The processor time (in clock ticks) used so far by the processes of a
// process group, the waited-for children of each included; 0 where unknown.
qint64 processGroupCpuTicks(qint64 group);

// Readies a new LibreOffice profile folder for `program` (nothing when it
// exists): it is told which version it has seen, since without that every
// start counts as the first after an upgrade and LibreOffice runs its
// graphics self-tests (seconds of drawing on large bitmaps) before each
// conversion.
void prepareOfficeProfile(const QString& profile, const QString& program);

// One conversion of a report into an office file. One LibreOffice runs at a
// time in the program, with a profile folder of its own under the run's
// output folder (a user's running LibreOffice is never met); it is ended on
// every way out: finished, cancelled, timed out, failed or this object gone.
class OfficeConversion : public QObject {
    Q_OBJECT
public:
    explicit OfficeConversion(QObject* parent = nullptr);
    ~OfficeConversion() override;

    // True while a conversion of this program runs.
    static bool busy();

    // Starts writing `target` from `reportFile`; finished() follows, also on
    // a failure to start, with an error in the interface's language. An
    // earlier file at `target` is replaced only when the new one is
    // complete. The run is ended when LibreOffice has used no processor time
    // for `stallMs`, however long it works.
    void start(OfficeKind kind, const QString& reportFile, const QString& target, const OfficePage& page,
               int stallMs = 120000);
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    // `error` is empty when the file was written; "cancelled" after cancel().
    void finished(const QString& target, const QString& error);

private:
    void end(const QString& error);
    void processEnded();
    void stopProcess();

    OfficeKind kind_ = OfficeKind::Word;
    QString target_;
    QProcess* process_ = nullptr;
    QTimer* timer_ = nullptr;
    std::unique_ptr<QTemporaryFile> source_;
    std::unique_ptr<QTemporaryDir> outDir_;
    bool ended_ = true;
    bool ownsRun_ = false; // this conversion holds the program's one run
    qint64 pid_ = 0;
};

} // namespace kl
