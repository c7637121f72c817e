// Files handed from a second start of the program to the one already
// running, over a local socket in the user's runtime folder.
//
// Only the user can reach the socket: the folder is the user's own (mode
// 0700) and the socket itself is made for the user alone. What arrives is a
// list of file names and nothing else: a name is opened like one chosen in
// the Open dialog, never run or read as a command, and a message that is
// too long, malformed or slow is dropped whole. A socket left behind by a
// program that crashed is noticed (nobody answers) and replaced.
//
// The message: the text "QUILLONAIRE OPEN 1", then in a QDataStream the
// byte length of the rest, the count of names and the names (absolute
// paths); the running program answers "OK" once it has them.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace quill::app {

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFiles = 1000;
    static constexpr int kMaxPathLength = 4096;
    static constexpr qint64 kMaxMessageBytes = 8 * 1024 * 1024;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path: "quillonaire.socket" in the user's runtime folder.
    static QString socketPath();

    // A second start: hands the files (made absolute here, since the running
    // program has another working folder) to the running program. True when
    // it took them; false when no program answers.
    static bool sendToRunning(const QStringList& files, int timeoutMs = 2000);

    // The first start: listens for the files of later starts, replacing a
    // socket that nobody answers on. False when another program listens.
    bool listen();
    bool isListening() const;

Q_SIGNALS:
    // Files a later start handed over, in the order given.
    void filesReceived(const QStringList& files);

private:
    void acceptConnection();
    void readMessage(QLocalSocket* socket, QByteArray& buffer);

    QLocalServer* server_ = nullptr;
};

} // namespace quill::app
