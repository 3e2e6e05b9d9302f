#include "viewer/CHyperLink.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace {

std::function<void(const QUrl&)> urlOpener;

COLORREF colourRefOf(const QColor& colour)
{
  return RGB(colour.red(), colour.green(), colour.blue());
}

} // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_textColour(colourRefOf(palette().color(QPalette::WindowText)))
{
  setTextFormat(Qt::PlainText);
}

CHyperLink& CHyperLink::setTextColour(COLORREF colour)
{
  m_textColour = colour;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
  setPalette(colours);
  return *this;
}

CHyperLink& CHyperLink::setUnderline(bool underline)
{
  QFont face = font();
  face.setUnderline(underline);
  setFont(face);
  return *this;
}

CHyperLink& CHyperLink::setLink(LinkKind kind, bool link, bool notifyParent)
{
  m_linkKind = link ? kind : kNoLink;
  m_notifyParent = notifyParent;
  return *this;
}

CHyperLink& CHyperLink::setWebLink(bool link, bool notifyParent)
{
  return setLink(kWebLink, link, notifyParent);
}

CHyperLink& CHyperLink::setMailLink(bool link, bool notifyParent)
{
  return setLink(kMailLink, link, notifyParent);
}

CHyperLink& CHyperLink::setLinkCursor(const QCursor& cursor)
{
  setCursor(cursor);
  return *this;
}

CHyperLink& CHyperLink::setLinkTarget(const QString& target)
{
  m_target = target;
  return *this;
}

QUrl CHyperLink::linkUrl() const
{
  switch (m_linkKind) {
  case kWebLink:
    return QUrl::fromUserInput(m_target.isEmpty() ? text() : m_target);
  case kMailLink:
    return QUrl(QStringLiteral("mailto:") + text());
  case kNoLink:
    break;
  }
  return QUrl();
}

void CHyperLink::setUrlOpener(std::function<void(const QUrl&)> opener)
{
  urlOpener = std::move(opener);
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton) {
    if (m_notifyParent) {
      if (m_notifyParentOfClick)
        m_notifyParentOfClick(*this);
    } else if (const QUrl url = linkUrl(); !url.isEmpty()) {
      if (urlOpener)
        urlOpener(url);
      else
        QDesktopServices::openUrl(url);
    }
  }
  QLabel::mousePressEvent(event);
}
