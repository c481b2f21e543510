#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace kl {

class DateField;
class TcxDateEditM;
class TfmPers;

// Fills a person editor: the burial fields, a stored person, the presets of a
// new person or relative, the display-name template, the fixed events'
// details and the facts panel. It holds no state of its own: everything it
// reads or sets lives in the editor.
class PersonLoader {
public:
    explicit PersonLoader(TfmPers& editor) : fm(editor) {}

    void prepare(int mode, const QString& kind, int relPersId, int secondPersId, int persId);
    void LoadPerson();
    void ApplyNewPersonPresets();
    void LoadNameTemplate(const QString& sex);
    void LoadFixedEvents();
    void AddDefaultEventRole(int type);
    void BuildFactsPanel();

private:
    void loadDeath(const std::vector<QVariant>& p);
    void loadDateField(TcxDateEditM* edit, DateField* field, const QVariant& dateId);
    void clearFactsPanel();

    TfmPers& fm;
};

} // namespace kl
