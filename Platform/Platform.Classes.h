// The run-time library's string list as an object that reflection, copying and the serializer can handle.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/// An ordered list of text lines, held by objects as an owned sub-object (recent files, stored values) and
/// stored by the JSON serializer as {"Type":"TStringList","Value":{"Items":[lines]}}. It publishes no
/// properties; reflection copies and compares its lines. Indexes are 0-based; an index outside the list raises
/// `EListError` "List index out of bounds (<index>)". Every change of the lines emits `Changed` once, after the
/// change (an owner announces its list's changes from it). Not thread-safe: one thread at a time.
class TStringList : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE explicit TStringList(QObject *Parent = nullptr);
  ~TStringList() override;

  /// The number of lines.
  qsizetype Count() const { return FLines.size(); }
  /// The line at Index.
  const QString &Strings(qsizetype Index) const;
  /// Replaces the line at Index.
  void SetStrings(qsizetype Index, const QString &Value);
  /// Appends S and answers its index.
  qsizetype Add(const QString &S);
  /// Inserts S at Index (0 to `Count`).
  void Insert(qsizetype Index, const QString &S);
  /// Removes the line at Index.
  void Delete(qsizetype Index);
  /// Removes every line.
  void Clear();
  /// The index of the first line equal to S (letter case counts), or -1.
  qsizetype IndexOf(const QString &S) const { return FLines.indexOf(S); }

  /// All lines.
  const QStringList &Lines() const { return FLines; }
  /// Replaces all lines.
  void SetLines(const QStringList &Value);
  /// Every line followed by a line feed; empty for an empty list.
  QString Text() const;
  /// Replaces the lines by those of Value, split at CR LF, LF or CR; a final line break adds no empty line.
  void SetText(const QString &Value);
  /// Replaces the lines by Source's.
  void Assign(const TStringList &Source) { SetLines(Source.FLines); }

signals:
  /// The lines changed: emitted once per call of a changing operation, also when the new lines equal the old.
  void Changed();

private:
  void CheckIndex(qsizetype Index, qsizetype Limit) const;

  QStringList FLines;
};
