#include "app/instance_channel.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>

namespace quill::app {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QUILLONAIRE OPEN 1");
const QByteArray kAcknowledge = QByteArrayLiteral("OK");
constexpr int kReadTimeoutMs = 3000; // a sender that stalls longer is dropped

// The whole message: magic, the length of the rest, the count of names, the names.
QByteArray encode(const QStringList& files)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(files.size());
        for (const QString& f : files)
            out << f;
    }
    QByteArray message = kMagic;
    QDataStream header(&message, QIODevice::Append);
    header.setVersion(QDataStream::Qt_6_0);
    header << quint32(body.size());
    return message + body;
}

// The names of a complete message; none when it is malformed or breaks a limit.
std::optional<QStringList> decode(const QByteArray& message)
{
    if (!message.startsWith(kMagic) || message.size() < kMagic.size() + 4)
        return std::nullopt;
    QDataStream header(message.mid(kMagic.size(), 4));
    quint32 length = 0;
    header >> length;
    if (qint64(length) != message.size() - kMagic.size() - 4)
        return std::nullopt;
    QDataStream in(message.mid(kMagic.size() + 4));
    in.setVersion(QDataStream::Qt_6_0);
    // The count is checked before anything is read or reserved for it.
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > quint32(InstanceChannel::kMaxFiles))
        return std::nullopt;
    QStringList files;
    for (quint32 i = 0; i < count; ++i) {
        QString f;
        in >> f;
        if (in.status() != QDataStream::Ok || f.isEmpty() || f.size() > InstanceChannel::kMaxPathLength ||
            !QDir::isAbsolutePath(f) || f.contains(QChar(0)))
            return std::nullopt;
        files << f;
    }
    if (!in.atEnd())
        return std::nullopt;
    return files;
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketPath()
{
    // Qt makes the runtime folder the user's own (0700) when it has to create it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("quillonaire.socket"));
}

bool InstanceChannel::sendToRunning(const QStringList& files, int timeoutMs)
{
    QStringList absolute;
    for (const QString& f : files)
        absolute << QFileInfo(f).absoluteFilePath();
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(encode(absolute));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running program answers once it has the names.
    while (socket.bytesAvailable() < kAcknowledge.size())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.read(kAcknowledge.size()) == kAcknowledge;
}

bool InstanceChannel::listen()
{
    if (server_)
        return server_->isListening();
    const QString path = socketPath();
    // Somebody answers: another program is running and keeps the channel.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: what is there was left behind by a crash.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(8);
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnection);
    if (!server_->listen(path)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    return true;
}

bool InstanceChannel::isListening() const { return server_ && server_->isListening(); }

void InstanceChannel::acceptConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { readMessage(socket, *buffer); });
        // A sender that never finishes its message is dropped.
        QTimer::singleShot(kReadTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void InstanceChannel::readMessage(QLocalSocket* socket, QByteArray& buffer)
{
    buffer += socket->readAll();
    const qsizetype header = kMagic.size() + 4;
    const bool wrongStart = !kMagic.startsWith(buffer.left(kMagic.size()));
    if (wrongStart || buffer.size() > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    if (buffer.size() < header)
        return;
    QDataStream lengthField(buffer.mid(kMagic.size(), 4));
    quint32 length = 0;
    lengthField >> length;
    if (qint64(length) > kMaxMessageBytes) {
        socket->abort();
        return;
    }
    if (buffer.size() < header + qsizetype(length))
        return;
    const std::optional<QStringList> files = decode(buffer);
    if (!files) {
        socket->abort();
        return;
    }
    socket->write(kAcknowledge);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT filesReceived(*files);
}

} // namespace quill::app
