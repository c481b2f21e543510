#include "editors/PlaceFieldController.h"

#include "common/places/GeocodingProvider.h"
#include "common/places/TcxPlaceEditM.h"
#include "common/utils/LangCodes.h"
#include "database/TdmMain.h"
#include "common/utils/SystemInfo.h"
#include "editors/EditorServices.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ThemeIcon.h"
#include "common/strings/UIStrings.h"

#include <QAction>
#include <QSignalBlocker>

namespace kl {

namespace {
int& onlineOverride()
{
    static int state = -1;
    return state;
}
const QString kDefaultUrl = QString::fromLatin1(kDefaultGeocodingUrl);
QString& langSeam()
{
    static QString code;
    return code;
}
QString langCode()
{
    if (!langSeam().isEmpty())
        return langSeam();
    if (!dmMain || !dmMain->ADOConnectionM.isOpen())
        return QStringLiteral("RU");
    return GetProjectLangCode(dmMain->ADOConnectionM);
}
} // namespace

void PlaceFieldController::setLangForTests(const QString& code)
{
    langSeam() = code;
}

void PlaceFieldController::setOnlineForTests(int state)
{
    onlineOverride() = state;
}

PlaceFieldController::PlaceFieldController(QWidget* dialog, std::function<void()> changed)
    : QObject(dialog)
    , dialog_(dialog)
    , changed_(std::move(changed))
{
    Registry reg;
    if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false)) {
        fCountLetter = reg.readInteger(QStringLiteral("CountLetter"), 4);
        fSearchGoogle = reg.readBool(QStringLiteral("SearchGoogle"), true);
        fGeocodingURL = reg.readString(QStringLiteral("GeocodingURL"));
    }
    if (fGeocodingURL.isEmpty())
        fGeocodingURL = kDefaultUrl;
    fOnline = onlineOverride() >= 0 ? onlineOverride() == 1 : IsInternetConnected();
    if (fSearchGoogle && fOnline)
        provider_ = std::make_unique<GeocodingProvider>(GeocodingSettings::fromRegistry(langCode()));
}

PlaceFieldController::~PlaceFieldController() = default;

void PlaceFieldController::attach(TcxPlaceEditM* field)
{
    fields_.push_back(field);
    field->setLookup(provider_.get(), fCountLetter);
    connect(field, &TcxPlaceEditM::placeTextChanged, this, [this] {
        if (changed_)
            changed_();
    });
    // A typed text that is also a suggestion's counts as chosen when the field is left.
    connect(field, &QLineEdit::editingFinished, this, [this, field] {
        if (fSearchGoogle)
            field->resolveText();
    });
    connect(field, &TcxPlaceEditM::suggestionChosen, this, [this] {
        if (changed_)
            changed_();
    });
    if (editorServices().placeFind) {
        auto* pick = field->addAction(ui::themedIcon({QStringLiteral("edit-find")}, ui::badgeIcon(QStringLiteral("…"), Qt::darkCyan)),
                                      QLineEdit::TrailingPosition);
        pick->setToolTip(GetUIString(LocRes::sSelectPlace));
        connect(pick, &QAction::triggered, this, [this, field] { pickPlace(field); });
    }
}

void PlaceFieldController::pickPlace(TcxPlaceEditM* field)
{
    if (!editorServices().placeFind)
        return;
    const auto result = editorServices().placeFind(dialog_, field->text());
    if (!result)
        return;
    const QString text = applyPlaceFinderResult(field->PlaceData, *result);
    {
        const QSignalBlocker block(field);
        field->setText(text);
    }
    if (changed_)
        changed_();
}

} // namespace kl
