#include "places_docs/places/TfmPlaceGoogleFind.h"

#include "common/MainState.h"
#include "common/strings/UIStrings.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "platform/settings/Registry.h"
#include "platform/ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace kl {

TfmPlaceGoogleFind::TfmPlaceGoogleFind(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPlaceGoogleFind"));
    setWindowTitle(GetUIString(LocRes::sSearchPlace));
    const int typeMaps = mainState().TypeMaps;
    // No browser without a connection or with maps switched off.
    const bool withMap = typeMaps != 2 && PlaceSearchPanel::online();
    panel = new PlaceSearchPanel(typeMaps, withMap, PlaceSearchPanel::projectLangCode(), this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(panel, 1);
    auto* box = new QDialogButtonBox(this);
    bnOk = box->addButton(GetUIString(LocRes::sSelect), QDialogButtonBox::AcceptRole);
    bnOk->setObjectName(QStringLiteral("bnOk"));
    bnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    bnCancel = box->addButton(GetUIString(LocRes::sCancel).remove(QLatin1Char('&')), QDialogButtonBox::RejectRole);
    bnCancel->setObjectName(QStringLiteral("bnCancel"));
    bnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(bnOk, &QPushButton::clicked, this, &TfmPlaceGoogleFind::accept);
    connect(bnCancel, &QPushButton::clicked, this, &TfmPlaceGoogleFind::reject);
    outer->addWidget(box);
    connect(panel, &PlaceSearchPanel::searchRequested, this, [this] { panel->bnSearchClick(false); });
    resize(1000, 640);
}

void TfmPlaceGoogleFind::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    Registry::restorePlacement(this, QString::fromLatin1(kRegistryKey));
    applyMainFont(this);
    panel->edPlaceName->setFocus();
    // Opened with a name: one search, at the first showing only (an error box
    // closing would otherwise activate the window into another search).
    if (!panel->edPlaceName->text().trimmed().isEmpty())
        QTimer::singleShot(0, this, [this] { panel->bnSearchClick(false); });
}

void TfmPlaceGoogleFind::accept()
{
    if (!panel->hasResults()) {
        ui::messageBox(GetUIString(LocRes::sWarnSelectPlace), GetUIString(LocRes::sWarning), static_cast<int>(ui::Button::Ok),
                       ui::Icon::Warning, ui::Button::Ok, this);
        return;
    }
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::accept();
}

void TfmPlaceGoogleFind::reject()
{
    Registry::savePlacement(this, QString::fromLatin1(kRegistryKey));
    QDialog::reject();
}

} // namespace kl
