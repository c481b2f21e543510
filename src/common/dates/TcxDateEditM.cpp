#include "common/dates/TcxDateEditM.h"

#include "common/MainState.h"
#include "common/dates/DateWords.h"
#include "common/strings/UIStrings.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QStyle>

namespace kl {

TcxDateEditM::TcxDateEditM(QWidget* parent)
    : QLineEdit(parent)
{
    // DATE_STR holds at most 100 characters.
    setMaxLength(100);
    button_ = addAction(QIcon::fromTheme(QStringLiteral("x-office-calendar"),
                                         style()->standardIcon(QStyle::SP_FileDialogDetailedView)),
                        QLineEdit::TrailingPosition);
    button_->setToolTip(GetUIString(sSelectDate));
    connect(button_, &QAction::triggered, this, &TcxDateEditM::buttonClicked);
    connect(this, &QLineEdit::textEdited, this, &TcxDateEditM::typed);
}

TcxDateEditM::~TcxDateEditM() = default;

std::optional<QString> autoSeparatedText(const QString& text, QChar digit, int dateFormat)
{
    if (!digit.isDigit() || digit.unicode() > 127)
        return std::nullopt;
    const QString sep = dateSeparator(dateFormat);
    if (sep.isEmpty())
        return std::nullopt;
    // The separators are added when the digit after them is typed, and the
    // first one only when the fifth digit shows that the text is more than a
    // year ("1900" stays "1900"; "05031900" becomes "05.03.1900"), and only
    // while the text is laid out as the separators would lay it out: once the
    // user typed a separator of their own ("5.3"), none is added.
    const bool yearFirst = dateFormat >= 3 && dateFormat <= 5;
    auto digitsOnly = [](QStringView part) {
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    const qsizetype n = text.size();
    if (n == 4 && digitsOnly(text))
        return yearFirst ? QString(text + sep + digit) : QString(text.left(2) + sep + text.mid(2) + sep + digit);
    // The second part typed after a separator the user typed after the first.
    const qsizetype first = yearFirst ? 4 : 2;
    const bool secondDue = n == first + sep.size() + 2 && digitsOnly(QStringView(text).left(first))
                           && QStringView(text).mid(first, sep.size()) == sep
                           && digitsOnly(QStringView(text).mid(first + sep.size()));
    if (secondDue)
        return QString(text + sep + digit);
    return std::nullopt;
}

void TcxDateEditM::keyPressEvent(QKeyEvent* event)
{
    const bool on = autoSeparators_ == AutoSeparators::Always
                    || (autoSeparators_ == AutoSeparators::FromSettings && mainState().AutoSepar);
    const QString key = event->text();
    if (on && key.size() == 1 && !isReadOnly()) {
        if (const auto next = autoSeparatedText(text(), key[0], mainState().fDateFormat);
            next && next->size() <= maxLength()) {
            setText(*next);
            setCursorPosition(static_cast<int>(next->size()));
            event->accept();
            Q_EMIT typed(*next);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kl
