/*
 * Holds one process-wide pointer to the current encoding guesser and sends both free detection
 * functions through it, each call reading the pointer afresh. The pointer starts at the base class
 * object, whose three methods answer UTF-8 without looking at their input. It refers to objects
 * this code never deletes, so a registered one must outlive every later call.
 */
#include "Orlo.System.Encoding.h"

#include "Platform.Encoding.h"
#include "Platform.SysUtils.h"

#include <atomic>

namespace {

std::atomic<TEncodingDetectorClass> &RegisteredDetector() {
  static std::atomic<TEncodingDetectorClass> Detector{TEncodingDetector::Class()};
  return Detector;
}

} // namespace

TEncodingDetector::~TEncodingDetector() = default;

const TEncodingDetector *TEncodingDetector::Class() {
  static const TEncodingDetector Base;
  return &Base;
}

std::unique_ptr<TEncoding> TEncodingDetector::GetStreamEncoding(QIODevice &) const { return TEncoding::UTF8(); }

std::unique_ptr<TEncoding> TEncodingDetector::GetFileEncoding(const QString &) const { return TEncoding::UTF8(); }

std::unique_ptr<TEncoding> TEncodingDetector::GetBytesEncoding(const void *, qint32) const {
  return TEncoding::UTF8();
}

TEncodingDetectorClass EncodingDetectorClass() { return RegisteredDetector().load(); }

void SetEncodingDetector(TEncodingDetectorClass DetectorClass) {
  ORLO_ASSERT(DetectorClass != nullptr);
  // The exchange succeeds only while the base is still registered, so of two threads registering
  // different classes at once one gets the exception.
  TEncodingDetectorClass Expected = TEncodingDetector::Class();
  if (!RegisteredDetector().compare_exchange_strong(Expected, DetectorClass))
    throw Exception(QStringLiteral("Encoding detector already assigned"));
}

void ResetEncodingDetector() { RegisteredDetector().store(TEncodingDetector::Class()); }

std::unique_ptr<TEncoding> DetectFileEncoding(const QString &FileName) {
  return EncodingDetectorClass()->GetFileEncoding(FileName);
}

std::unique_ptr<TEncoding> DetectBytesEncoding(const void *Buffer, qint32 Size) {
  return EncodingDetectorClass()->GetBytesEncoding(Buffer, Size);
}
