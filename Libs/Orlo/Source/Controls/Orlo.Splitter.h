// The splitter of every view.
#pragma once

#include <QSplitter>

/// Resize styles of a splitter.
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
/// Sides a splitter attaches to.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

/// A splitter between the panes it holds. `ResizeStyle` rsUpdate resizes live (reads rsNone otherwise); `Align`
/// top or bottom splits across, left or right along; other values are ignored. `Position` is the first pane's
/// size.
class TOrloSplitter : public QSplitter {
  Q_OBJECT
  Q_PROPERTY(int ResizeStyle READ ResizeStyle WRITE SetResizeStyle)
  Q_PROPERTY(int Align READ Align WRITE SetAlign)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
public:
  explicit TOrloSplitter(QWidget *Parent = nullptr);
  ~TOrloSplitter() override;
  int ResizeStyle() const { return opaqueResize() ? rsUpdate : rsNone; }
  void SetResizeStyle(int Value) { setOpaqueResize(Value == rsUpdate); }
  int Align() const { return FAlign; }
  void SetAlign(int Value);
  int Position() const;
  void SetPosition(int Value);

private:
  int FAlign = alLeft;
};
