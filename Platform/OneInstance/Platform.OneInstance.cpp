/*
 * Lets later starts of an executable hand their arguments to the instance already running for the
 * same user. Initialize first tries to bind a local socket; when that fails, it connects as a
 * client, sends the prepared arguments as one length-prefixed message and waits for a one-byte
 * answer. On the serving side AcceptConnections checks the peer, and ReadMessage gathers and
 * decodes the message, answers, and queues Deliver for the event loop. Without a private runtime
 * folder the socket path is empty, and the process goes on without serving.
 */
#include "Platform.OneInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <cstdlib>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A UTF-8 argument of 300 UTF-16 units takes at most 900 bytes (3 per unit; 4 per surrogate pair).
constexpr quint32 MaxArgumentBytes = 3 * TOneInstance::MaxArgumentLength;
constexpr quint32 MaxPayload = 4 + TOneInstance::MaxArguments * (4 + MaxArgumentBytes);
constexpr char Acknowledge = '\x06';
// How long a later start waits for the socket to accept it before it counts the instance as gone.
constexpr int ConnectTimeoutMs = 1000;

void AppendUInt32(QByteArray &Bytes, quint32 Value) {
  char Buffer[4];
  qToBigEndian(Value, Buffer);
  Bytes.append(Buffer, 4);
}

bool ReadUInt32(const QByteArray &Bytes, qsizetype &Position, quint32 &Value) {
  if (Bytes.size() - Position < 4)
    return false;
  Value = qFromBigEndian<quint32>(Bytes.constData() + Position);
  Position += 4;
  return true;
}

// The runtime folder when it is private to this user: a real folder (no link), owned by the user, mode 0700.
QString PrivateRuntimeFolder() {
  const QByteArray Folder = qgetenv("XDG_RUNTIME_DIR");
  if (Folder.isEmpty() || !Folder.startsWith('/'))
    return QString();
  struct stat Info {};
  // lstat does not follow a link, so a link fails the folder test. Any group or other permission
  // fails as well: 0750 & 077 leaves 050, while 0700 leaves 0.
  if (lstat(Folder.constData(), &Info) != 0 || !S_ISDIR(Info.st_mode) || Info.st_uid != getuid() ||
      (Info.st_mode & 077) != 0)
    return QString();
  return QDir::cleanPath(QString::fromLocal8Bit(Folder));
}

// The user id of the process at the other end of a connected local socket, or nothing.
std::optional<uid_t> PeerUserId(qintptr Descriptor) {
  if (Descriptor < 0)
    return std::nullopt;
  struct ucred Credentials {};
  socklen_t Length = sizeof(Credentials);
  if (getsockopt(static_cast<int>(Descriptor), SOL_SOCKET, SO_PEERCRED, &Credentials, &Length) != 0)
    return std::nullopt;
  return Credentials.uid;
}

bool IsSameUser(qintptr Descriptor) {
  const std::optional<uid_t> Peer = PeerUserId(Descriptor);
  return Peer && *Peer == getuid();
}

QString CutArgument(const QString &Argument) {
  if (Argument.size() <= TOneInstance::MaxArgumentLength)
    return Argument;
  qsizetype Length = TOneInstance::MaxArgumentLength;
  // A cut between the halves of a surrogate pair leaves text with no valid UTF-8 form: when the
  // unit at index 299 is a high surrogate, 299 units are kept instead of 300.
  if (Argument.at(Length - 1).isHighSurrogate())
    --Length;
  return Argument.left(Length);
}

std::function<std::unique_ptr<IOneInstance>()> &Factory() {
  static std::function<std::unique_ptr<IOneInstance>()> Instance;
  return Instance;
}

} // namespace

TOneInstance::TOneInstance(const QString &ExecutablePath) : FSocketPath(SocketPath(ExecutablePath)) {}

TOneInstance::~TOneInstance() {
  if (FServer)
    FServer->close();
}

bool TOneInstance::IsServing() const { return FServer && FServer->isListening(); }

QString TOneInstance::SocketPath(const QString &ExecutablePath) {
  const QString Folder = PrivateRuntimeFolder();
  if (Folder.isEmpty())
    return QString();
  QString Executable = ExecutablePath.isEmpty() ? QCoreApplication::applicationFilePath() : ExecutablePath;
  const QFileInfo Info(Executable);
  // Starts through a link or another spelling of the path meet at the same socket, since the
  // canonical path is hashed. That path is empty for a file that does not exist; the cleaned
  // absolute path is used then.
  Executable = Info.canonicalFilePath().isEmpty() ? QDir::cleanPath(Info.absoluteFilePath()) : Info.canonicalFilePath();
  const QByteArray Hash = QCryptographicHash::hash(Executable.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return Folder + QStringLiteral("/TesseraMeridian-%1-%2.socket").arg(getuid()).arg(QString::fromLatin1(Hash));
}

QStringList TOneInstance::PrepareArguments(const QStringList &Arguments, const QString &WorkingFolder) {
  const QDir Folder(WorkingFolder);
  QStringList Result;
  for (const QString &Argument : Arguments) {
    if (Result.size() == MaxArguments)
      break;
    QString Prepared = Argument;
    // An empty argument would resolve to the working folder itself, which exists, and so turn into
    // a path.
    if (!Argument.isEmpty()) {
      const QString Absolute = QDir::cleanPath(Folder.absoluteFilePath(Argument));
      // Only arguments that name something existing become absolute, because the receiver may run
      // in another folder; options and other text stay as they are.
      if (QFileInfo::exists(Absolute))
        Prepared = Absolute;
    }
    Result << CutArgument(Prepared);
  }
  return Result;
}

// For the single argument "ab" the payload is 4 + 4 + 2 = 10 bytes and the message 14. No limits
// are applied here; a list beyond them is refused by DecodeMessage.
QByteArray TOneInstance::EncodeMessage(const QStringList &Arguments) {
  QByteArray Payload;
  AppendUInt32(Payload, static_cast<quint32>(Arguments.size()));
  for (const QString &Argument : Arguments) {
    const QByteArray Bytes = Argument.toUtf8();
    AppendUInt32(Payload, static_cast<quint32>(Bytes.size()));
    Payload.append(Bytes);
  }
  QByteArray Message;
  AppendUInt32(Message, static_cast<quint32>(Payload.size()));
  return Message + Payload;
}

std::optional<QStringList> TOneInstance::DecodeMessage(const QByteArray &Message) {
  qsizetype Position = 0;
  quint32 PayloadLength = 0;
  if (!ReadUInt32(Message, Position, PayloadLength) || PayloadLength > MaxPayload ||
      static_cast<quint64>(Message.size()) != 4 + static_cast<quint64>(PayloadLength))
    return std::nullopt;
  quint32 Count = 0;
  if (!ReadUInt32(Message, Position, Count) || Count > MaxArguments)
    return std::nullopt;
  QStringList Result;
  for (quint32 Index = 0; Index < Count; ++Index) {
    quint32 Length = 0;
    if (!ReadUInt32(Message, Position, Length) || Length > MaxArgumentBytes ||
        static_cast<quint64>(Message.size() - Position) < Length)
      return std::nullopt;
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Argument = Decoder(QByteArrayView(Message).sliced(Position, Length));
    // 900 bytes of plain ASCII pass the byte limit but make 900 characters, so the length is
    // tested again after decoding.
    if (Decoder.hasError() || Argument.size() > MaxArgumentLength)
      return std::nullopt;
    Position += Length;
    Result << Argument;
  }
  if (Position != Message.size())
    return std::nullopt;
  return Result;
}

// True means that this process goes on, false that a running instance took the arguments and the
// caller is to end.
bool TOneInstance::Initialize(const QStringList &Arguments) {
  if (FSocketPath.isEmpty() || IsServing())
    return true;
  if (Listen())
    return true;
  const THandOver Result = HandOver(PrepareArguments(Arguments, QDir::currentPath()));
  if (Result == THandOver::Taken) {
    if (FUseHaltToExit)
      std::exit(0);
    return false;
  }
  // The instance is gone or silent: its socket is replaced, so later starts meet this process.
  QLocalServer::removeServer(FSocketPath);
  Listen();
  return true;
}

bool TOneInstance::Listen() {
  // No access option: with one, the server binds elsewhere and renames over the path, silently replacing a
  // running instance's socket. A plain bind fails while the path exists; the folder is private anyway.
  auto Server = std::make_unique<QLocalServer>();
  // A socket file left by a dead process also makes this fail; Initialize then tells the two cases
  // apart by trying to connect.
  if (!Server->listen(FSocketPath))
    return false;
  QFile::setPermissions(FSocketPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  FServer = std::move(Server);
  connect(FServer.get(), &QLocalServer::newConnection, this, &TOneInstance::AcceptConnections);
  return true;
}

TOneInstance::THandOver TOneInstance::HandOver(const QStringList &Arguments) {
  const QDeadlineTimer Deadline(HandOverTimeoutMs);
  QLocalSocket Socket;
  Socket.connectToServer(FSocketPath);
  if (!Socket.waitForConnected(ConnectTimeoutMs))
    return THandOver::NoInstance;
  // Only a server of this user may receive the arguments (file paths).
  if (!IsSameUser(Socket.socketDescriptor()))
    return THandOver::NoInstance;
  Socket.write(EncodeMessage(Arguments));
  while (Socket.bytesToWrite() > 0)
    if (!Socket.waitForBytesWritten(static_cast<int>(Deadline.remainingTime())))
      return THandOver::NotTaken;
  // The answer may already have been read in while the request was written, so the buffer is
  // checked before waiting. Deadline covers writing and reading together.
  while (Socket.bytesAvailable() == 0)
    if (Deadline.hasExpired() || !Socket.waitForReadyRead(static_cast<int>(Deadline.remainingTime())))
      return THandOver::NotTaken;
  char Answer = 0;
  return Socket.getChar(&Answer) && Answer == Acknowledge ? THandOver::Taken : THandOver::NotTaken;
}

void TOneInstance::AcceptConnections() {
  while (QLocalSocket *Socket = FServer->nextPendingConnection()) {
    if (!IsSameUser(Socket->socketDescriptor())) {
      Socket->abort();
      Socket->deleteLater();
      continue;
    }
    // One byte more than the longest valid message, so that an overlong one shows as such in
    // ReadMessage instead of stopping unseen at the limit.
    Socket->setReadBufferSize(4 + MaxPayload + 1);
    connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { ReadMessage(Socket); });
    connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
    // A client that has not finished in this time is dropped. The socket is the timer's context,
    // so the call lapses when the socket is deleted earlier.
    QTimer::singleShot(HandOverTimeoutMs, Socket, [Socket] {
      Socket->abort();
      Socket->deleteLater();
    });
    if (Socket->bytesAvailable() > 0)
      ReadMessage(Socket);
  }
}

void TOneInstance::ReadMessage(QLocalSocket *Socket) {
  if (Socket->bytesAvailable() < 4)
    return;
  char Prefix[4];
  // peek leaves the prefix in the buffer, since this method runs again as more bytes arrive and
  // DecodeMessage needs the whole message. With a prefix of 10, 13 bytes wait for more, 14 are
  // decoded and 15 end the connection.
  Socket->peek(Prefix, 4);
  const quint32 PayloadLength = qFromBigEndian<quint32>(Prefix);
  if (PayloadLength > MaxPayload || Socket->bytesAvailable() > 4 + static_cast<qint64>(PayloadLength)) {
    Socket->abort();
    Socket->deleteLater();
    return;
  }
  if (Socket->bytesAvailable() < 4 + static_cast<qint64>(PayloadLength))
    return;
  const std::optional<QStringList> Arguments = DecodeMessage(Socket->readAll());
  if (!Arguments) {
    Socket->abort();
    Socket->deleteLater();
    return;
  }
  // Answered before the handler runs, so the sender's wait does not depend on how long the handler
  // takes.
  Socket->putChar(Acknowledge);
  Socket->flush();
  Socket->disconnectFromServer();
  // The handler runs from the event loop, outside the socket's signal, so that it may show windows or raise.
  QMetaObject::invokeMethod(
      this, [this, Arguments = *Arguments] { Deliver(Arguments); }, Qt::QueuedConnection);
}

void TOneInstance::Deliver(const QStringList &Arguments) { FOnInstanceStarted(this, Arguments); }

std::unique_ptr<IOneInstance> CreateOneInstance() {
  if (Factory())
    return Factory()();
  return std::make_unique<TOneInstance>();
}

// An empty function brings back the default TOneInstance. Only later CreateOneInstance calls are
// affected. The parameter hides the function of the same name, hence the global qualifier.
void SetOneInstanceFactory(std::function<std::unique_ptr<IOneInstance>()> Factory) {
  ::Factory() = std::move(Factory);
}
