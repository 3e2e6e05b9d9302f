#include "viewer/CColourPicker.h"

#include "viewer/QtColours.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <qdrawutil.h>

#include <algorithm>

const ColourPickerColour kColourPickerTable[kColourPickerCount] = {
    {RGB(0, 0, 0), "Black"},
    {RGB(165, 42, 0), "Brown"},
    {RGB(0, 64, 64), "Dark Olive Green"},
    {RGB(0, 85, 0), "Dark Green"},
    {RGB(0, 0, 94), "Dark Teal"},
    {RGB(0, 0, 139), "Dark blue"},
    {RGB(75, 0, 130), "Indigo"},
    {RGB(40, 40, 40), "Dark grey"},
    {RGB(139, 0, 0), "Dark red"},
    {RGB(255, 104, 32), "Orange"},
    {RGB(139, 139, 0), "Dark yellow"},
    {RGB(0, 147, 0), "Green"},
    {RGB(56, 142, 142), "Teal"},
    {RGB(0, 0, 255), "Blue"},
    {RGB(123, 123, 192), "Blue-grey"},
    {RGB(102, 102, 102), "Grey - 40"},
    {RGB(255, 0, 0), "Red"},
    {RGB(255, 173, 91), "Light orange"},
    {RGB(50, 205, 50), "Lime"},
    {RGB(60, 179, 113), "Sea green"},
    {RGB(127, 255, 212), "Aqua"},
    {RGB(125, 158, 192), "Light blue"},
    {RGB(128, 0, 128), "Violet"},
    {RGB(127, 127, 127), "Grey - 50"},
    {RGB(255, 192, 203), "Pink"},
    {RGB(255, 215, 0), "Gold"},
    {RGB(255, 255, 0), "Yellow"},
    {RGB(0, 255, 0), "Bright green"},
    {RGB(64, 224, 208), "Turquoise"},
    {RGB(192, 255, 255), "Skyblue"},
    {RGB(72, 0, 72), "Plum"},
    {RGB(192, 192, 192), "Light grey"},
    {RGB(255, 228, 225), "Rose"},
    {RGB(210, 180, 140), "Tan"},
    {RGB(255, 255, 224), "Light yellow"},
    {RGB(152, 251, 152), "Pale green "},
    {RGB(175, 238, 238), "Pale turquoise"},
    {RGB(104, 131, 139), "Pale blue"},
    {RGB(230, 230, 250), "Lavender"},
    {RGB(255, 255, 255), "White"},
};

namespace {

constexpr int kLastCell = kColourPickerCount - 1;
// The system edge width.
constexpr int kEdge = 2;

// The entries form one ring: the default entry, the cells, the custom entry. Forward
// (Down, Right) and backward (Up, Left) moves that leave the cells go round it.
int pastLastCell(bool hasDefault, bool hasCustom)
{
  return hasCustom ? kCustomEntry : hasDefault ? kDefaultEntry : 0;
}

int beforeFirstCell(bool hasDefault, bool hasCustom)
{
  return hasDefault ? kDefaultEntry : hasCustom ? kCustomEntry : kLastCell;
}

} // namespace

int colourPickerStep(int current, int key, bool hasDefault, bool hasCustom)
{
  const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
  if (current == kDefaultEntry)
    return forward ? 0 : hasCustom ? kCustomEntry : kLastCell;
  if (current == kCustomEntry)
    return forward ? (hasDefault ? kDefaultEntry : 0) : kLastCell;
  if (current < 0)
    return 0;
  int next = current;
  switch (key) {
  case Qt::Key_Down:
    next = current + kColourPickerColumns;
    break;
  case Qt::Key_Up:
    next = current - kColourPickerColumns;
    break;
  case Qt::Key_Right:
    next = current + 1;
    break;
  case Qt::Key_Left:
    next = current - 1;
    break;
  default:
    return current;
  }
  if (next > kLastCell)
    return pastLastCell(hasDefault, hasCustom);
  if (next < 0)
    return beforeFirstCell(hasDefault, hasCustom);
  return next;
}

CColourPicker::CColourPicker(QWidget* parent)
    : QToolButton(parent)
    , m_backColour(fromQColor(palette().button().color()))
    , m_textColour(fromQColor(palette().buttonText().color()))
    , m_defaultText(QStringLiteral("Automatic"))
    , m_customText(QStringLiteral("More Colours..."))
{
  resize(sizeHint());
  connect(this, &QAbstractButton::clicked, this, [this] { openPopup(); });
}

void CColourPicker::SetColour(COLORREF colour)
{
  (m_selectionMode == 1 ? m_textColour : m_backColour) = colour;
  repaint();
}

void CColourPicker::setTexts(const QString& defaultText, const QString& customText)
{
  m_defaultText = defaultText;
  m_customText = customText;
}

int CColourPicker::arrowSize() const
{
  return std::max(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), 5 * kEdge);
}

QSize CColourPicker::sizeHint() const
{
  const int arrow = arrowSize();
  return QSize(std::max(width(), 2 * kEdge + 2 * arrow), arrow + 2 * kEdge);
}

void CColourPicker::resizeEvent(QResizeEvent* event)
{
  QToolButton::resizeEvent(event);
  const int arrow = arrowSize();
  m_arrowRect = QRect(QPoint(width() - arrow - kEdge, kEdge), QPoint(width() - kEdge - 1, height() - kEdge - 1));
}

void CColourPicker::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  const bool pushed = isDown() || m_popupActive;
  qDrawShadePanel(&painter, rect(), palette(), true, kEdge);
  QStyleOption arrow;
  arrow.initFrom(this);
  arrow.rect = m_arrowRect;
  if (pushed)
    arrow.state |= QStyle::State_Sunken;
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
  QRect swatch = rect().adjusted(kEdge, kEdge, -kEdge - m_arrowRect.width(), -kEdge);
  const bool automatic = m_backColour == kAutomaticColour;
  painter.fillRect(swatch, !isEnabled() || automatic ? palette().button().color() : toQColor(m_backColour));
  if (!text().isEmpty()) {
    if (!isEnabled()) {
      painter.setPen(palette().light().color());
      painter.drawText(swatch.translated(1, 1), Qt::AlignCenter, text());
      painter.setPen(palette().dark().color());
    } else {
      painter.setPen(m_textColour == kAutomaticColour ? Qt::black : toQColor(m_textColour));
    }
    painter.drawText(swatch, Qt::AlignCenter, text());
  }
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = swatch.adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

void CColourPicker::send(int message, COLORREF colour)
{
  if (m_notify)
    m_notify(message, colour, objectName().toInt());
}

void CColourPicker::openPopup()
{
  m_popupActive = true;
  m_popup = new ColourPickerPopup(mapToGlobal(QPoint(0, height())), GetColour(), this, m_defaultText, m_customText);
  send(kColourDropDown, GetColour());
}

int CColourPicker::fromPopup(int message, COLORREF colour)
{
  if (message == kColourSelChange) {
    if (m_trackSelection)
      SetColour(colour);
    send(kColourSelChange, colour);
    return 1;
  }
  m_popupActive = false;
  m_popup = nullptr;
  SetColour(colour);
  send(kColourCloseUp, colour);
  send(message, colour);
  // The handler may have changed the colour while it took the end.
  if (message == kColourSelEndOk && colour != GetColour())
    send(kColourSelChange, GetColour());
  return 1;
}

ColourPickerPopup::ColourPickerPopup(QPoint topLeft, COLORREF colour, CColourPicker* picker, const QString& defaultText,
                                     const QString& customText)
    : QWidget(picker, Qt::Popup)
    , m_picker(picker)
    , m_defaultText(defaultText)
    , m_customText(customText)
    , m_margin(kEdge)
    , m_initial(colour)
    , m_colour(colour)
{
  setMouseTracking(true);
  setAutoFillBackground(true);
  if (m_box - 2 * m_margin - 2 < 5)
    m_box = 2 * m_margin + 7;
  placeOnScreen(topLeft);
  if (colour == kAutomaticColour && !m_defaultText.isEmpty()) {
    m_chosen = kDefaultEntry;
  } else {
    const auto* found = std::find_if(std::begin(kColourPickerTable), std::end(kColourPickerTable),
                                     [colour](const ColourPickerColour& entry) { return entry.colour == colour; });
    m_chosen = found != std::end(kColourPickerTable) ? int(found - kColourPickerTable)
               : m_customText.isEmpty()              ? kNoEntry
                                                     : kCustomEntry;
  }
  show();
  setFocus();
}

void ColourPickerPopup::placeOnScreen(QPoint topLeft)
{
  QSize entry;
  if (!m_defaultText.isEmpty() || !m_customText.isEmpty()) {
    const QFontMetrics metrics = fontMetrics();
    const QSize defaultSize = metrics.size(Qt::TextSingleLine, m_defaultText);
    const QSize customSize = metrics.size(Qt::TextSingleLine, m_customText);
    entry = QSize(std::max(defaultSize.width(), customSize.width()) + 2 * m_margin,
                  std::max(defaultSize.height(), customSize.height()) + 4 * m_margin + 2);
  }
  int windowWidth = kColourPickerColumns * m_box + 2 * m_margin;
  int windowHeight = m_rows * m_box + 2 * m_margin;
  if (!m_defaultText.isEmpty()) {
    windowWidth = std::max(windowWidth, entry.width());
    m_defaultRect = QRect(QPoint(m_margin, m_margin), QPoint(windowWidth - m_margin, entry.height() + 2 * m_margin));
    windowHeight += m_defaultRect.height();
  }
  if (!m_customText.isEmpty()) {
    windowWidth = std::max(windowWidth, entry.width());
    m_customRect =
        QRect(QPoint(m_margin, windowHeight), QPoint(windowWidth - m_margin, windowHeight + entry.height() + m_margin));
    windowHeight += m_customRect.height();
  }
  QRect window(topLeft, QSize(windowWidth, windowHeight));
  const QRect screenArea = m_picker->screen()->geometry();
  if (window.right() > screenArea.right())
    window.moveLeft(screenArea.right() - window.width());
  if (window.left() < screenArea.left())
    window.moveLeft(screenArea.left());
  if (window.bottom() > screenArea.bottom())
    window.translate(0, -(m_picker->height() + window.height()));
  setGeometry(window);
}

QRect ColourPickerPopup::entryRect(int index) const
{
  if (index == kCustomEntry)
    return m_customRect;
  if (index == kDefaultEntry)
    return m_defaultRect;
  const int top =
      (index / kColourPickerColumns) * m_box + m_margin + (m_defaultText.isEmpty() ? 0 : m_defaultRect.height());
  return QRect((index % kColourPickerColumns) * m_box + m_margin, top, m_box, m_box);
}

int ColourPickerPopup::entryAt(QPoint point) const
{
  if (!m_customText.isEmpty() && m_customRect.contains(point))
    return kCustomEntry;
  if (!m_defaultText.isEmpty() && m_defaultRect.contains(point))
    return kDefaultEntry;
  const int x = point.x() - m_margin;
  const int y = point.y() - m_margin - (m_defaultText.isEmpty() ? 0 : m_defaultRect.height());
  if (x < 0 || y < 0)
    return kNoEntry;
  const int column = x / m_box;
  const int row = y / m_box;
  const int index = row * kColourPickerColumns + column;
  return column < kColourPickerColumns && row < m_rows && index < kColourPickerCount ? index : kNoEntry;
}

void ColourPickerPopup::changeSelection(int index)
{
  m_current = index > kLastCell ? kCustomEntry : index;
  update();
  if (m_current == kCustomEntry) {
    m_picker->fromPopup(kColourSelChange, m_initial);
    return;
  }
  m_colour = m_current == kDefaultEntry ? kAutomaticColour : kColourPickerTable[m_current].colour;
  m_picker->fromPopup(kColourSelChange, m_colour);
}

void ColourPickerPopup::endSelection(bool accepted)
{
  if (m_ended)
    return;
  if (accepted && m_current == kCustomEntry) {
    m_dialogOpen = true;
    hide();
    QColorDialog dialog(toQColor(m_initial), m_picker->window());
    accepted = dialog.exec() == QDialog::Accepted;
    m_colour = fromQColor(dialog.currentColor());
    m_dialogOpen = false;
  }
  if (!accepted)
    m_colour = m_initial;
  m_ended = true;
  hide();
  m_picker->fromPopup(accepted ? kColourSelEndOk : kColourSelEndCancel, m_colour);
  deleteLater();
}

void ColourPickerPopup::mouseMoveEvent(QMouseEvent* event)
{
  const int index = entryAt(event->position().toPoint());
  if (index != kNoEntry && index != m_current)
    changeSelection(index);
}

void ColourPickerPopup::mousePressEvent(QMouseEvent*)
{
  // A press outside must not close the pop-up: the release ends the choice.
}

void ColourPickerPopup::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    endSelection(rect().contains(event->position().toPoint()));
}

void ColourPickerPopup::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  case Qt::Key_Down:
  case Qt::Key_Up:
  case Qt::Key_Left:
  case Qt::Key_Right:
    changeSelection(colourPickerStep(m_current, event->key(), !m_defaultText.isEmpty(), !m_customText.isEmpty()));
    break;
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space:
    endSelection(true);
    break;
  case Qt::Key_Escape:
    endSelection(false);
    break;
  default:
    QWidget::keyPressEvent(event);
  }
}

bool ColourPickerPopup::event(QEvent* event)
{
  if (event->type() == QEvent::ToolTip) {
    const int index = entryAt(static_cast<QHelpEvent*>(event)->pos());
    if (index >= 0)
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                         QString::fromLatin1(kColourPickerTable[index].name), this, entryRect(index));
    else
      QToolTip::hideText();
    return true;
  }
  // Closed by anything else (the application losing the focus): the choice is cancelled.
  if (event->type() == QEvent::Hide && !m_dialogOpen)
    endSelection(false);
  return QWidget::event(event);
}

void ColourPickerPopup::drawEntry(QPainter& painter, int index) const
{
  const QPalette& colours = palette();
  const bool current = index == m_current;
  const bool chosen = index == m_chosen;
  QRect box = entryRect(index);
  const QColor fill =
      chosen && !current ? (index < 0 ? colours.midlight() : colours.light()).color() : colours.button().color();
  if (index == kCustomEntry) {
    painter.fillRect(box.adjusted(0, 2 * m_margin, 0, 0), colours.button());
    const int y = box.top() + m_margin;
    painter.setPen(colours.dark().color());
    painter.drawLine(box.left() + 2 * m_margin, y, box.right() - 2 * m_margin, y);
    painter.setPen(colours.light().color());
    painter.drawLine(box.left() + 2 * m_margin, y + 1, box.right() - 2 * m_margin, y + 1);
    box.adjust(1, 2 * m_margin + 1, -1, -1);
  } else {
    if (index == kDefaultEntry)
      painter.fillRect(box, colours.button());
    box.adjust(1, 1, -1, -1);
  }
  painter.fillRect(box, fill);
  if (current || chosen)
    qDrawShadePanel(&painter, box, colours, chosen && !current, 1);
  if (index >= 0) {
    const QRect swatch = box.adjusted(m_margin, m_margin, -m_margin, -m_margin);
    painter.setPen(colours.dark().color());
    painter.setBrush(toQColor(kColourPickerTable[index].colour));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    return;
  }
  painter.setPen(colours.buttonText().color());
  if (index == kDefaultEntry) {
    painter.setPen(colours.dark().color());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(2 * m_margin, 2 * m_margin, -2 * m_margin - 1, -2 * m_margin - 1));
    painter.setPen(colours.buttonText().color());
  }
  painter.drawText(box, Qt::AlignCenter, index == kDefaultEntry ? m_defaultText : m_customText);
}

void ColourPickerPopup::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  if (!m_defaultText.isEmpty())
    drawEntry(painter, kDefaultEntry);
  for (int index = 0; index < kColourPickerCount; ++index)
    drawEntry(painter, index);
  if (!m_customText.isEmpty())
    drawEntry(painter, kCustomEntry);
  qDrawShadePanel(&painter, rect(), palette(), false, 1);
}
