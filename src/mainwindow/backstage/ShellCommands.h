#pragma once

#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;

namespace kl {

class Registry;
class TfmMain;

// The maker page for a locale and a sender's tag (1 support, 2 home, 3 forum),
// relative to the maker site's base; empty for another tag.
QString makerPagePath(int localeId, int tag);

// The ribbon's small commands that are not about records: the about box, the
// feedback mail, the maker's pages, skins and the ribbon's colour scheme.
class ShellCommands : public QObject {
    Q_OBJECT
public:
    explicit ShellCommands(TfmMain& window);

    QString fSkinName;        // upper-cased; empty after "disable skins"
    QMenu* skinMenu;          // dxSkinChooserGalleryItem's gallery
    QMenu* colorMenu;         // bnColorShema's entries 0..4
    QActionGroup* colorGroup;
    QString ribbonScheme;     // "White", "LightGray", "DarkGray", "UserSkin"
    int ribbonAccent = 1;     // 0 yellow, 1 blue, 2 green, 3 orange, 4 purple

    // The entry of the colour box, -1 when none is chosen.
    int colorIndex() const;
    bool colorBoxEnabled() const;

    // "Skin" and "ColorShema" of "SOFTWARE\KL\fmMain".
    void restore(Registry& reg);
    void store(Registry& reg) const;

    void dxSkinChooserGalleryItemSkinChanged(const QString& skinName);
    void bnColorShemaChange(int index);
    void bnDisableSkinClick();
    void bnSiteKLClick(int tag);
    void bnAboutClick();
    void bnSendCommentClick();
    // Re-captions the colour entries (after a language switch).
    void localize();
    // Enables the maker-page commands when the maker site is set.
    void updateMakerCommands();

private:
    void setColorIndex(int index);
    void applyRibbonStyle();
    TfmMain& w_;
};

} // namespace kl
