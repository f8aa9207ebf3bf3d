/*
 * Adds a trailing icon action to the edit box and forwards its trigger to OnButtonClick with the
 * edit as sender.
 */
#include "Orlo.ButtonEdit.h"

#include <QAction>
#include <QApplication>
#include <QStyle>

TOrloButtonEdit::TOrloButtonEdit(QWidget *Parent)
    : TOrloEdit(Parent), FButton(addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QLineEdit::TrailingPosition)) {
  connect(FButton, &QAction::triggered, this, [this] { FOnButtonClick(this); });
}

TOrloButtonEdit::~TOrloButtonEdit() = default;
