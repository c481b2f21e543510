#pragma once

#include "sync/SyncServer.h"

#include <QSet>
#include <QTimer>

#include <deque>

namespace kl::test {

// The user's side of the server, scripted: accept answers (yes unless
// queued, or held for the test to give), and everything shown recorded.
struct SyncTestUi : sync::SyncUi {
    sync::SyncServer* server = nullptr;
    std::deque<bool> answers;
    // With nothing queued, questions wait for answerOpen() instead of "yes".
    bool holdAnswers = false;
    std::deque<int> open;
    QList<QPair<QString, QString>> asked;
    QStringList logLines, errors, infos;
    int steps = 0;
    int imports = 0;
    std::function<bool()> import = [] { return true; };

    // The clients listed for the user now, and every question id seen.
    std::vector<sync::ClientQuestion> questions;
    QSet<int> seen;

    // Each client newly listed counts as asked about once, and is answered
    // (or held) as it comes.
    void showQuestions(const std::vector<sync::ClientQuestion>& waiting) override
    {
        questions = waiting;
        QSet<int> listed;
        for (const sync::ClientQuestion& q : waiting)
            listed.insert(q.id);
        std::erase_if(open, [&](int id) { return !listed.contains(id); });
        for (const sync::ClientQuestion& q : waiting) {
            if (seen.contains(q.id))
                continue;
            seen.insert(q.id);
            asked.append({q.name, q.address});
            if (holdAnswers && answers.empty()) {
                open.push_back(q.id);
                continue;
            }
            bool yes = true;
            if (!answers.empty()) {
                yes = answers.front();
                answers.pop_front();
            }
            QTimer::singleShot(0, [this, question = q.id, yes] { server->acceptAnswer(question, yes); });
        }
    }
    // Answers the oldest question held open.
    void answerOpen(bool yes)
    {
        if (open.empty())
            return;
        const int question = open.front();
        open.pop_front();
        server->acceptAnswer(question, yes);
    }
    void log(const QString& line) override { logLines << line; }
    void progressStep() override { ++steps; }
    void progressReset() override { steps = 0; }
    void receiveError(const QString& message) override { errors << message; }
    void info(const QString& text) override { infos << text; }
    QString importedFrom; // the client of the last import
    bool importProject(const QString& clientNo) override
    {
        ++imports;
        importedFrom = clientNo;
        return import();
    }
};

} // namespace kl::test
