// The replaceable guesser of a text's encoding and the process-wide registration of it.
#pragma once

#include <QtGlobal>

#include <memory>

class QIODevice;
class QString;
class TEncoding;

/// The encoding guesser. A class is used through one stateless object of it (its "class"), and exactly one
/// class is registered process-wide (`SetEncodingDetector`). This base class answers UTF-8 for everything.
/// Every answer is a new `TEncoding` that the caller owns. All operations are reentrant.
class TEncodingDetector {
public:
  virtual ~TEncodingDetector();
  TEncodingDetector(const TEncodingDetector &) = delete;
  TEncodingDetector &operator=(const TEncodingDetector &) = delete;

  /// The class object of the base detector.
  static const TEncodingDetector *Class();

  /// The encoding of the bytes from the stream's current position on. The base answers UTF-8 and reads nothing.
  virtual std::unique_ptr<TEncoding> GetStreamEncoding(QIODevice &Stream) const;
  /// The encoding of the file's bytes. The base answers UTF-8 and opens nothing.
  virtual std::unique_ptr<TEncoding> GetFileEncoding(const QString &FileName) const;
  /// The encoding of Size bytes at Buffer (nullptr or Size ≤ 0: nothing to examine). The base answers UTF-8.
  virtual std::unique_ptr<TEncoding> GetBytesEncoding(const void *Buffer, qint32 Size) const;

protected:
  TEncodingDetector() = default;
};

/// A detector class: the class object of a `TEncodingDetector` descendant (never owned by the holder).
using TEncodingDetectorClass = const TEncodingDetector *;

/// The registered detector class: the base until a start-up registration replaces it. Any thread.
TEncodingDetectorClass EncodingDetectorClass();

/// Registers DetectorClass. Throws `Exception` ("Encoding detector already assigned") when a class other than
/// the base is registered already: the base may be replaced once. Registering the base again is allowed while
/// the base is registered. DetectorClass must not be nullptr (an assertion). Meant for start-up.
void SetEncodingDetector(TEncodingDetectorClass DetectorClass);

/// Registers the base class again, whatever is registered (the reverse of start-up registration; tests use it
/// to put their own detector in place).
void ResetEncodingDetector();

/// The most bytes of a file or stream that encoding detection examines.
inline constexpr qint64 MaxEncodingDetectionBytes = 1000000;

/// The registered class's guess for the file (its `GetFileEncoding`); the caller owns the result. Throws
/// `EInOutError` when the file exists but cannot be read.
std::unique_ptr<TEncoding> DetectFileEncoding(const QString &FileName);

/// The registered class's guess for Size bytes at Buffer (its `GetBytesEncoding`); the caller owns the result.
std::unique_ptr<TEncoding> DetectBytesEncoding(const void *Buffer, qint32 Size);
