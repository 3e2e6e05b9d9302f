#pragma once
#include "WidgetTestSupport.h"

#include <QApplication>

// A left-button drag across the widget from one point to another, through a midpoint,
// with the events it leaves behind handled.
inline void dragAcross(QWidget& widget, QPoint from, QPoint to)
{
  sendMouse(&widget, QEvent::MouseMove, from, Qt::NoButton);
  sendMouse(&widget, QEvent::MouseButtonPress, from);
  sendMouse(&widget, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
  sendMouse(&widget, QEvent::MouseMove, to, Qt::LeftButton);
  sendMouse(&widget, QEvent::MouseButtonRelease, to);
  for (int i = 0; i < 3; ++i)
    QApplication::processEvents();
}
