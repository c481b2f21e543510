#pragma once

#include <QVariant>

class QComboBox;
class QLineEdit;
class QWidget;

namespace kl {

// A named text field taking at most `maxLength` characters (0: no limit of ours).
QLineEdit* textField(QWidget* parent, const char* name, int maxLength = 0);
// A nullable calendar date typed as "yyyy-MM-dd", the form the project stores.
QLineEdit* isoDateField(QWidget* parent, const char* name);
// The stored form of such a field: the ISO text, null when empty; `ok` turns
// false for text that is no date.
QVariant isoDateValue(const QLineEdit* field, bool& ok);
// Fills a combo box with the entries of a project dictionary (DICT_VAL.DICT_TYPE),
// their DICT_ID as the value; nothing is chosen.
void fillDictionaryBox(QComboBox* box, int dictType);

} // namespace kl
