#pragma once

#include "mainwindow/MainHooks.h"
#include "common/utils/SystemInfo.h"
#include "sync/SyncServer.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace kl::db {
class DatasetModel;
}

namespace kl::sync {

class KnownPhonesPanel;
class SyncQuestionsBox;

// Where the settings keep the clients the user accepted.
inline const QString kSyncClientsKey = QStringLiteral("SOFTWARE\\KL\\fmMain\\SyncClients");

// The backstage's synchronisation tab: direction, source and target choices,
// the start button, progress and log, over the synchronisation server, which
// listens only while the tab is open.
class SyncTabWidget : public QWidget, public SyncTab, private SyncUi {
    Q_OBJECT
public:
    SyncTabWidget(TfmMain& window, QWidget* parent);
    ~SyncTabWidget() override;

    // SyncTab
    void start() override;
    void StopSyncServer() override;

    QComboBox* cbTypeSync;
    QComboBox* cbSyncAddress;
    QStackedWidget* pcSource;
    QStackedWidget* pcTarget;
    QComboBox* cbDeskSourceProject;
    QComboBox* cbMobileSource;
    QComboBox* cbMobileSourceProject;
    QTableView* grdMobileTargProj;
    QComboBox* cbDeskTargetProject;
    QProgressBar* pbSync;
    QPushButton* bnStartSync;
    QPushButton* bnShowLog;
    QPlainTextEdit* edLog;
    // The note shown while the firewall keeps the port closed.
    QLabel* lblFirewall;

    void cbTypeSyncPropertiesChange();
    void cbMobileSourcePropertiesChange();
    void bnStartSyncClick();
    void bnShowLogClick();
    void localize();
    // Lists again the phones the open project knows.
    void refreshKnownPhones();
    // "Forget this phone": its rows in the open project and its acceptance go.
    void forgetPhoneClicked(const QString& clientNo);
    KnownPhonesPanel* knownPhones() const { return knownPhones_; }
    // The conflicts with phones the open project keeps: the button shows how
    // many wait and opens their list.
    void refreshConflicts();
    void bnSyncConflictsClick();
    QPushButton* bnSyncConflicts;

    SyncServer& server() { return *server_; }
    // Pause between the data messages of a send (tests shorten it).
    void setSendPause(int ms) { sendPause_ = ms; }
    // How the firewall is asked (tests give a stand-in).
    void setFirewallProbe(FirewallProbe probe) { firewallProbe_ = std::move(probe); }
    // The choices as keys: a desktop project (-1 new), a client, a client project row.
    std::optional<int> deskSource() const { return deskSource_; }
    std::optional<int> deskTarget() const { return deskTarget_; }
    void setDeskSource(int projectId);
    void setDeskTarget(int projectId);
    void setMobileSource(int clientId);
    void setMobileSourceProject(int recId);
    // The rows the "Проект" editor of a client's grid row offers (REC_ID, name).
    QList<QPair<int, QString>> targetChoices(int clientId) const;
    // Gives a client its target row (what the grid's editor writes).
    void setClientTarget(int clientId, int recId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFirewallNote();
    FirewallProbe firewallProbe_ = runFirewallTool;
    // SyncUi
    void showQuestions(const std::vector<ClientQuestion>& waiting) override;
    void log(const QString& line) override;
    void progressStep() override;
    void progressReset() override;
    void receiveError(const QString& message) override;
    void info(const QString& text) override;
    bool importProject(const QString& clientNo) override;
    void clientIdentified(int clientId) override;
    void readingProgress(int done, int total) override;

    void buildChoices(QVBoxLayout& root);
    void buildActions(QVBoxLayout& root);
    void connectControls();
    void fillServerProjects(bool withNewProject);
    void reselect();
    void fillAddresses();
    void setBusy(bool busy);
    void withdrawQuestion();

    TfmMain& w_;
    std::unique_ptr<SyncServer> server_;
    db::DatasetModel* serverProjModel_;
    db::DatasetModel* clientModel_;
    db::DatasetModel* clientProjModel_;
    db::DatasetModel* gridModel_;
    QLabel* lblDirection_;
    QLabel* lblAddress_;
    QGroupBox* gbSource_;
    QGroupBox* gbTarget_;
    QLabel* lblDeskSource_;
    QLabel* lblMobileSource_;
    QLabel* lblMobileSourceProject_;
    QLabel* lblDeskTarget_;
    KnownPhonesPanel* knownPhones_;
    std::optional<int> deskSource_, deskTarget_, mobileSource_, mobileSourceProject_;
    int importTarget_ = -1; // fixed at Start
    QString afterReceive_; // the last receive's list of changes made on both sides
    int sendPause_ = 500;
    bool reselecting_ = false;
    // Whether the server was started (or tried to) since it last stopped.
    bool startTried_ = false;
    // The clients waiting for the user's answer, and those asked about
    // under scripted answers.
    QPointer<SyncQuestionsBox> questions_;
    QSet<int> scriptedAsked_;
};

// Installs the tab into the main window's hooks.
void installSyncTab();

} // namespace kl::sync
