#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

namespace kl {

struct DocPreview;
struct NewPlaceCommands;

// What the data module's handlers write into the main window. The main window
// implements it and registers itself; without one the writes go nowhere.
class MainView {
public:
    enum class NavGroup { Pers, Fam, Doc, Even, Todo };
    // The picture controls of the reference-book pages.
    enum class RefPicture { Gerb, Repo, Reward, RewardPlank, Battle, Cemetery, Church };
    // The create commands of the battles page: each carries the parent of the
    // battle it creates; caption1 is left as it stands when keepCaption1.
    struct BattleCommands {
        int newReferTag = -1;
        QString caption1;
        bool keepCaption1 = false;
        int tag1 = -1;
        QString caption2;
        int tag2 = -1;
    };

    virtual ~MainView() = default;
    // The caption of a navigation group ("Persons (12)").
    virtual void setNavGroupCaption(NavGroup group, const QString& caption) = 0;
    // COLUMN_SET of the selected event tab of the person page; 0 when none.
    virtual int persEvenColumnSet() const = 0;
    // The reward picture of the event tabs (`imgReward`); empty clears it.
    virtual void setRewardImage(const QByteArray& picture) = 0;
    // Reloads a page's list (persons, families) and moves to the record with
    // the key, or stays on the current record when the key is -1.
    virtual void reloadList(NavGroup group, int key)
    {
        Q_UNUSED(group);
        Q_UNUSED(key);
    }

    // --- the documents page ---
    // The type ids its kind buttons choose ("2, 5, 6, 7, 8, 9"; "1" for none).
    virtual QString docTypeFilter() const { return QStringLiteral("2"); }
    // Whether the documents page is the shown page (the header follows its document).
    virtual bool docPageShown() const { return false; }
    virtual void setDocHeader(const QString& text) { Q_UNUSED(text); }
    // The preview, frames and side tabs of the current document.
    virtual void showDocPreview(const DocPreview& preview) { Q_UNUSED(preview); }
    // The device pixels the preview's picture is drawn in now; empty: a picture is decoded whole.
    virtual QSize docPreviewBound() const { return {}; }
    // qryDoc was reopened on other rows: the page fills its gallery again.
    virtual void docListReloaded() {}
    // Shows a reference record's stored picture; empty bytes show the book's
    // default picture when `fallback`, else nothing.
    virtual void setReferencePicture(RefPicture control, const QByteArray& bytes, bool fallback)
    {
        Q_UNUSED(control);
        Q_UNUSED(bytes);
        Q_UNUSED(fallback);
    }
    virtual void setBattleCommands(const BattleCommands& commands) { Q_UNUSED(commands); }
    // The second line of the page header (lblHeader2).
    virtual void setHeaderText(const QString& text) { Q_UNUSED(text); }

    // --- places page ---
    // The new-place commands as the current place sets them.
    virtual void setNewPlaceCommands(const NewPlaceCommands& commands) { Q_UNUSED(commands); }
    // The place card's picture (`edImagePlace`); empty shows the stock picture.
    virtual void setPlacePicture(const QByteArray& picture) { Q_UNUSED(picture); }
    // The detail map's sink: calls go to the page only while it is ready.
    virtual bool placeMapReady() const { return false; }
    virtual void placeMapCall(const QString& script) { Q_UNUSED(script); }
};

// The caption of a navigation group with its record count: "Persons (12)".
// The name is the group's UI string as it stands ("&&" is one shown ampersand
// on the side bar's buttons).
QString navGroupCaption(const QString& name, int count);

MainView* mainView();
// Registers the main window (nullptr when it goes).
void setMainView(MainView* view);

} // namespace kl
