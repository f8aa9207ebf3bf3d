// The general exception class of the run-time library, its common descendants and the assertion check.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <exception>

/// The general exception class: every exception the program raises derives from it. It carries the message
/// the user sees. Copyable; `what()` answers the message in UTF-8 and never throws.
class Exception : public std::exception {
public:
  explicit Exception(const QString &Msg = QString());
  ~Exception() override;
  Exception(const Exception &) = default;
  Exception &operator=(const Exception &) = default;

  /// The message text.
  const QString &Message() const { return FMessage; }
  /// Replaces the message text (used by code that decorates an exception before raising it again).
  void SetMessage(const QString &Msg);
  /// The simple class name of the exception ("Exception", "ECustomException", ...), for reports.
  virtual QString ClassName() const;

  const char *what() const noexcept override;

private:
  QString FMessage;
  QByteArray FWhat;
};

/// Raised by `ORLO_ASSERT` when an internal consistency check fails. The message reads
/// "Assertion failure: <condition> (<file>, line <n>)".
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// A conversion of text to a value failed.
class EConvertError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// An argument is outside the range the routine accepts.
class EArgumentOutOfRangeException : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// An argument is invalid.
class EArgumentException : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// A list index or list operation is invalid.
class EListError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// A value or index outside the range an operation accepts.
class ERangeError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// A file or stream operation failed.
class EInOutError : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// An operation the object does not support.
class ENotSupportedException : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// The system refused a resource the program asked for (for example a timer).
class EOutOfResources : public Exception {
public:
  using Exception::Exception;
  QString ClassName() const override;
};

/// ASCII-only case folding of one UTF-16 code unit: SQL words and identifiers compare this way, so that a
/// Turkish locale cannot make "insert" differ from "INSERT".
constexpr char16_t AsciiLowerChar(char16_t C) { return (C >= u'A' && C <= u'Z') ? char16_t(C + 32) : C; }
/// Three-way comparison ignoring ASCII letter case (negative, 0, positive); other characters by code unit.
int CompareTextAscii(QStringView A, QStringView B);
/// True when A and B are equal ignoring ASCII letter case.
bool SameTextAscii(QStringView A, QStringView B);
/// Text with the ASCII letters A-Z lowered; other characters unchanged.
QString AsciiLowerCase(QStringView Text);
/// The same for a whole string, which is shared, not copied, when it holds no ASCII capital.
QString AsciiLowerCase(const QString &Text);

/// Path with "/" appended when it does not end with one; an empty path stays empty (no root folder is made
/// from nothing).
QString IncludeTrailingPathDelimiter(const QString &Path);

/// Throws `EAssertionFailed` naming the condition, the source file and the line. Not for user input, file
/// contents or engine results: those get their own exceptions.
[[noreturn]] void RaiseAssertionFailed(const char *Condition, const char *File, int Line);

#define ORLO_ASSERT(Condition)                                                                               \
  do {                                                                                                       \
    if (!(Condition))                                                                                        \
      ::RaiseAssertionFailed(#Condition, __FILE__, __LINE__);                                                \
  } while (false)
