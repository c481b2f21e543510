#include "common/strings/UIStrings.h"

#include "common/strings/Localizer.h"

#include <QVariant>

namespace kl {

namespace {
struct Entry {
    const char* key;
    const char* text;
};
const Entry kEntries[] = {
#define KL_STR(key, text) {#key, text},
#include "common/strings/UIStringTable.inc"
#undef KL_STR
};
} // namespace

QString UIStringName(LocRes key)
{
    return key >= 0 && key < LocResCount ? QString::fromLatin1(kEntries[key].key) : QString();
}

QString GetUIString(LocRes key)
{
    if (key < 0 || key >= LocResCount)
        return {};
    const QString t = Localizer::instance().translation(QString::fromLatin1(kEntries[key].key));
    return t.isNull() ? QString::fromUtf8(kEntries[key].text) : t;
}

QString GetUIStringByText(const QString& english)
{
    for (const Entry& e : kEntries)
        if (QString::fromUtf8(e.text) == english) {
            const QString t = Localizer::instance().translation(QString::fromLatin1(e.key));
            if (!t.isNull())
                return t;
        }
    return english;
}

QString FormatUI(const QString& pattern, const QVariantList& args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar k = pattern.at(i + 1);
            if (k == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (k == QLatin1Char('s') || k == QLatin1Char('d')) {
                out += args.value(next++).toString();
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace kl
