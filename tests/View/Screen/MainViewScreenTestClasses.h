// Stand-ins for the main window tests: a data grid that publishes what the panel looks for, and a handler of the
// panel's events.
#pragma once

#include "Orlo.UI.ViewForm.Vcl.h"
#include "Platform.DB.h"
#include "Platform.Events.h"

#include <QCloseEvent>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTableView>

/// A data grid as the panel sees one: its selected field (announced through `OnSelectedFieldChange`), its data
/// source and its popup menu.
class TStandInGrid : public QTableView {
  Q_OBJECT
  Q_PROPERTY(TField *SelectedField READ SelectedField WRITE SetSelectedField)
  Q_PROPERTY(TDataSource *DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(QMenu *PopupMenu READ PopupMenu WRITE SetPopupMenu)
  Q_PROPERTY(TNotifyEvent OnSelectedFieldChange READ OnSelectedFieldChange WRITE SetOnSelectedFieldChange)
public:
  explicit TStandInGrid(QWidget *Parent = nullptr) : QTableView(Parent) {}
  TField *SelectedField() const { return FSelectedField; }
  void SetSelectedField(TField *Value) {
    FSelectedField = Value;
    FOnSelectedFieldChange(this);
  }
  TDataSource *DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource *Value) { FDataSource = Value; }
  QMenu *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu *Value) { FPopupMenu = Value; }
  const TNotifyEvent &OnSelectedFieldChange() const { return FOnSelectedFieldChange; }
  void SetOnSelectedFieldChange(const TNotifyEvent &Value) { FOnSelectedFieldChange = Value; }

private:
  QPointer<TField> FSelectedField;
  QPointer<TDataSource> FDataSource;
  QPointer<QMenu> FPopupMenu;
  TNotifyEvent FOnSelectedFieldChange;
};

/// Records the panel's events and the property names it announces.
class TPanelEvents : public QObject {
  Q_OBJECT
public:
  void Notify(QObject *Sender) {
    Senders.append(Sender);
    ++Count;
  }
  void File(QObject *, const QString &FileName) { Files.append(FileName); }
  void Changed(QObject *Sender, const QString &PropertyName) {
    Senders.append(Sender);
    Heard.append(PropertyName);
  }
  int Count = 0;
  QList<QObject *> Senders;
  QStringList Files;
  QStringList Heard;
};

/// A main form that refuses to close while `Refuse` is set, as a close query answered "Cancel" does.
class TRefusingForm : public TViewForm {
  Q_OBJECT
public:
  bool Refuse = true;

protected:
  void closeEvent(QCloseEvent *Event) override {
    if (Refuse)
      Event->ignore();
    else
      TViewForm::closeEvent(Event);
  }
};
