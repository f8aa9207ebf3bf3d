// The state of the one-text question: a free text, or one entry of a fixed list.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

/// What the text question shows and answers. With a non-empty pick list the answer is the picked entry (none
/// picked: the empty text); otherwise the typed text. Nothing is validated. Main thread.
class TGenericTextInputViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption CONSTANT)
  Q_PROPERTY(QString Prompt READ Prompt CONSTANT)
  Q_PROPERTY(bool HasPickList READ HasPickList CONSTANT)
  Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY TextChanged)
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex NOTIFY ItemIndexChanged)
public:
  /// Values null or empty: a free text prefilled with Value. Otherwise the entry equal to Value (letter case
  /// counts) is picked, or none when Value is not listed.
  TGenericTextInputViewModel(const QString &Caption, const QString &Prompt, const QStringList *Values,
                             const QString &Value, QObject *Parent = nullptr);

  const QString &Caption() const { return FCaption; }
  const QString &Prompt() const { return FPrompt; }
  bool HasPickList() const { return !FValues.isEmpty(); }
  /// The entries of the pick list.
  const QStringList &Values() const { return FValues; }
  /// The free text.
  const QString &Text() const { return FText; }
  void SetText(const QString &Value);
  /// The picked entry, -1 for none.
  int ItemIndex() const { return FItemIndex; }
  /// An index outside the list picks none.
  void SetItemIndex(int Value);
  /// The answer on OK: the picked entry (empty when none) with a pick list, else the free text.
  QString Answer() const;

signals:
  void TextChanged();
  void ItemIndexChanged();

private:
  QString FCaption;
  QString FPrompt;
  QStringList FValues;
  QString FText;
  int FItemIndex = -1;
};
