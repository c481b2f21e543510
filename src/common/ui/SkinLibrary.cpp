/*
 * Turns a skin name into a QPalette from a built-in colour table and applies it to the running
 * application. A lookup goes through one case-insensitive search, which serves the existence test
 * and the palette alike. Applying a skin resolves the name first and touches the application
 * afterwards.
 */
#include "common/ui/SkinLibrary.h"

#include "platform/core/Error.h"

#include <QApplication>
#include <QStyleFactory>

namespace kl {

namespace {

// Colours are 0xRRGGBB with no alpha byte; QColor::fromRgb makes them opaque.
struct SkinColours {
    const char* name;
    QRgb window;
    QRgb windowText;
    QRgb base;
    QRgb alternateBase;
    QRgb text;
    QRgb button;
    QRgb buttonText;
    QRgb highlight;
    QRgb highlightedText;
    QRgb link;
};

// Colours in the spirit of each name: warm paper for the program's own skin,
// the office suites' whites, greys, blue, black and silver for the others.
constexpr SkinColours kSkins[] = {
    {"KINWEAVE", 0xF4EBDD, 0x3B2A1E, 0xFFFBF4, 0xF7EFE3, 0x2E2117, 0xEADBC6, 0x3B2A1E, 0x9A6B3F, 0xFFFFFF, 0x7A4B1F},
    {"OFFICE2013WHITE", 0xFFFFFF, 0x262626, 0xFFFFFF, 0xF5F5F5, 0x262626, 0xF3F3F3, 0x262626, 0x2B579A, 0xFFFFFF,
     0x2B579A},
    {"OFFICE2013LIGHTGRAY", 0xF3F3F3, 0x262626, 0xFFFFFF, 0xEDEDED, 0x262626, 0xE5E5E5, 0x262626, 0x2B579A, 0xFFFFFF,
     0x2B579A},
    {"OFFICE2013DARKGRAY", 0xC6C6C6, 0x1E1E1E, 0xF0F0F0, 0xE2E2E2, 0x1E1E1E, 0xB8B8B8, 0x1E1E1E, 0x2B579A, 0xFFFFFF,
     0x1F3F70},
    {"OFFICE2010BLUE", 0xDCE6F4, 0x1E395B, 0xFFFFFF, 0xEEF3FA, 0x1E395B, 0xCFDDEE, 0x1E395B, 0x3D6AA2, 0xFFFFFF,
     0x15428B},
    {"OFFICE2010BLACK", 0x3B3B3B, 0xF0F0F0, 0x262626, 0x303030, 0xF0F0F0, 0x4A4A4A, 0xF0F0F0, 0xC8A24A, 0x1E1E1E,
     0xE8C46A},
    {"OFFICE2010SILVER", 0xE9ECEF, 0x2B2B2B, 0xFFFFFF, 0xF3F5F7, 0x2B2B2B, 0xDDE1E6, 0x2B2B2B, 0x6D8DB3, 0xFFFFFF,
     0x3E5F8A},
};

// Returns a pointer into the static table, or null for an unknown name; callers must check it.
const SkinColours* find(const QString& name)
{
    for (const SkinColours& s : kSkins)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

} // namespace

// The list comes from the SkinNames string, not from kSkins, so a skin added to one must be added
// to the other under the same name.
QStringList SkinLibrary::names()
{
    return SkinNames.split(QLatin1Char(','));
}

bool SkinLibrary::contains(const QString& name)
{
    return find(name) != nullptr;
}

QPalette SkinLibrary::palette(const QString& name)
{
    const SkinColours* s = find(name);
    if (!s)
        throw Error(QStringLiteral("Skin \"%1\" not found").arg(name));
    // This constructor derives the remaining roles, such as light, mid and dark, from the button
    // and window colours; the lines below then set the roles the table names.
    QPalette p(QColor::fromRgb(s->button), QColor::fromRgb(s->window));
    p.setColor(QPalette::WindowText, QColor::fromRgb(s->windowText));
    p.setColor(QPalette::Base, QColor::fromRgb(s->base));
    p.setColor(QPalette::AlternateBase, QColor::fromRgb(s->alternateBase));
    p.setColor(QPalette::Text, QColor::fromRgb(s->text));
    p.setColor(QPalette::Button, QColor::fromRgb(s->button));
    p.setColor(QPalette::ButtonText, QColor::fromRgb(s->buttonText));
    p.setColor(QPalette::Highlight, QColor::fromRgb(s->highlight));
    p.setColor(QPalette::HighlightedText, QColor::fromRgb(s->highlightedText));
    p.setColor(QPalette::Link, QColor::fromRgb(s->link));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgb(s->base));
    p.setColor(QPalette::ToolTipText, QColor::fromRgb(s->text));
    p.setColor(QPalette::PlaceholderText, QColor::fromRgb(s->text).lighter(180));
    // Disabled text halfway between the text and the window colour, for light and dark skins alike.
    const QColor disabled = QColor::fromRgb((qRed(s->windowText) + qRed(s->window)) / 2,
                                            (qGreen(s->windowText) + qGreen(s->window)) / 2,
                                            (qBlue(s->windowText) + qBlue(s->window)) / 2);
    // Must follow the calls above, because setColor without a group writes the disabled group too.
    // For KINWEAVE the result is (151, 138, 125), for instance red (59 + 244) / 2 = 151.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    return p;
}

bool InitSkinLibrary()
{
    return true;
}

void LoadSkinFromLibrary(const QString& skinName)
{
    const QPalette p = SkinLibrary::palette(skinName);
    // Without a QApplication there is no widget style to set, and the call merely checks the name.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        QApplication::setPalette(p);
    }
}

} // namespace kl
