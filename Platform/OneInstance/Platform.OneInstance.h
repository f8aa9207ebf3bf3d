// The single-instance component: the first start of an executable serves, later starts hand their arguments over.
#pragma once

#include "Platform.Events.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

/// Called in the running instance, on the main thread, with the arguments a later start handed over.
using TInstanceStartedEvent = TMethod<void(QObject *Sender, const QStringList &Arguments)>;

/// What the program asks of the single-instance component. Main thread only.
class IOneInstance {
public:
  virtual ~IOneInstance() = default;

  /// The handler of arguments handed over by later starts.
  virtual TInstanceStartedEvent OnInstanceStarted() const = 0;
  virtual void SetOnInstanceStarted(const TInstanceStartedEvent &Value) = 0;
  /// When on, a start that has handed its arguments over ends the process with status 0 inside `Initialize`.
  virtual bool UseHaltToExit() const = 0;
  virtual void SetUseHaltToExit(bool Value) = 0;
  /// Meets the other starts of the same executable file. Answers true when this process is the first instance
  /// (it then serves later starts until the object is destroyed), false when Arguments went to the running
  /// instance (only when `UseHaltToExit` is off; otherwise the process has ended). A running instance that does
  /// not take the arguments within 10 seconds is taken over: this process becomes the first instance. Never
  /// raises; without a private runtime folder ($XDG_RUNTIME_DIR, owned by the user, mode 0700) every start is
  /// a first instance.
  virtual bool Initialize(const QStringList &Arguments) = 0;
};

/// The component on a `QLocalServer` whose socket lies in the user's private runtime folder, named with the
/// user id and a hash of the canonical executable path, so that only starts of the same executable by the same
/// user meet. The running instance drops, unread, every peer whose user id differs from its own, and accepts on
/// a connection exactly one length-prefixed message of at most `MaxArguments` arguments of at most
/// `MaxArgumentLength` UTF-16 units each; anything else closes the connection without effect. A connection that
/// delivers no complete message within `HandOverTimeoutMs` is closed.
class TOneInstance : public QObject, public IOneInstance {
  Q_OBJECT
public:
  static constexpr int MaxArguments = 10;
  static constexpr int MaxArgumentLength = 300;
  static constexpr int HandOverTimeoutMs = 10000;

  /// A component for the executable at ExecutablePath (empty: the running program's file). Not yet serving.
  explicit TOneInstance(const QString &ExecutablePath = QString());
  /// Stops serving and removes the socket when this object serves it.
  ~TOneInstance() override;

  TInstanceStartedEvent OnInstanceStarted() const override { return FOnInstanceStarted; }
  void SetOnInstanceStarted(const TInstanceStartedEvent &Value) override { FOnInstanceStarted = Value; }
  bool UseHaltToExit() const override { return FUseHaltToExit; }
  void SetUseHaltToExit(bool Value) override { FUseHaltToExit = Value; }
  bool Initialize(const QStringList &Arguments) override;

  /// True while this object serves later starts.
  bool IsServing() const;
  /// The socket path used for ExecutablePath (empty: the running program's file), or empty when there is no
  /// private runtime folder.
  static QString SocketPath(const QString &ExecutablePath = QString());

  /// The arguments as a later start hands them over: the first `MaxArguments`, each made absolute against
  /// WorkingFolder when it names an existing file there, then cut to `MaxArgumentLength` units (a surrogate
  /// pair is never split).
  static QStringList PrepareArguments(const QStringList &Arguments, const QString &WorkingFolder);
  /// The message for Arguments (already prepared): a 32-bit big-endian payload length, then the payload: the
  /// count, and each argument as its UTF-8 byte length and bytes (lengths 32-bit big-endian).
  static QByteArray EncodeMessage(const QStringList &Arguments);
  /// The arguments of a whole message, or nothing when it breaks any rule: wrong length prefix, more than
  /// `MaxArguments` arguments, an argument longer than `MaxArgumentLength` units, bytes that are not UTF-8, or
  /// bytes after the last argument.
  static std::optional<QStringList> DecodeMessage(const QByteArray &Message);

private:
  bool Listen();
  enum class THandOver { Taken, NotTaken, NoInstance };
  THandOver HandOver(const QStringList &Arguments);
  void AcceptConnections();
  void ReadMessage(QLocalSocket *Socket);
  void Deliver(const QStringList &Arguments);

  QString FSocketPath;
  std::unique_ptr<QLocalServer> FServer;
  TInstanceStartedEvent FOnInstanceStarted;
  bool FUseHaltToExit = false;
};

/// A new single-instance component for the running program, from the factory in force (by default a
/// `TOneInstance`). Main thread.
std::unique_ptr<IOneInstance> CreateOneInstance();
/// Replaces the factory `CreateOneInstance` uses (tests install fakes); an empty Factory restores the default.
void SetOneInstanceFactory(std::function<std::unique_ptr<IOneInstance>()> Factory);
