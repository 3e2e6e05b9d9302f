#pragma once
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestmouse.h>

#include <functional>
#include <string>
#include <vector>

// Mouse input sent straight to a widget, through the application's event filters.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), button, held, modifiers);
  QCoreApplication::sendEvent(widget, &event);
}

// Mouse input as the window system gives it: to the program's window at the screen point,
// then on through Qt's own routing (the window of a press, a widget holding the mouse).
inline void mouseAtScreen(QTest::MouseAction action, QPoint global, Qt::MouseButton button = Qt::LeftButton)
{
  QWindow* window = QGuiApplication::topLevelAt(global);
  if (!window)
    return;
  const QPoint point = window->mapFromGlobal(global);
  if (action == QTest::MouseMove)
    QTest::mouseMove(window, point);
  else
    QTest::mouseEvent(action, window, button, Qt::NoModifier, point);
}

inline void clickAt(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  sendMouse(widget, QEvent::MouseButtonPress, point, button, modifiers);
  sendMouse(widget, QEvent::MouseButtonRelease, point, button, modifiers);
}

// A key pressed and released at a widget, through the application's event filters.
inline void sendKey(QWidget* widget, int key, const QString& text = QString())
{
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &release);
}

// Each character typed at the widget.
inline void typeText(QWidget* widget, const QString& text)
{
  for (const QChar c : text)
    sendKey(widget, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode()), QString(c));
}

// Runs what was posted, deferred deletions included.
inline void runPostedEvents()
{
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets the events run until the condition holds, for something that ends on its own (a
// program started); false after a minute, a guard against a hang and not a measurement.
inline bool eventually(const std::function<bool()>& condition)
{
  QElapsedTimer waited;
  waited.start();
  while (!condition()) {
    if (waited.elapsed() > 60000)
      return false;
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  return true;
}

// Names the file in a file dialog and accepts it. selectFile leaves the name field as it
// is while the field has the keyboard focus, which it takes once the dialog is active, and
// the dialog then only opens the folder: the focus goes first.
inline void acceptFileNamed(QFileDialog& dialog, const QString& path)
{
  if (QWidget* focused = dialog.focusWidget())
    focused->clearFocus();
  dialog.selectFile(path);
  static_cast<QDialog&>(dialog).accept();
}

// Answers the modal dialogs as they come up: each is handed to answer, and the names of
// their classes are kept in order. One that answer leaves open is closed after a while
// (patience, in ticks of 10 ms).
class ModalAnswers
{
public:
  explicit ModalAnswers(std::function<void(QDialog&)> answer, int patience = 200)
      : m_answer(std::move(answer))
      , m_patience(patience)
  {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible())
        return;
      if (dialog != m_current) {
        m_current = dialog;
        m_ticks = 0;
        seen.push_back(dialog->metaObject()->className());
        m_answer(*dialog);
      } else if (++m_ticks > m_patience) {
        dialog->reject();
      }
    });
    m_timer.start(10);
  }

  std::vector<std::string> seen;

private:
  std::function<void(QDialog&)> m_answer;
  int m_patience;
  QTimer m_timer;
  // Null once the dialog is gone, so that a new one at its address counts as new.
  QPointer<QDialog> m_current;
  int m_ticks = 0;
};
