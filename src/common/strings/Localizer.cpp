#include "common/strings/Localizer.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace kl {

namespace {

struct LocaleRow {
    int id;
    QLocale::Language language;
    QLocale::Territory territory;
};

const LocaleRow kLocales[] = {
    {1025, QLocale::Arabic, QLocale::SaudiArabia},  {1026, QLocale::Bulgarian, QLocale::Bulgaria},
    {1029, QLocale::Czech, QLocale::CzechRepublic},  {1030, QLocale::Danish, QLocale::Denmark},
    {1031, QLocale::German, QLocale::Germany},       {1032, QLocale::Greek, QLocale::Greece},
    {1033, QLocale::English, QLocale::UnitedStates}, {1034, QLocale::Spanish, QLocale::Spain},
    {1035, QLocale::Finnish, QLocale::Finland},      {1036, QLocale::French, QLocale::France},
    {1037, QLocale::Hebrew, QLocale::Israel},        {1038, QLocale::Hungarian, QLocale::Hungary},
    {1040, QLocale::Italian, QLocale::Italy},        {1041, QLocale::Japanese, QLocale::Japan},
    {1043, QLocale::Dutch, QLocale::Netherlands},    {1044, QLocale::NorwegianBokmal, QLocale::Norway},
    {1045, QLocale::Polish, QLocale::Poland},        {1046, QLocale::Portuguese, QLocale::Brazil},
    {1048, QLocale::Romanian, QLocale::Romania},     {1049, QLocale::Russian, QLocale::Russia},
    {1050, QLocale::Croatian, QLocale::Croatia},     {1051, QLocale::Slovak, QLocale::Slovakia},
    {1053, QLocale::Swedish, QLocale::Sweden},       {1055, QLocale::Turkish, QLocale::Turkey},
    {1058, QLocale::Ukrainian, QLocale::Ukraine},    {1059, QLocale::Belarusian, QLocale::Belarus},
    {1061, QLocale::Estonian, QLocale::Estonia},     {1062, QLocale::Latvian, QLocale::Latvia},
    {1063, QLocale::Lithuanian, QLocale::Lithuania}, {1087, QLocale::Kazakh, QLocale::Kazakhstan},
    {2057, QLocale::English, QLocale::UnitedKingdom},
};

QString valueText(QString v)
{
    // " \n" stands for a line break; "\\n" for a backslash and n.
    static const QRegularExpression br(QStringLiteral(" \\\\[nN]"));
    v.replace(br, QStringLiteral("\r\n"));
    v.replace(QStringLiteral("\\\\n"), QStringLiteral("\\n"));
    return v.size() >= 2 ? v.mid(1, v.size() - 2) : QString(QLatin1String(""));
}

} // namespace

Localizer& Localizer::instance()
{
    static Localizer l;
    return l;
}

QString localeDisplayName(int localeId)
{
    for (const LocaleRow& r : kLocales)
        if (r.id == localeId)
            return QLocale::languageToString(r.language);
    return QStringLiteral("<unknown>");
}

int windowsLocaleId(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return 1033;
    for (const LocaleRow& r : kLocales)
        if (r.language == locale.language() && r.territory == locale.territory())
            return r.id;
    for (const LocaleRow& r : kLocales)
        if (r.language == locale.language())
            return r.id;
    return 1033;
}

bool Localizer::loadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray raw = f.readAll();
    QString text;
    if (raw.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(raw.mid(2));
    else if (raw.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(raw.mid(3));
    else
        text = QString::fromUtf8(raw);
    const int before = current_;
    languages_.clear();
    Language* section = nullptr;
    bool custom = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            custom = name.compare(QStringLiteral("Custom Resource Strings"), Qt::CaseInsensitive) == 0;
            section = nullptr;
            if (!custom) {
                Language l;
                l.localeId = name.toInt();
                l.name = localeDisplayName(l.localeId);
                languages_.push_back(l);
                section = &languages_.back();
            }
            continue;
        }
        const int eq = static_cast<int>(line.indexOf(QLatin1Char('=')));
        if (eq <= 0 || !section)
            continue;
        section->lines.insert(line.left(eq).trimmed().toUpper(), valueText(line.mid(eq + 1).trimmed()));
    }
    if (current_ >= languages_.size())
        current_ = static_cast<int>(languages_.size()) - 1;
    if (before != current_)
        Q_EMIT translated();
    return true;
}

void Localizer::clear()
{
    const bool changed = current_ != -1;
    languages_.clear();
    current_ = -1;
    active_ = false;
    if (changed)
        Q_EMIT translated();
}

void Localizer::setLanguageIndex(int index)
{
    if (index < 0)
        index = -1;
    if (index >= languages_.size())
        index = static_cast<int>(languages_.size()) - 1;
    if (index == current_)
        return;
    current_ = index;
    Q_EMIT translated();
}

void Localizer::setLanguageByLocale(int localeId)
{
    for (int i = 0; i < languages_.size(); ++i)
        if (languages_.at(i).localeId == localeId) {
            setLanguageIndex(i);
            return;
        }
}

int Localizer::currentLocaleId() const
{
    return current_ >= 0 && current_ < languages_.size() ? languages_.at(current_).localeId : 1033;
}

QString Localizer::translation(const QString& key) const
{
    if (!active_ || current_ < 0 || current_ >= languages_.size())
        return {};
    const auto& lines = languages_.at(current_).lines;
    const auto it = lines.constFind(key.toUpper());
    return it == lines.constEnd() ? QString() : it.value();
}

} // namespace kl
