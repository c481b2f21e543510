#pragma once

#include "platform/core/CloseRequest.h"

#include <QDialog>
#include <QJsonObject>
#include <QString>

#include <functional>

class QBoxLayout;
class QPushButton;
class QRect;

namespace kl {

// The base of the record editors: the open mode and caption, the two change
// marks, the decision whether the window may close around the editor's own
// save, placement under a registry key, F1 to a help topic and the marks of
// required fields. Everything works without exec(): tests call accept() and
// reject() (or the buttons' clicks) and look at result() and the database.
class RecordEditor : public QDialog {
    Q_OBJECT
public:
    enum Mode { ModeNew = 0, ModeEdit = 1, ModeView = 2 };

    RecordEditor(const QString& registryKey, QWidget* parent = nullptr);
    ~RecordEditor() override;

    int mode() const { return fMode; }
    // Stores the mode and sets the caption; view mode disables OK.
    void SetMode(int mode, const QString& caption);

    // Every change the user makes to the record goes through here.
    void markChanged();
    // The new mode's baseline: OK always saves a new record; the question on
    // closing depends on what the user did since the first showing.
    void resetBaseline();

    int fMode = ModeNew;
    bool fModified = false;
    bool fUserEdited = false;
    bool fShown = false;

    // Help topics for the new mode and for editing and viewing.
    void setHelpContexts(int newContext, int editContext);
    int helpContext() const;

    // Marks a field that still needs a value (or clears the mark).
    static void markRequired(QWidget* field, bool missing, const QString& hint);

    const QString& registryKey() const { return registryKey_; }

    QPushButton* bnOk = nullptr;
    QPushButton* bnCancel = nullptr;

    // OK and Cancel run the close decision.
    void accept() override;
    void reject() override;

    // Whether closing now would ask about unsaved changes.
    bool holdsChanges() const;
    // The program is asked to close from outside while the editor is open:
    // changes are saved when they are valid (as OK would, asking nothing),
    // else kept for the next start to offer back; the editor then closes.
    void answerCloseRequest();
    // The record edited (-1 for a new one) and whose changes they are, as the
    // next start names them.
    virtual int draftRecordId() const { return -1; }
    virtual QString draftSubject() const { return windowTitle(); }
    // What the editor needs beside its fields to be opened again on the same
    // record (the kind of record a note belongs to, a citation's owner).
    virtual QJsonObject draftContext() const { return {}; }

protected:
    // Writes the record; false keeps the window open (the save has reported
    // its failure itself).
    virtual bool save() = 0;
    // The first showing (settings restored, baseline taken) and the closing
    // (settings written). The base restores and writes the placement.
    virtual void firstShow();
    virtual void storeSettings();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Creates bnOk and bnCancel (the caller puts them into its layout).
    void createButtons();
    // Creates them in a row at the right, under the editor's content.
    void addButtonRow(QBoxLayout* outer);

private:
    // The close decision; true when the window closed.
    bool tryClose(bool ok);
    void finish(int result);

    QString registryKey_;
    int helpNew_ = 0;
    int helpEdit_ = 0;
    AtCloseRequest atClose_{[this] { answerCloseRequest(); }};
};

// The values of an editor's named input fields (texts, check marks, choices),
// and the same put back.
QJsonObject editorFields(const QWidget& editor);
void setEditorFields(QWidget& editor, const QJsonObject& fields);

// The one Show routine of the record editors: prepares the editor (load or new
// record) under the wait cursor, applies the notes' word-wrap setting, runs it
// modally and answers whether it ended with OK (the record was written).
bool showRecordEditor(RecordEditor& editor, const std::function<void()>& prepare);

// Keeps a window inside a screen's work area: one wider or taller than the
// area is narrowed or lowered to it, then moved so that it ends at the area's
// right and bottom edges at the latest and starts inside its top-left corner.
void fitToWorkArea(QWidget* window, const QRect& area);

// The word-wrap setting on a window's notes fields (named "edNotes"): wrapped
// with a vertical scroll bar, or unwrapped with both.
void applyNotesWordWrap(QWidget* window, bool wrap);

} // namespace kl
