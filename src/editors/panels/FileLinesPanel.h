#pragma once

#include <QWidget>

#include <vector>

class QBoxLayout;
class QGroupBox;
class QPlainTextEdit;
class QTabWidget;

namespace kl {

struct GedcomLinesRow;

// "Other data from the file": the lines of an imported GEDCOM file that the
// project has no place for, kept with the record the editor shows. They are
// shown read-only, each group under the structure it stood below, because the
// GEDCOM export writes them back as they are.
class FileLinesPanel : public QWidget {
    Q_OBJECT
public:
    explicit FileLinesPanel(QWidget* parent = nullptr);

    // Shows the kept lines of record `id` of `kind` ("INDI", "FAM", "SOUR",
    // "REPO", "OBJE"); false when it has none.
    bool load(const char* kind, int id);
    // Adds the panel as the last page of `tabs`, shown only while it has lines.
    void addAsTab(QTabWidget* tabs);
    // Adds the panel inside a captioned group at the end of `layout`, shown
    // only while it has lines.
    void addAsGroup(QBoxLayout* layout, int stretch);
    void Localize();
    // "Other data from the file".
    static QString caption();

    QPlainTextEdit* edFileLines = nullptr;

private:
    void showIn(bool any);

    QTabWidget* tabs_ = nullptr;
    QGroupBox* group_ = nullptr;
};

// The most characters of one kept line the panel shows; a longer line is
// cut there and its full length said (the store keeps it whole).
inline constexpr qsizetype kShownLineChars = 2000;

// The text the panel shows for a record's kept rows: each row's holder as
// its tags ("BIRT › PLAC", a tag's count when it is not the first), then its
// lines indented by their depth below the row's first line, each cut at
// kShownLineChars.
QString fileLinesText(const std::vector<GedcomLinesRow>& rows);

} // namespace kl
