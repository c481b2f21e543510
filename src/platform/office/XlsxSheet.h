#pragma once

#include <QString>

#include <memory>

namespace kl::office {

// A workbook of one sheet written cell by cell. Text cells are always stored
// as text, so a value like "=HYPERLINK(...)" or "+1" never becomes a formula;
// a text longer than a cell holds is cut (cutCells() counts them), and control
// characters that the file format cannot hold are dropped. The file appears
// under its name only when commit() succeeds; without it nothing is left.
class XlsxSheet {
public:
    static constexpr int kMaxCellChars = 32767;

    // Throws kl::Error when the folder cannot take the file.
    explicit XlsxSheet(const QString& path);
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    void writeText(int row, int column, const QString& text);
    void writeNumber(int row, int column, double value);
    // Closes the workbook and puts it in place; throws kl::Error on failure.
    void commit();
    int cutCells() const { return cut_; }

private:
    struct Book;
    std::unique_ptr<Book> book_;
    QString path_;
    int cut_ = 0;
};

} // namespace kl::office
