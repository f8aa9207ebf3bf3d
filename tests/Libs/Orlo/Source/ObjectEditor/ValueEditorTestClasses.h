// Edited classes for the value and choice editor tests.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>

#include "Orlo.UI.ObjectViewModel.h"

namespace ValueEditorTest {

/// One property per value editor.
class TValues : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool Flag MEMBER FFlag)
  Q_PROPERTY(int Small MEMBER FSmall)
  Q_PROPERTY(qint64 Big MEMBER FBig)
  Q_PROPERTY(TColour Colour MEMBER FColour)
  Q_PROPERTY(TOptions Options READ Options WRITE SetOptions)
public:
  // The values run from 0 to 2 without gaps, and a new object starts at cRed, which is 0.
  enum TColour { cRed, cGreen, cBlue };
  Q_ENUM(TColour)
  enum TOption { opA = 1, opB = 2, opC = 4 };
  // Each option is a single bit, so options combine without overlap: opA with opC gives 5.
  Q_DECLARE_FLAGS(TOptions, TOption)
  Q_FLAG(TOptions)
  Q_INVOKABLE explicit TValues(QObject *Parent = nullptr) : QObject(Parent) {}
  TOptions Options() const { return FOptions; }
  // Replaces the whole set, so a caller that flips one option must pass the other bits along;
  // nothing is announced.
  void SetOptions(TOptions V) { FOptions = V; }

  // MEMBER properties are read and written directly in the field, with no setter and no change
  // signal.
  bool FFlag = false;
  int FSmall = 0;
  qint64 FBig = 0;
  TColour FColour = cRed;
  // Starts with no option set, since a default QFlags is zero.
  TOptions FOptions;
};

/// A colour and a font.
class TLook : public QObject {
  Q_OBJECT
  Q_PROPERTY(QColor Colour MEMBER FColour)
  Q_PROPERTY(QFont Font MEMBER FFont)
public:
  Q_INVOKABLE explicit TLook(QObject *Parent = nullptr) : QObject(Parent) {}
  QColor FColour = QColor(Qt::red);
  QFont FFont;
};

/// A folder.
class TFolder : public QObject {
  Q_OBJECT
  Q_PROPERTY(TDirectoryName Folder MEMBER FFolder)
public:
  Q_INVOKABLE explicit TFolder(QObject *Parent = nullptr) : QObject(Parent) {}
  TDirectoryName FFolder;
};

/// An enumeration of 32 values.
class TWide32 : public QObject {
  Q_OBJECT
  Q_PROPERTY(TE E MEMBER FE)
public:
  // The values are 0 to 31, so one bit for each fills exactly 32 bits.
  enum TE {
    e00, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15, e16, e17, e18, e19, e20, e21, e22, e23, e24, e25, e26, e27, e28, e29, e30, e31
  };
  Q_ENUM(TE)
  Q_INVOKABLE explicit TWide32(QObject *Parent = nullptr) : QObject(Parent) {}
  TE FE = e00;
};

/// An enumeration of 33 values.
class TWide33 : public QObject {
  Q_OBJECT
  Q_PROPERTY(TE E MEMBER FE)
public:
  // One value more than TWide32: e32 has the number 32, which a 32-bit mask has no bit for.
  enum TE {
    e00, e01, e02, e03, e04, e05, e06, e07, e08, e09, e10, e11, e12, e13, e14, e15, e16, e17, e18, e19, e20, e21, e22, e23, e24, e25, e26, e27, e28, e29, e30, e31, e32
  };
  Q_ENUM(TE)
  Q_INVOKABLE explicit TWide33(QObject *Parent = nullptr) : QObject(Parent) {}
  TE FE = e00;
};

} // namespace ValueEditorTest
