#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QPlainTextEdit>
#include <QString>

#include <functional>

// The edit box in which the user types a note's text on the drawing itself. It takes
// every key while it has the focus, before any shortcut of the window. It shows the text
// without the blanks at its end (the stored text ends in one). Esc puts back the text it
// started with; committing hands the owner the text with one blank after it and closes
// the edit, which then frees itself.
class CInplaceEdit : public QPlainTextEdit
{
public:
  // What the owner does with the committed text.
  using Commit = std::function<void(const QString& text)>;

  CInplaceEdit(QWidget* parent, const RECT& rect, int id, const QString& text, const QFont& font, Commit owner);

  // Once: gives the owner the text followed by one blank and posts the close.
  void commitAndClose();
  // Whether the edit has been committed (its close may still wait in the queue).
  bool committed() const { return m_committed; }
  // Qt::Key_Escape after Esc ended the edit, else 0.
  int lastKey() const { return m_lastKey; }
  const QString& startingText() const { return m_startingText; }
  const RECT& rect() const { return m_rect; }

  // Whether the widget with the keyboard focus is an in-place edit.
  static bool hasFocusedEdit();

protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  void leaveByEscape();

  QString m_startingText;
  int m_lastKey = 0;
  Commit m_owner;
  RECT m_rect;
  bool m_committed = false;
};

// The font of a font description: face, pixel height (its magnitude), weight, italic,
// underline and strike-out.
QFont fontOfLogFont(const LOGFONT& font);
