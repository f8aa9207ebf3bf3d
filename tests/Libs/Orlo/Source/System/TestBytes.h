// Test helper: byte arrays written as lists of byte values.
#pragma once

#include <QByteArray>

#include <initializer_list>

/// The bytes of Values in order (each value 0 to 255).
inline QByteArray Bytes(std::initializer_list<int> Values) {
  QByteArray Result;
  for (int Value : Values)
    Result.append(static_cast<char>(Value));
  return Result;
}
