#pragma once

#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

class QAction;

namespace kl {

class TfmMain;

// The main window's commands by name: the ribbon's tabs, groups and
// commands with their shortcuts and the window's slots they run, the
// backstage's commands, and the commands the pages build and register.
class MainCommands {
public:
    explicit MainCommands(TfmMain& w);

    // Makes the ribbon (the window's dxRibbon and cbLang) with every command.
    void buildRibbon();
    // The command of that name, made once; later calls return the same one.
    QAction* add(const QString& name, const QString& caption = {}, bool enabled = true);
    // Makes a command built by a page known by its name.
    void registerAction(QAction* action);
    QAction* action(const QString& name) const;
    QStringList names() const;
    // The desktop theme's icon of that name (Adwaita when no theme is set).
    static QIcon themedIcon(const char* name);

private:
    TfmMain& w_;
    QHash<QString, QAction*> actions_;
};

} // namespace kl
