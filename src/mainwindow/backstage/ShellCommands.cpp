/*
 * Connects the main window's skin, colour, about, feedback and web site actions and keeps the look
 * of the ribbon. The look is held in the skin name, ribbonScheme and ribbonAccent; the handlers
 * change these and finish with applyRibbonStyle(), which turns them into style sheets. restore()
 * and store() carry the skin and the colour index between runs. The site commands build their
 * address from the site's base, the interface language and a page number.
 */
#include "mainwindow/backstage/ShellCommands.h"

#include "common/report/TfmFeedback.h"
#include "common/strings/Localizer.h"
#include "common/strings/UIStrings.h"
#include "common/ui/SkinLibrary.h"
#include "common/ui/TfmAbout.h"
#include "mainwindow/TfmMain.h"
#include "mainwindow/backstage/UpdateCheck.h"
#include "platform/settings/Registry.h"
#include "platform/shell/WebLinks.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace kl {

namespace {

// Indexed by ribbonAccent, in the order of the colour menu's entries.
const char* const kAccents[] = {"#c19c00", "#2b579a", "#217346", "#b7472a", "#7a4c9e"};

// Runs a function when any mouse button is released over the watched object. It returns false, so
// the object still receives the event itself.
class LogoClick : public QObject {
public:
    LogoClick(QObject* parent, std::function<void()> fn)
        : QObject(parent)
        , fn_(std::move(fn))
    {
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease)
            fn_();
        return false;
    }

private:
    std::function<void()> fn_;
};

} // namespace

// Gives the path below the site's base for page 1 (support), 2 (home) or 3 (forum). Locale 1031
// gives "de/support.html", "de" and "forum"; 1058 shares the Russian pages with 1049; an unlisted
// locale gives "support.html", an empty path and "forum". An empty result stands for the root as
// well as for an unknown page, so callers check the page number themselves.
QString makerPagePath(int localeId, int tag)
{
    QString lang;
    switch (localeId) {
    case 1031: lang = QStringLiteral("de"); break;
    case 1033: lang = QStringLiteral("en"); break;
    case 1034: lang = QStringLiteral("es"); break;
    case 1036: lang = QStringLiteral("fr"); break;
    case 1040: lang = QStringLiteral("it"); break;
    case 1049:
    case 1058: lang = QStringLiteral("ru"); break;
    default: break;
    }
    switch (tag) {
    case 1:
        return lang.isEmpty() ? QStringLiteral("support.html") : lang + QStringLiteral("/support.html");
    case 2:
        // English and the unlisted languages: the site's root.
        return lang.isEmpty() || lang == QStringLiteral("en") ? QString() : lang;
    case 3:
        // The forum does not go by `lang`: 1033 has its own, and the other locales share one.
        return localeId == 1033 ? QStringLiteral("forum_en") : QStringLiteral("forum");
    default:
        return {};
    }
}

ShellCommands::ShellCommands(TfmMain& window)
    : QObject(&window)
    , w_(window)
{
    setObjectName(QStringLiteral("shellCommands"));
    skinMenu = new QMenu(&window);
    skinMenu->setObjectName(QStringLiteral("dxSkinChooserGallery"));
    auto* skins = new QActionGroup(skinMenu);
    for (const QString& name : SkinLibrary::names()) {
        QAction* a = skinMenu->addAction(name);
        a->setCheckable(true);
        a->setData(name);
        skins->addAction(a);
        connect(a, &QAction::triggered, this, [this, name] { dxSkinChooserGalleryItemSkinChanged(name); });
    }
    QAction* chooser = w_.action(QStringLiteral("dxSkinChooserGalleryItem"));
    chooser->setMenu(skinMenu);
    chooser->setEnabled(true);

    colorMenu = new QMenu(&window);
    colorMenu->setObjectName(QStringLiteral("bnColorShemaMenu"));
    colorGroup = new QActionGroup(colorMenu);
    for (int i = 0; i < 5; ++i) {
        // Created without text; localize() fills it in, at the end of this constructor and after a
        // language switch.
        QAction* a = colorMenu->addAction(QString());
        a->setCheckable(true);
        a->setData(i);
        colorGroup->addAction(a);
        // triggered comes from the user's choice and not from setChecked(), so setColorIndex() can
        // check an entry without running this handler again.
        connect(a, &QAction::triggered, this, [this, i] { bnColorShemaChange(i); });
    }
    w_.action(QStringLiteral("bnColorShema"))->setMenu(colorMenu);

    QAction* disable = w_.action(QStringLiteral("bnDisableSkin"));
    disable->setEnabled(true);
    connect(disable, &QAction::triggered, this, &ShellCommands::bnDisableSkinClick);

    QAction* about = w_.action(QStringLiteral("bnAbout"));
    about->setEnabled(true);
    connect(about, &QAction::triggered, this, &ShellCommands::bnAboutClick);
    QAction* feedback = w_.action(QStringLiteral("bnSendComment"));
    feedback->setEnabled(true);
    connect(feedback, &QAction::triggered, this, &ShellCommands::bnSendCommentClick);
    const char* const pages[] = {"bnSupport", "bnSiteKL", "bnForumKL"};
    for (int tag = 1; tag <= 3; ++tag)
        connect(w_.action(QString::fromLatin1(pages[tag - 1])), &QAction::triggered, this,
                [this, tag] { bnSiteKLClick(tag); });
    w_.imgLogoHeader->installEventFilter(new LogoClick(this, [this] {
        if (!makerSiteUrl().isEmpty())
            bnSiteKLClick(2);
    }));
    updateMakerCommands();
    localize();
    // The program's own skin until the settings say otherwise.
    fSkinName = SkinLibrary::kDefaultSkin;
    // Set before setColorIndex(), which already applies the style and would otherwise use a scheme
    // not yet chosen.
    ribbonScheme = QStringLiteral("White");
    setColorIndex(0);
}

// Without a site address the three commands are disabled, as bnSiteKLClick() would do nothing.
void ShellCommands::updateMakerCommands()
{
    const bool on = !makerSiteUrl().isEmpty();
    for (const char* name : {"bnSupport", "bnSiteKL", "bnForumKL"})
        w_.action(QString::fromLatin1(name))->setEnabled(on);
}

void ShellCommands::localize()
{
    const LocRes names[] = {sViewColorTheme1, sViewColorTheme2, sViewColorTheme3, sViewColorTheme4, sViewColorTheme5};
    const QList<QAction*> entries = colorGroup->actions();
    for (int i = 0; i < entries.size() && i < 5; ++i)
        entries[i]->setText(GetUIString(names[i]));
}

// The index comes from the checked menu entry, not from ribbonAccent. The two can differ, for
// example after bnDisableSkinClick().
int ShellCommands::colorIndex() const
{
    QAction* a = colorGroup->checkedAction();
    return a ? a->data().toInt() : -1;
}

bool ShellCommands::colorBoxEnabled() const
{
    return w_.action(QStringLiteral("bnColorShema"))->isEnabled();
}

// An index outside the menu unchecks all entries and leaves the accent and the drawn style as they
// were. A valid one is checked, becomes the accent and is applied at once.
void ShellCommands::setColorIndex(int index)
{
    const QList<QAction*> entries = colorGroup->actions();
    if (index < 0 || index >= entries.size()) {
        // ExclusiveOptional is the policy that allows no entry to be checked; the usual one
        // returns once all are cleared.
        colorGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (QAction* a : entries)
            a->setChecked(false);
        colorGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        return;
    }
    entries[index]->setChecked(true);
    ribbonAccent = index;
    applyRibbonStyle();
}

void ShellCommands::restore(Registry& reg)
{
    fSkinName = reg.readString(QStringLiteral("Skin"), SkinLibrary::kDefaultSkin).toUpper();
    // A stored number outside the menu is brought to its nearest end: 7 becomes 4, -1 becomes 0.
    setColorIndex(std::clamp(reg.readInteger(QStringLiteral("ColorShema"), 0), 0, 4));
    // An empty name is how store() records that skins are switched off; a missing value gives the
    // default skin instead. The colour entry checked above stays checked, so the next store()
    // keeps it.
    if (fSkinName.isEmpty()) {
        bnDisableSkinClick();
        return;
    }
    // Taken before the skin is applied, because a skin may reset the colour: with "KINWEAVE" and a
    // stored 2, the call below sets 0 and the 2 is then put back.
    const int keep = colorIndex();
    dxSkinChooserGalleryItemSkinChanged(fSkinName);
    // The stored colour wins over the skin's default entry.
    if (colorBoxEnabled() && keep >= 0)
        bnColorShemaChange(keep);
}

void ShellCommands::store(Registry& reg) const
{
    reg.writeString(QStringLiteral("Skin"), fSkinName);
    // With no entry checked the index is -1, and 0 is written instead.
    reg.writeInteger(QStringLiteral("ColorShema"), std::max(0, colorIndex()));
}

// Picks the ribbon scheme that goes with the skin and decides whether the colour box can be used.
// It stays enabled for the names tested here and for OFFICE2010 skins the library contains; any
// other skin disables it.
void ShellCommands::dxSkinChooserGalleryItemSkinChanged(const QString& skinName)
{
    fSkinName = skinName.toUpper();
    QAction* box = w_.action(QStringLiteral("bnColorShema"));
    bool enabled = true;
    if (fSkinName == QStringLiteral("OFFICE2013DARKGRAY"))
        ribbonScheme = QStringLiteral("DarkGray");
    else if (fSkinName == QStringLiteral("OFFICE2013LIGHTGRAY"))
        ribbonScheme = QStringLiteral("LightGray");
    else if (fSkinName == QStringLiteral("OFFICE2013WHITE"))
        ribbonScheme = QStringLiteral("White");
    else if (fSkinName == QStringLiteral("KINWEAVE")) {
        ribbonScheme = QStringLiteral("White");
        setColorIndex(0);
    } else if (fSkinName.startsWith(QStringLiteral("OFFICE2010")) && SkinLibrary::contains(fSkinName))
        ribbonScheme = QStringLiteral("UserSkin");
    else {
        ribbonScheme = QStringLiteral("UserSkin");
        enabled = false;
    }
    box->setEnabled(enabled);
    // A usable colour box needs a checked entry, so the fourth is taken when there is none.
    if (enabled && colorIndex() < 0)
        setColorIndex(3);
    for (QAction* a : skinMenu->actions())
        a->setChecked(a->data().toString() == fSkinName);
    // An unknown name loads nothing; the ribbon is still restyled below.
    if (SkinLibrary::contains(fSkinName))
        LoadSkinFromLibrary(fSkinName);
    // Comes after loading, since the "UserSkin" scheme takes its page colour from the
    // application's palette.
    applyRibbonStyle();
}

// Choosing a colour also switches the ribbon to the "White" scheme. An index out of range keeps
// the accent and only redraws.
void ShellCommands::bnColorShemaChange(int index)
{
    ribbonScheme = QStringLiteral("White");
    if (index >= 0 && index < 5)
        setColorIndex(index);
    applyRibbonStyle();
}

void ShellCommands::bnDisableSkinClick()
{
    fSkinName.clear();
    for (QAction* a : skinMenu->actions())
        a->setChecked(false);
    // The standard look: the platform's own style and palette.
    QApplication::setPalette(QApplication::style()->standardPalette());
    ribbonScheme = QStringLiteral("DarkGray");
    // Set directly and not through setColorIndex(), so the user's checked colour survives in the
    // menu and in the settings while the ribbon shows accent 1.
    ribbonAccent = 1;
    applyRibbonStyle();
}

// Derives everything from ribbonScheme and ribbonAccent and may be called repeatedly. "DarkGray"
// with accent 1 gives a #d4d4d4 page with #2b579a for the border and the application button;
// "White" keeps the initial #ffffff.
void ShellCommands::applyRibbonStyle()
{
    const QString accent = QString::fromLatin1(kAccents[std::clamp(ribbonAccent, 0, 4)]);
    QString page = QStringLiteral("#ffffff");
    if (ribbonScheme == QStringLiteral("LightGray"))
        page = QStringLiteral("#eaeaea");
    else if (ribbonScheme == QStringLiteral("DarkGray"))
        page = QStringLiteral("#d4d4d4");
    else if (ribbonScheme == QStringLiteral("UserSkin"))
        page = QApplication::palette().color(QPalette::Window).name();
    w_.dxRibbon->applicationButton()->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; color: white; padding: 3px 14px; border: none; }").arg(accent));
    // The values are also set as properties, so they can be read from the ribbon without parsing
    // its style sheet.
    w_.dxRibbon->setProperty("colorScheme", ribbonScheme);
    w_.dxRibbon->setProperty("accent", ribbonAccent);
    w_.dxRibbon->setStyleSheet(QStringLiteral("QStackedWidget { background: %1; border-bottom: 2px solid %2; }")
                                   .arg(page, accent));
}

void ShellCommands::bnSiteKLClick(int tag)
{
    const QString base = makerSiteUrl();
    if (base.isEmpty() || tag < 1 || tag > 3)
        return;
    int locale = Localizer::instance().localeId();
    // Without a valid locale the English pages are used.
    if (locale <= 0)
        locale = 1033;
    // The two parts are joined without a separator, so the base has to end with a slash.
    shell::openWebLink(base + makerPagePath(locale, tag));
}

void ShellCommands::bnAboutClick()
{
    // The dialog lives on the stack and is destroyed once execModal() returns.
    TfmAbout about(&w_);
    ui::execModal(about);
}

void ShellCommands::bnSendCommentClick()
{
    ShowFeedback();
}

} // namespace kl
