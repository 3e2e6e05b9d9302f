#pragma once
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse input sent straight to a widget, through the application's event filters.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, held, modifiers);
  QCoreApplication::sendEvent(widget, &event);
}

inline void clickAt(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  sendMouse(widget, QEvent::MouseButtonPress, point, button, modifiers);
  sendMouse(widget, QEvent::MouseButtonRelease, point, button, modifiers);
}
