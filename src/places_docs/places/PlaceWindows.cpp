/*
 * Runs the place dialogs modally and passes their values in and out as plain structs, so callers
 * need not know the dialog classes. The run functions write to the caller's variables after the
 * dialog was accepted and leave them untouched when it was cancelled. installPlaceWindows stores
 * two callbacks, one in editorServices() and one in TfmPlace; it has to run before a place editor
 * is prepared, because TfmPlace hides its search button while no runner is set.
 */
#include "places_docs/places/PlaceWindows.h"

#include "editors/EditorServices.h"
#include "places_docs/places/PlaceDialogs.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "places_docs/places/TfmPlaceGoogleFind.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace kl {

bool runPlaceNameDialog(QWidget* parent, const QString& caption, PlaceNameDialogValues& values)
{
    TfmPlaceName d(parent);
    d.setWindowTitle(caption);
    d.edPlaceName->setText(values.placeName);
    d.setDates(values.dateStart, values.dateEnd);
    d.edPlaceNameHistory->setText(values.longName);
    d.edPlaceNameShortHistory->setText(values.shortName);
    d.edNotes->setPlainText(values.notes);
    if (ui::execModal(d) != QDialog::Accepted)
        return false;
    // The place name is not read back; it was shown for orientation.
    values.dateStart = d.dateStart();
    values.dateEnd = d.dateEnd();
    values.longName = d.edPlaceNameHistory->text();
    values.shortName = d.edPlaceNameShortHistory->text();
    values.notes = d.edNotes->toPlainText();
    return true;
}

bool runPlaceGoogleFind(QWidget* parent, MestoRow& result, std::vector<MestoDetailRow>& details)
{
    TfmPlaceGoogleFind d(parent);
    {
        // Blocked signals keep slots connected to the combo from running for this preset.
        const QSignalBlocker block(d.panel->cbMapType);
        d.panel->cbMapType->setCurrentIndex(0);
    }
    d.panel->edPlaceName->clear();
    if (ui::execModal(d) != QDialog::Accepted)
        return false;
    result = d.panel->chosen();
    details = d.panel->chosenDetails();
    return true;
}

void installPlaceWindows()
{
    editorServices().placeFind = [](QWidget* parent, const QString& text) -> std::optional<PlaceFinderResult> {
        // Stays true when the settings key cannot be opened; true is also the fallback handed to
        // readBool.
        bool searchGoogle = true;
        Registry reg;
        if (reg.openKey(QStringLiteral("SOFTWARE\\KL\\fmSetup"), false))
            searchGoogle = reg.readBool(QStringLiteral("SearchGoogle"), true);
        TfmPlaceFind d(searchGoogle, parent);
        d.openTree();
        d.panel->edPlaceName->setText(text);
        if (ui::execModal(d) != QDialog::Accepted)
            return std::nullopt;
        return d.choice();
    };
    TfmPlace::setSearchRunner([](QWidget* parent, const QString& name, MestoRow& result, std::vector<MestoDetailRow>& details,
                                 bool& autogen) {
        TfmPlaceGoogleFind d(parent);
        {
            const QSignalBlocker block(d.panel->cbMapType);
            d.panel->cbMapType->setCurrentIndex(0);
        }
        d.panel->edPlaceName->setText(name);
        if (ui::execModal(d) != QDialog::Accepted)
            return false;
        result = d.panel->chosen();
        // Hands over the panel's whole component list, unlike runPlaceGoogleFind.
        // TfmPlace::takeGeocodeResult then keeps the entries whose MESTO_ID matches the chosen
        // result and whose IS_LOAD is set.
        details = d.panel->result().dxMestoDetail;
        autogen = d.panel->cbAutogen->isChecked();
        return true;
    });
}

} // namespace kl
