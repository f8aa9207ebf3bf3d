// Started by the single-instance tests. Modes:
//   serve <file> [args...]   meets the running instance; as the first instance it prints "first", then appends
//                            every list handed over to <file> as a JSON array line, prints "got", and ends when a
//                            list holds "quit". A later start ends inside the component with status 0.
//   silent <file> [args...]  as serve, but the first instance never runs its event loop (takes nothing).
//   foreign <uid> <socket> [args...]  drops to user <uid>, connects to <socket>, sends one message and reports
//                            how the server answered: exit 0 = closed without an answer, 1 = acknowledged,
//                            2 = could not connect, 3 = no answer within 5 s, 4 = could not change user.
#include "Platform.OneInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int SendAsOtherUser(uid_t User, const QByteArray &SocketPath, const QStringList &Arguments) {
  if (setgid(User) != 0 || setuid(User) != 0)
    return 4;
  const int Socket = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un Address{};
  Address.sun_family = AF_UNIX;
  std::strncpy(Address.sun_path, SocketPath.constData(), sizeof(Address.sun_path) - 1);
  if (Socket < 0 || connect(Socket, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)) != 0)
    return 2;
  const QByteArray Message = TOneInstance::EncodeMessage(Arguments);
  if (send(Socket, Message.constData(), static_cast<size_t>(Message.size()), MSG_NOSIGNAL) != Message.size())
    return 0;
  pollfd Poll{Socket, POLLIN, 0};
  if (poll(&Poll, 1, 5000) <= 0)
    return 3;
  char Answer = 0;
  const ssize_t Read = read(Socket, &Answer, 1);
  close(Socket);
  return Read == 1 ? 1 : 0;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication Application(argc, argv);
  QStringList Arguments = Application.arguments().mid(1);
  if (Arguments.size() < 2)
    return 64;
  const QString Mode = Arguments.takeFirst();
  const QString Target = Arguments.takeFirst();
  if (Mode == QLatin1String("foreign")) {
    if (Arguments.isEmpty())
      return 64;
    return SendAsOtherUser(static_cast<uid_t>(Target.toUInt()), Arguments.takeFirst().toLocal8Bit(), Arguments);
  }

  TOneInstance Instance;
  Instance.SetUseHaltToExit(true);
  Instance.SetOnInstanceStarted(TInstanceStartedEvent(&Application, &Application, [&](QObject *, const QStringList &Received) {
    QFile Out(Target);
    if (Out.open(QIODevice::Append)) {
      Out.write(QJsonDocument(QJsonArray::fromStringList(Received)).toJson(QJsonDocument::Compact) + '\n');
      Out.close();
    }
    std::printf("got\n");
    std::fflush(stdout);
    if (Received.contains(QStringLiteral("quit")))
      QCoreApplication::quit();
  }));
  if (!Instance.Initialize(Arguments))
    return 70; // unreachable with UseHaltToExit on
  std::printf("first\n");
  std::fflush(stdout);
  if (Mode == QLatin1String("silent")) {
    QThread::sleep(120);
    return 0;
  }
  return Application.exec();
}
