#include "places_docs/places/PlaceWindows.h"

#include "editors/EditorServices.h"
#include "places_docs/places/PlaceSearchPanel.h"
#include "places_docs/places/TfmPlace.h"
#include "places_docs/places/TfmPlaceFind.h"
#include "places_docs/places/TfmPlaceGoogleFind.h"
#include "platform/settings/Registry.h"
#include "platform/ui/ModalRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace kl {

void installPlaceWindows()
{
    editorServices().placeFind = [](QWidget* parent, const QString& text) -> std::optional<PlaceFinderResult> {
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
        details = d.panel->result().dxMestoDetail;
        autogen = d.panel->cbAutogen->isChecked();
        return true;
    });
}

} // namespace kl
