#pragma once
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// A page of a tabbed dialog, named by its id: Escape in it is swallowed, so that it does
// not close the dialog; Cancel does.
class DialogPage : public QWidget
{
public:
  DialogPage(QWidget* parent, int id)
      : QWidget(parent)
  {
    setObjectName(QString::number(id));
  }

protected:
  void keyPressEvent(QKeyEvent* event) override
  {
    if (event->key() == Qt::Key_Escape)
      event->accept();
    else
      QWidget::keyPressEvent(event);
  }
};
