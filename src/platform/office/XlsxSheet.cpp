#include "platform/office/XlsxSheet.h"

#include "platform/core/Error.h"
#include "platform/text/CNumericLocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <xlsxwriter.h>

namespace kl::office {

struct XlsxSheet::Book {
    QString tempPath;
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_error error = LXW_NO_ERROR;
};

namespace {

// Text as a cell may hold it: no control characters but tab and line ends,
// at most kMaxCellChars characters, a surrogate pair never split.
QString cellText(const QString& text, bool& cut)
{
    QString t;
    t.reserve(std::min<qsizetype>(text.size(), XlsxSheet::kMaxCellChars));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            continue;
        t.append(c);
    }
    cut = t.size() > XlsxSheet::kMaxCellChars;
    if (cut) {
        qsizetype n = XlsxSheet::kMaxCellChars;
        if (t.at(n - 1).isHighSurrogate())
            --n;
        t.truncate(n);
    }
    return t;
}

} // namespace

XlsxSheet::XlsxSheet(const QString& path)
    : book_(std::make_unique<Book>())
    , path_(path)
{
    // Written beside the target, then renamed: an earlier file survives a
    // failure. Made as any new file of the user's (the rights the umask
    // gives), as the program's other saved files are, not private as a
    // temporary file would be.
    const QDir folder = QFileInfo(path).absoluteDir();
    for (int attempt = 0; attempt < 100 && book_->tempPath.isEmpty(); ++attempt) {
        const QString name = folder.filePath(
            QStringLiteral("kl%1.xlsx.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        QFile temp(name);
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            book_->tempPath = name;
    }
    if (book_->tempPath.isEmpty())
        throw Error(QStringLiteral("The file %1 cannot be written").arg(path));
    book_->workbook = workbook_new(QFile::encodeName(book_->tempPath).constData());
    if (book_->workbook)
        book_->sheet = workbook_add_worksheet(book_->workbook, nullptr);
    if (!book_->sheet) {
        QFile::remove(book_->tempPath);
        throw Error(QStringLiteral("The file %1 cannot be written").arg(path));
    }
}

XlsxSheet::~XlsxSheet()
{
    if (!book_)
        return;
    if (book_->workbook) {
        const text::CNumericLocale point;
        workbook_close(book_->workbook);
    }
    QFile::remove(book_->tempPath);
}

void XlsxSheet::writeText(int row, int column, const QString& text)
{
    bool cut = false;
    const QByteArray utf8 = cellText(text, cut).toUtf8();
    cut_ += cut ? 1 : 0;
    if (utf8.isEmpty())
        return;
    const lxw_error e = worksheet_write_string(book_->sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                               utf8.constData(), nullptr);
    if (e != LXW_NO_ERROR && book_->error == LXW_NO_ERROR)
        book_->error = e;
}

void XlsxSheet::writeNumber(int row, int column, double value)
{
    const lxw_error e = worksheet_write_number(book_->sheet, static_cast<lxw_row_t>(row),
                                               static_cast<lxw_col_t>(column), value, nullptr);
    if (e != LXW_NO_ERROR && book_->error == LXW_NO_ERROR)
        book_->error = e;
}

void XlsxSheet::commit()
{
    // The library writes the sheet's XML at closing, numbers through printf.
    lxw_error closed = LXW_NO_ERROR;
    {
        const text::CNumericLocale point;
        closed = workbook_close(book_->workbook);
    }
    book_->workbook = nullptr;
    const lxw_error e = book_->error != LXW_NO_ERROR ? book_->error : closed;
    if (e != LXW_NO_ERROR)
        throw Error(QStringLiteral("The file %1 cannot be written: %2").arg(path_, QString::fromUtf8(lxw_strerror(e))));
    if (QFile::exists(path_) && !QFile::remove(path_))
        throw Error(QStringLiteral("The file %1 cannot be written").arg(path_));
    if (!QFile::rename(book_->tempPath, path_))
        throw Error(QStringLiteral("The file %1 cannot be written").arg(path_));
}

} // namespace kl::office
