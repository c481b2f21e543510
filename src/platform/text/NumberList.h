#pragma once

#include <QChar>
#include <QStringView>

namespace kl::text {

// Reads the numbers of an SVG list ("1 2,3 -4.5e1"), as path data, points,
// view boxes and transforms write them: blanks and commas separate them, and
// a sign or a second dot starts the next number. Digits are ASCII, as the
// grammar has them.
class NumberList {
public:
    explicit NumberList(QStringView text)
        : s_(text)
    {
    }
    // True when only separators are left.
    bool atEnd();
    // The next character after the separators, or a null character at the end.
    QChar peek();
    // Steps over the character peek() gave.
    void advance() { ++i_; }
    // The next number. False, with nothing taken, when no number starts here;
    // false, with its text taken, when that text is no double.
    bool read(double* out);

private:
    void skip();
    QStringView s_;
    qsizetype i_ = 0;
};

} // namespace kl::text
