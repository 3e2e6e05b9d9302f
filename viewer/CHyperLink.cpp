#include "viewer/CHyperLink.h"

#include "viewer/CInplaceEdit.h"
#include "viewer/CQuovelApp.h"
#include "viewer/QtColours.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstring>

namespace {

// The face name as UTF-8 in the description's field, cut at a whole character.
void copyFaceName(LOGFONT& font, const QString& face)
{
  const QByteArray utf8 = face.toUtf8();
  qsizetype length = std::min<qsizetype>(utf8.size(), LF_FACESIZE - 1);
  while (length > 0 && length < utf8.size() && (utf8[length] & 0xC0) == 0x80)
    --length;
  std::memset(font.lfFaceName, 0, LF_FACESIZE);
  std::memcpy(font.lfFaceName, utf8.constData(), size_t(length));
}

// The description of the font a widget shows: its character height in pixels, weight,
// slant, lines and face.
LOGFONT logFontOf(const QFont& font)
{
  const QFontInfo shown(font);
  LOGFONT description{};
  description.lfHeight = -shown.pixelSize();
  description.lfWeight = shown.weight();
  description.lfItalic = shown.italic() ? 1 : 0;
  description.lfUnderline = font.underline() ? 1 : 0;
  description.lfStrikeOut = font.strikeOut() ? 1 : 0;
  copyFaceName(description, shown.family());
  return description;
}

} // namespace

CHyperLink::CHyperLink(const QString& text, QWidget* parent)
    : QLabel(text, parent)
    , m_textColour(fromQColor(palette().color(QPalette::WindowText)))
    , m_logFont(logFontOf(font()))
{
  setTextFormat(Qt::PlainText);
  setFont(fontOfLogFont(m_logFont));
  m_flashTimer.setInterval(kFlashInterval);
  QObject::connect(&m_flashTimer, &QTimer::timeout, this, [this] {
    m_flashPhase ^= 1;
    repaintWithParent();
  });
}

CHyperLink& CHyperLink::repaintWithParent()
{
  // The parent's repaint of the label's rectangle paints the label too, over what lies
  // beneath a transparent one.
  if (QWidget* parent = parentWidget())
    parent->repaint(geometry());
  else
    repaint();
  return *this;
}

CHyperLink& CHyperLink::rebuildFont()
{
  setFont(fontOfLogFont(m_logFont));
  return repaintWithParent();
}

CHyperLink& CHyperLink::setBackground(COLORREF colour, COLORREF secondColour, bool graded)
{
  m_backgroundColour = colour;
  m_secondColour = secondColour;
  m_graded = graded;
  m_hasBackgroundBrush = !graded;
  return repaintWithParent();
}

CHyperLink& CHyperLink::setTextColour(COLORREF colour)
{
  m_textColour = colour;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, toQColor(colour));
  setPalette(colours);
  return repaintWithParent();
}

CHyperLink& CHyperLink::setText(const QString& text)
{
  QLabel::setText(text);
  return repaintWithParent();
}

CHyperLink& CHyperLink::setBold(bool bold)
{
  m_logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  return rebuildFont();
}

CHyperLink& CHyperLink::setFaceName(const QString& face, BYTE charSet)
{
  copyFaceName(m_logFont, face);
  m_logFont.lfCharSet = charSet;
  return rebuildFont();
}

CHyperLink& CHyperLink::setUnderline(bool underline)
{
  m_logFont.lfUnderline = underline ? 1 : 0;
  return rebuildFont();
}

CHyperLink& CHyperLink::setItalic(bool italic)
{
  m_logFont.lfItalic = italic ? 1 : 0;
  return rebuildFont();
}

CHyperLink& CHyperLink::setPointSize(int points)
{
  // The character height of the face at that size on this screen.
  QFont sized = fontOfLogFont(m_logFont);
  sized.setPointSizeF(std::clamp(points, 1, 1000));
  m_logFont.lfHeight = -QFontInfo(sized).pixelSize();
  m_logFont.lfWidth = 0;
  return rebuildFont();
}

CHyperLink& CHyperLink::applyFrame()
{
  if (m_sunken) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(m_border ? 2 : 1);
  } else if (m_border) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  return repaintWithParent();
}

CHyperLink& CHyperLink::setSunken(bool sunken)
{
  m_sunken = sunken;
  return applyFrame();
}

CHyperLink& CHyperLink::setBorder(bool border)
{
  m_border = border;
  return applyFrame();
}

CHyperLink& CHyperLink::setTransparent(bool transparent)
{
  m_transparent = transparent;
  return repaintWithParent();
}

CHyperLink& CHyperLink::setFlash(FlashKind kind, bool flash)
{
  m_flashTimer.stop();
  // A flash switched off leaves the text shown, whichever kind ran.
  m_flashKind = flash ? kind : kNoFlash;
  if (flash) {
    m_flashPhase = 0;
    m_flashTimer.start();
  }
  return repaintWithParent();
}

CHyperLink& CHyperLink::flashText(bool flash)
{
  return setFlash(kFlashText, flash);
}

CHyperLink& CHyperLink::flashBackground(bool flash)
{
  return setFlash(kFlashBackground, flash);
}

CHyperLink& CHyperLink::setLink(LinkKind kind, bool link, bool notifyParent)
{
  m_linkKind = link ? kind : kNoLink;
  m_notifyParent = notifyParent;
  return repaintWithParent();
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

CHyperLink& CHyperLink::setRaised(bool raised, bool down)
{
  m_raised = raised;
  m_raisedDown = down;
  return repaintWithParent();
}

CHyperLink& CHyperLink::setAngle(int degrees, bool rotated)
{
  m_logFont.lfEscapement = m_logFont.lfOrientation = std::clamp(degrees, -36000, 36000) * 10;
  m_rotated = rotated;
  return rebuildFont();
}

CHyperLink& CHyperLink::setRaisedColour(COLORREF colour)
{
  m_raisedColour = colour;
  return repaintWithParent();
}

CHyperLink& CHyperLink::setLogFont(const LOGFONT& font)
{
  m_logFont = font;
  return rebuildFont();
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

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton) {
    if (m_notifyParent) {
      if (m_notifyParentOfClick)
        m_notifyParentOfClick(*this);
    } else if (const QUrl url = linkUrl(); !url.isEmpty()) {
      openWithDesktop(url);
    }
  }
  QLabel::mousePressEvent(event);
}

void CHyperLink::paintEvent(QPaintEvent*)
{
  QPainter screen(this);
  drawFrame(&screen);
  const QRect client = contentsRect();
  if (client.isEmpty())
    return;
  if (m_transparent) {
    screen.setClipRect(client);
    paintClient(screen, client);
    return;
  }
  // Built off the screen and copied at once, so that the label never flickers.
  const qreal ratio = devicePixelRatioF();
  QPixmap picture(client.size() * ratio);
  picture.setDevicePixelRatio(ratio);
  {
    QPainter memory(&picture);
    paintClient(memory, QRect(QPoint(0, 0), client.size()));
  }
  screen.drawPixmap(client.topLeft(), picture);
}

void CHyperLink::paintClient(QPainter& painter, const QRect& client) const
{
  painter.setFont(font());
  if (!m_transparent)
    paintBackground(painter, client);
  paintText(painter, client);
}

void CHyperLink::paintBackground(QPainter& painter, const QRect& client) const
{
  if (!m_graded) {
    painter.fillRect(client, m_hasBackgroundBrush ? toQColor(m_backgroundColour) : palette().color(QPalette::Button));
    return;
  }
  // At most 100 strips; each channel runs from the colour to the second colour in
  // 8.8 fixed-point steps, the last strip reaching the right edge.
  const int width = client.width();
  const int strips = std::min(100, width);
  const int stripWidth = width / strips;
  const int channels[3][2] = {{GetRValue(m_backgroundColour), GetRValue(m_secondColour)},
                              {GetGValue(m_backgroundColour), GetGValue(m_secondColour)},
                              {GetBValue(m_backgroundColour), GetBValue(m_secondColour)}};
  for (int i = 0; i < strips; ++i) {
    int value[3];
    for (int c = 0; c < 3; ++c)
      value[c] = (channels[c][0] * 256 + i * ((channels[c][1] - channels[c][0]) * 256 / strips)) >> 8;
    const int left = client.left() + i * stripWidth;
    const int right = i == strips - 1 ? client.left() + width : left + stripWidth;
    painter.fillRect(QRect(left, client.top(), right - left, client.height()), QColor(value[0], value[1], value[2]));
  }
}

void CHyperLink::paintText(QPainter& painter, const QRect& client) const
{
  // Flashing text hides in its background's colour, black without a solid one.
  COLORREF colour = m_textColour;
  if (m_flashKind == kFlashText && m_flashPhase == 0)
    colour = m_hasBackgroundBrush ? m_backgroundColour : RGB(0, 0, 0);
  painter.setPen(toQColor(colour));
  const QString shown = text();
  if (m_rotated) {
    painter.save();
    painter.translate(client.left() + client.width() / 2, client.top() + client.height() / 2);
    painter.rotate(-m_logFont.lfEscapement / 10.0);
    painter.drawText(QPoint(0, 0), shown);
    painter.restore();
    return;
  }
  const Qt::Alignment place = alignment();
  int flags = Qt::AlignTop;
  if ((place & Qt::AlignHCenter) && (place & Qt::AlignVCenter)) {
    flags = Qt::AlignHCenter;
    if (!shown.contains(QLatin1Char('\n')))
      flags |= Qt::AlignVCenter | Qt::TextSingleLine;
  } else if (place & Qt::AlignHCenter) {
    flags |= Qt::AlignHCenter | Qt::TextWordWrap;
  } else if (place & Qt::AlignRight) {
    flags |= Qt::AlignRight | Qt::TextWordWrap;
  } else if (wordWrap()) {
    flags |= Qt::AlignLeft | Qt::TextWordWrap;
  } else {
    flags |= Qt::AlignLeft;
  }
  if (shown.contains(QLatin1Char('\t')))
    flags |= Qt::TextExpandTabs;
  painter.drawText(client, flags, shown);
  if (m_raised) {
    const int offset = m_raisedDown ? 1 : -1;
    painter.setPen(toQColor(m_raisedColour));
    painter.drawText(client.translated(offset, offset), flags, shown);
  }
}
