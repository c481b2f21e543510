#include "common/utils/ValueText.h"

#include "platform/core/Error.h"
#include "platform/text/Format.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <cmath>

namespace kl {

namespace {

// Windows system colour indexes and the palette roles that stand for them here.
QPalette::ColorRole systemColorRole(int index, QPalette::ColorGroup& group)
{
    group = QPalette::Active;
    switch (index) {
    case 1:  // desktop
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 30: // menu bar
        return QPalette::Window;
    case 5: // window
        return QPalette::Base;
    case 6:  // window frame
    case 21: // 3D dark shadow
        return QPalette::Shadow;
    case 7: // menu text
        return QPalette::WindowText;
    case 8:  // window text
    case 19: // inactive caption text
        return QPalette::Text;
    case 2:  // active caption
    case 13: // highlight
    case 27: // gradient active caption
    case 29: // menu highlight
        return QPalette::Highlight;
    case 3:  // inactive caption
    case 16: // button shadow
    case 28: // gradient inactive caption
        return QPalette::Mid;
    case 9:  // caption text
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 12: // application workspace
        return QPalette::Dark;
    case 17: // grey text
        group = QPalette::Disabled;
        return QPalette::Text;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 22: // 3D light
        return QPalette::Midlight;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    case 26: // hot-tracked item
        return QPalette::Link;
    default: // 0 scroll bar, 15 button face and the rest
        return QPalette::Button;
    }
}

} // namespace

int VarToInt(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString VarToSqlID(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    bool ok = false;
    qint64 id = 0;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        id = value.toLongLong(&ok);
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        ok = std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15;
        id = static_cast<qint64>(d);
        break;
    }
    default: {
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]{1,18}$"));
        const QString text = value.toString().trimmed();
        if (wholeNumber.match(text).hasMatch())
            id = text.toLongLong(&ok);
        break;
    }
    }
    if (!ok)
        throw Error(QStringLiteral("Not a record id: \"%1\"").arg(value.toString()));
    return id == 0 ? QStringLiteral("null") : QString::number(id);
}

QString ColorToHtml(int color)
{
    quint32 rgb = static_cast<quint32>(color);
    if (color < 0) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = systemColorRole(color & 0xFF, group);
        const QPalette palette = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? QGuiApplication::palette()
            : QPalette();
        const QColor c = palette.color(group, role);
        rgb = static_cast<quint32>(c.red()) | (static_cast<quint32>(c.green()) << 8)
            | (static_cast<quint32>(c.blue()) << 16);
    }
    return QStringLiteral("#%1%2%3")
        .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString LatLongToText(bool latitude, double degrees, const QLocale& locale)
{
    const QString letter = latitude ? (degrees >= 0 ? QStringLiteral("N") : QStringLiteral("S"))
                                    : (degrees >= 0 ? QStringLiteral("E") : QStringLiteral("W"));
    // Whole hundredths of a second, so that rounding carries into minutes and degrees.
    const qint64 hundredths = std::llround(std::fabs(degrees) * 360000.0);
    const qint64 deg = hundredths / 360000;
    const qint64 min = (hundredths % 360000) / 6000;
    const double sec = static_cast<double>(hundredths % 6000) / 100.0;
    return text::FormatLocale(locale, u"%d° %d' %n'' %s", {deg, min, sec, letter});
}

QString HtmlToText(const QString& html)
{
    static const QString marker = QStringLiteral("&crlf;");
    // A line break, a paragraph, a division, a list item, a table row or a
    // heading ends a line; a table cell is followed by a blank, so that the
    // words of two blocks never run together.
    static const QRegularExpression lineEnd(QStringLiteral("(<br\\s*/?>|</(?:p|div|li|tr|h[1-6])\\s*>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cellEnd(QStringLiteral("(</t[dh]\\s*>)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blanksAtBreak(QStringLiteral(" *\r\n *"));
    QString s = html;
    s.replace(lineEnd, QStringLiteral("\\1") + marker);
    s.replace(cellEnd, QStringLiteral("\\1 "));

    QString out;
    out.reserve(s.size());
    bool inTag = false;
    bool blank = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            out += c;
            blank = false;
        } else if (c == u'<') {
            inTag = true;
        } else if (c == u'>') {
            inTag = false;
        } else if (inTag) {
            continue;
        } else if (c == u'\t' || c == u' ') {
            // A run of blanks, also one cut by a tag ("of <a>www</a>"), is
            // one blank between words.
            blank = true;
        } else {
            if (blank && !out.isEmpty() && !out.endsWith(u'\n') && !out.endsWith(u'\r'))
                out += u' ';
            blank = false;
            out += c;
        }
    }
    out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    out.replace(marker, QStringLiteral("\r\n"));
    out.replace(blanksAtBreak, QStringLiteral("\r\n"));
    return out;
}

QString FileSizeText(qint64 size, const QLocale& locale)
{
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    constexpr qint64 gb = mb * 1024;
    if (size < kb)
        return text::FormatLocale(locale, u"%d байт", {size});
    if (size < mb)
        return text::FormatLocale(locale, u"%.1f Кб", {static_cast<double>(size) / kb});
    if (size < gb)
        return text::FormatLocale(locale, u"%.1f Мб", {static_cast<double>(size) / mb});
    return text::FormatLocale(locale, u"%.1f Гб", {static_cast<double>(size) / gb});
}

} // namespace kl
