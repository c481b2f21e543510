#pragma once
// Helpers that the template settings dialog's source files share: its
// pages, its values and its preview.

#include "charts/templates/TfmTreeSetup.h"
#include "common/strings/UIStrings.h"

#include <QIcon>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QSpinBox;
class QWidget;

namespace kl::db {
class Connection;
}

namespace kl::charts {

class ColorPicker;

namespace tree_setup {

// The open master and project databases; null when closed.
db::Connection* masterDb();
db::Connection* projectDb();

inline QString S(LocRes key) { return GetUIString(key); }

// A theme icon, or a drawn mark where the desktop's theme has none.
QIcon icon(const char* name);

// A combo box item: its code, " - " and the text.
void fillCodes(QComboBox* box, const QStringList& texts);
// The dash kinds of frames and lines.
QStringList dashTexts();

QSpinBox* spin(QWidget* parent, const char* name, int min, int max);
QComboBox* combo(QWidget* parent, const char* name);
ColorPicker* picker(QWidget* parent, const char* name);

template<class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Selects the item of a code; the code of the selected item (0 when none).
void setIndex(QComboBox* box, int code);
int code(const QComboBox* box);

// A card field's name in the field grid; a line break's caption for tag -1.
QString fieldCaption(int tag);

// One row of the lines page: its kind, size and colour controls (no colour:
// null) and the template columns they edit.
struct LineRow {
    const char* caption;
    QComboBox* TfmTreeSetup::*type;
    const char* typeName;
    QSpinBox* TfmTreeSetup::*size;
    const char* sizeName;
    ColorPicker* TfmTreeSetup::*color;
    const char* colorName;
    int TemplateRow::*typeColumn;
    int TemplateRow::*sizeColumn;
    int TemplateRow::*colorColumn;
    // Whether the preview draws the row's line (its change redraws the preview).
    bool previewed;
};
const std::vector<LineRow>& lineRows();

} // namespace tree_setup
} // namespace kl::charts
