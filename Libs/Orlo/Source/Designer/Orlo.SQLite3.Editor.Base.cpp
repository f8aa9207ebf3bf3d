#include "Orlo.SQLite3.Editor.Base.h"

#include <QStringList>

TSQLiteBaseEditor::TSQLiteBaseEditor(QObject *Parent) : TNotifyPropertyChanged(Parent) {}

TSQLiteBaseEditor::~TSQLiteBaseEditor() = default;

void TSQLiteBaseEditor::SetModified(bool Value) {
  if (AssignField(FModified, Value))
    NotifyPropertyChanged(QStringLiteral("Modified"));
}
