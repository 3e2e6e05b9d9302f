#include "viewer/CInplaceEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The text without the blanks at its end: a note's text is stored with one, which the
// edit neither shows nor lets typing run on from.
QString withoutTrailingBlanks(QString text)
{
  while (text.endsWith(QLatin1Char(' ')))
    text.chop(1);
  return text;
}

} // namespace

CInplaceEdit::CInplaceEdit(QWidget* parent, const RECT& rect, int id, const QString& text, const QFont& font,
                           Commit owner)
    : QPlainTextEdit(parent)
    , m_startingText(withoutTrailingBlanks(text))
    , m_owner(std::move(owner))
    , m_rect(rect)
{
  setObjectName(QString::number(id));
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  document()->setDocumentMargin(0);
  setFont(font);
  setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  setPlainText(m_startingText);
  moveCursor(QTextCursor::End);
  show();
  setFocus();
}

void CInplaceEdit::commitAndClose()
{
  if (m_committed)
    return;
  m_committed = true;
  // The text is stored with one trailing space; editing it again keeps just the one.
  if (m_owner)
    m_owner(withoutTrailingBlanks(toPlainText()) + QLatin1Char(' '));
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CInplaceEdit::hasFocusedEdit()
{
  return dynamic_cast<CInplaceEdit*>(QApplication::focusWidget()) != nullptr;
}

bool CInplaceEdit::event(QEvent* event)
{
  // Keys reach the edit before any shortcut of the window could take them.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  return QPlainTextEdit::event(event);
}

void CInplaceEdit::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    setPlainText(m_startingText);
    leaveByEscape();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void CInplaceEdit::keyReleaseEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    leaveByEscape();
    return;
  }
  QPlainTextEdit::keyReleaseEvent(event);
}

void CInplaceEdit::leaveByEscape()
{
  m_lastKey = Qt::Key_Escape;
  if (QWidget* parent = parentWidget())
    parent->setFocus();
}

QFont fontOfLogFont(const LOGFONT& logFont)
{
  QFont font(QString::fromUtf8(logFont.lfFaceName, int(strnlen(logFont.lfFaceName, LF_FACESIZE))));
  if (logFont.lfHeight != 0)
    font.setPixelSize(int(std::min<long long>(std::llabs(logFont.lfHeight), 10000)));
  if (logFont.lfWeight > 0)
    font.setWeight(QFont::Weight(std::clamp(int(logFont.lfWeight), 1, 1000)));
  font.setItalic(logFont.lfItalic != 0);
  font.setUnderline(logFont.lfUnderline != 0);
  font.setStrikeOut(logFont.lfStrikeOut != 0);
  return font;
}
