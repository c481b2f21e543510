#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kl {

class PlaceLookupProvider;
class TcxPlaceEditM;

// The place fields of a person-entry dialog: the web lookup of typed names
// (read once, when the dialog creates the controller: "CountLetter",
// "SearchGoogle", "GeocodingURL" under "SOFTWARE\KL\fmSetup" and whether the
// machine is online), the place finder behind each field's button, and the
// change mark of the dialog. The person editor, the child dialog and the
// family wizard share it.
class PlaceFieldController : public QObject {
    Q_OBJECT
public:
    // `changed` runs after the user typed into a field or picked a place (none: no mark).
    PlaceFieldController(QWidget* dialog, std::function<void()> changed);
    ~PlaceFieldController() override;

    void attach(TcxPlaceEditM* field);
    // The place finder for a field (its button).
    void pickPlace(TcxPlaceEditM* field);

    int fCountLetter = 4;
    bool fSearchGoogle = true;
    QString fGeocodingURL;
    bool fOnline = false;
    PlaceLookupProvider* provider() const { return provider_.get(); }

    // Test seam: the online state the controller reads at creation.
    static void setOnlineForTests(int state); // -1 ask the system, 0 offline, 1 online
    // Test seam: the project language sent with the lookups (empty: the open project's).
    static void setLangForTests(const QString& code);

private:
    QWidget* dialog_;
    std::function<void()> changed_;
    std::unique_ptr<PlaceLookupProvider> provider_;
    std::vector<TcxPlaceEditM*> fields_;
};

} // namespace kl
