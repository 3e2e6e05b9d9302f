#include "viewer/CCustomTabCtrl.h"

#include "viewer/CThemeHelper.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <qdrawutil.h>

#include <algorithm>
#include <chrono>
#include <new>

namespace {

// The four 8 x 7 button glyphs side by side (first, previous, next, last): seven rows of
// four bytes, the leftmost pixel in the most significant bit, 0 for a glyph pixel.
constexpr std::uint8_t kGlyphRows[7][4] = {
    {0xBD, 0xFB, 0xDF, 0xBD}, {0xB9, 0xF3, 0xCF, 0x9D}, {0xB1, 0xE3, 0xC7, 0x8D}, {0xA3, 0xC7, 0xE3, 0xC5},
    {0xB1, 0xE3, 0xC7, 0x8D}, {0xB9, 0xF3, 0xCF, 0x9D}, {0xBD, 0xFB, 0xDF, 0xBD},
};
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 7;

// The buttons in the order their slots hold them.
constexpr int kButtons[] = {kTabStripFirstButton, kTabStripPreviousButton, kTabStripNextButton, kTabStripLastButton};

QFont defaultLabelFont(int pixelSize)
{
  QFont font(QStringLiteral("Microsoft Sans Serif"));
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Normal);
  return font;
}

QFont boldOf(const QFont& font)
{
  QFont bold(font);
  bold.setWeight(QFont::Bold);
  return bold;
}

bool holds(const RECT& rect, int x, int y) { return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom; }

QRect toQRect(const RECT& rect) { return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)); }

void moveRect(RECT& rect, int dx)
{
  rect.left += dx;
  rect.right += dx;
}

// The tab's region from its outline and shape; triangles repeat their last point.
QPolygon regionOf(const RECT& outline, int shape)
{
  const int l = outline.left, t = outline.top, r = outline.right, b = outline.bottom;
  const int h = b - t, m = h / 2, q = h / 4;
  switch (shape) {
  case 1:
    return QPolygon({{l, t}, {l, b}, {l + h / 2, t}, {l + h / 2, t}, {l + h / 2, t}, {l + h / 2, t}});
  case 2:
    return QPolygon({{l, t}, {l + q, m}, {l, b}, {l, b}, {l, b}, {l, b}});
  case 3:
    return QPolygon({{l, t}, {l + q, m}, {l + h / 2, b}, {r - h / 2, b}, {r - q, m}, {r, t}});
  case 4:
    return QPolygon({{l, t}, {l + q, m}, {l + h / 2, b}, {r - h / 2, b}, {r - q, m}, {r - h / 2, t}});
  default:
    return QPolygon(6);
  }
}

}

QEvent::Type TabStripNotifyEvent::eventType()
{
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

CCustomTabCtrl::CCustomTabCtrl()
    : m_normalFont(defaultLabelFont(14))
    , m_boldFont(boldOf(m_normalFont))
{
  // Every paint covers the whole strip, so nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

CCustomTabCtrl::~CCustomTabCtrl()
{
  if (m_edit)
    qApp->removeEventFilter(this);
}

bool CCustomTabCtrl::Create(unsigned style, const RECT& rect, QWidget* parent, unsigned id)
{
  m_style = style;
  m_controlId = id;
  setParent(parent);
  setGeometry(toQRect(rect));
  show();
  loadVisualStyle();
  recalculate(kFit);
  return true;
}

void CCustomTabCtrl::loadVisualStyle()
{
  // Without a visual style (or one whose spin buttons are not four-frame images) the
  // buttons keep the classic look.
  CThemeHelper theme;
  m_buttonStyle = readTabStripButtonStyle(theme, this, palette().color(QPalette::ButtonText));
}

void CCustomTabCtrl::changeEvent(QEvent* event)
{
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::ThemeChange)
    loadVisualStyle();
  QWidget::changeEvent(event);
}

void CCustomTabCtrl::SetControlFont(const QFont& font, bool redraw)
{
  m_normalFont = font;
  m_boldFont = boldOf(font);
  if (!redraw)
    return;
  recalculate(kFit);
  update();
}

int CCustomTabCtrl::InsertItem(int index, const QString& label, std::int32_t data)
{
  if (index < 0 || index > GetItemCount())
    return kTabStripBadIndex;
  if (label.size() > kMaxLabelLength)
    return kTabStripLabelTooLong;
  try {
    auto tab = std::make_unique<TabStripItem>();
    tab->label = label;
    tab->itemData = data;
    m_items.insert(m_items.begin() + index, std::move(tab));
  }
  catch (const std::bad_alloc&) {
    return kTabStripNoMemory;
  }
  if (m_selected >= index)
    ++m_selected;
  recalculate(kFit);
  update();
  return index;
}

void CCustomTabCtrl::DeleteAllItems()
{
  m_items.clear();
  m_selected = -1;
  recalculate(kFit);
  update();
}

int CCustomTabCtrl::SetCurSel(int index)
{
  if (index < 0 || index >= GetItemCount())
    return kTabStripBadIndex;
  if (m_selected >= 0)
    m_items[std::size_t(m_selected)]->selected = false;
  m_items[std::size_t(index)]->selected = true;
  m_selected = index;
  m_firstVisible = index;
  recalculate(kFit);
  update();
  return kTabStripOk;
}

int CCustomTabCtrl::GetItemText(int index, QString& label) const
{
  if (index < 0 || index >= GetItemCount())
    return kTabStripBadIndex;
  label = m_items[std::size_t(index)]->label;
  return kTabStripOk;
}

int CCustomTabCtrl::SetItemData(int index, std::int32_t data)
{
  if (index < 0 || index >= GetItemCount())
    return kTabStripBadIndex;
  m_items[std::size_t(index)]->itemData = data;
  return kTabStripOk;
}

int CCustomTabCtrl::HitTest(int x, int y) const
{
  for (const int button : kButtons) {
    const bool exists = buttonCount() == 4 || button == kTabStripPreviousButton || button == kTabStripNextButton;
    if (exists && buttonShown(button) && holds(buttonHitRect(button), x, y))
      return button;
  }
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->shape != 0 && QRegion(m_items[i]->region, Qt::WindingFill).contains(QPoint(x, y)))
      return int(i);
  return kTabStripNothing;
}

int CCustomTabCtrl::HighlightItem(int index, bool fromUser, bool ctrlDown)
{
  if (!(m_style & kTabStripMultiHighlight))
    return -4;
  if (index < 0 || index >= GetItemCount())
    return kTabStripBadIndex;
  for (const auto& tab : m_items)
    tab->highlightChanged = false;
  TabStripItem& tab = *m_items[std::size_t(index)];
  if (ctrlDown) {
    if (index != m_selected) {
      tab.highlighted = !tab.highlighted;
      tab.highlightChanged = fromUser;
    }
  }
  else {
    if (!tab.highlighted) {
      tab.highlighted = true;
      tab.highlightChanged = true;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
      if (int(i) != index && int(i) != m_selected && m_items[i]->highlighted) {
        m_items[i]->highlighted = false;
        m_items[i]->highlightChanged = fromUser;
      }
  }
  if (fromUser)
    recalculate(kBringIntoView, index);
  update();
  return kTabStripOk;
}

int CCustomTabCtrl::labelWidth(const QString& label) const
{
  if (label.isEmpty())
    return 0;
  return QFontMetrics(m_boldFont).boundingRect(QRect(), Qt::TextSingleLine, label).width();
}

std::uint32_t CCustomTabCtrl::tickCount() const
{
  using namespace std::chrono;
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RECT CCustomTabCtrl::buttonHitRect(int button) const
{
  const int w = buttonWidth(), h = height();
  if (buttonCount() == 2)
    return button == kTabStripPreviousButton ? RECT{0, 0, w + 1, h} : RECT{w + 1, 0, 2 * w + 3, h};
  switch (button) {
  case kTabStripFirstButton:
    return {0, 0, w + 1, h};
  case kTabStripPreviousButton:
    return {w + 1, 0, 2 * w + 1, h};
  case kTabStripNextButton:
    return {2 * w + 1, 0, 3 * w + 2, h};
  default:
    return {3 * w + 2, 0, 4 * w + 3, h};
  }
}

RECT CCustomTabCtrl::buttonDrawRect(int button) const
{
  const int w = buttonWidth(), h = height();
  RECT rect;
  if (buttonCount() == 2)
    rect = button == kTabStripPreviousButton ? RECT{1, 2, w + 1, h - 1} : RECT{w + 2, 2, 2 * w + 2, h - 1};
  else if (button == kTabStripFirstButton)
    rect = {1, 2, w + 1, h - 1};
  else if (button == kTabStripPreviousButton)
    rect = {w + 1, 2, 2 * w + 1, h - 1};
  else if (button == kTabStripNextButton)
    rect = {2 * w + 2, 2, 3 * w + 2, h - 1};
  else
    rect = {3 * w + 2, 2, 4 * w + 2, h - 1};
  // The classic push button of the next button starts one pixel further left.
  if (button == kTabStripNextButton && !m_buttonStyle)
    --rect.left;
  return rect;
}

CCustomTabCtrl::Action CCustomTabCtrl::buttonAction(int button) const
{
  switch (button) {
  case kTabStripFirstButton:
    return kFirst;
  case kTabStripPreviousButton:
    return kPrevious;
  case kTabStripNextButton:
    return kNext;
  default:
    return kLast;
  }
}

void CCustomTabCtrl::computeWidths()
{
  const int h = height();
  std::vector<int> widths;
  widths.reserve(m_items.size());
  for (const auto& tab : m_items)
    widths.push_back(labelWidth(tab->label));
  if ((m_style & kTabStripFixedWidth) && !widths.empty())
    std::fill(widths.begin(), widths.end(), *std::max_element(widths.begin(), widths.end()));
  int x = 0;
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    TabStripItem& tab = *m_items[i];
    const int tw = widths[i];
    tab.outline = {x, 1, x + tw + h + 4, h - 1};
    tab.textRect = {x + h / 2, 1, x + h / 2 + tw + 4, h - 1};
    x += tab.outline.right - tab.outline.left - h / 2;
  }
}

void CCustomTabCtrl::layOut(int offset)
{
  const int count = GetItemCount();
  if (count == 0)
    return;
  m_firstVisible = std::clamp(m_firstVisible, 0, count - 1);
  const int first = m_firstVisible;
  const int h = height();
  for (int i = 0; i < first - 1; ++i) {
    m_items[std::size_t(i)]->shape = 0;
    m_items[std::size_t(i)]->textRect = {};
  }
  if (first >= 1) {
    TabStripItem& sliver = *m_items[std::size_t(first - 1)];
    sliver.shape = sliver.selected ? 1 : 2;
    sliver.outline = {offset, 1, offset + h / 2, h - 1};
    sliver.textRect = {};
  }
  const int shift = offset - m_items[std::size_t(first)]->outline.left;
  for (int i = first; i < count; ++i) {
    TabStripItem& tab = *m_items[std::size_t(i)];
    moveRect(tab.outline, shift);
    moveRect(tab.textRect, shift);
    tab.shape = tab.selected || i == count - 1 ? 3 : 4;
  }
  for (const auto& tab : m_items)
    tab->region = regionOf(tab->outline, tab->shape);
}

void CCustomTabCtrl::layOutAgain()
{
  computeWidths();
  layOut(buttonBlockWidth());
}

void CCustomTabCtrl::recalculate(Action action, int tab)
{
  computeWidths();
  const int count = GetItemCount();
  const int clientWidth = width();
  const int total = count > 0 ? m_items.back()->outline.right : 0;
  if ((m_style & kTabStripAutoHideButtons) && (count < 2 || total <= clientWidth)) {
    m_buttonStates.fill(0);
    m_firstVisible = 0;
    layOut(0);
    if (action == kFollowEdit)
      placeEdit();
    return;
  }
  for (int& state : m_buttonStates)
    if (state == 0)
      state = 1;
  if (count == 0)
    return;
  const int x0 = buttonBlockWidth();
  auto lastRight = [&] { return m_items.back()->outline.right; };
  layOut(x0);
  switch (action) {
  case kPrevious:
    if (m_firstVisible > 0) {
      --m_firstVisible;
      layOutAgain();
    }
    break;
  case kNext:
    if (lastRight() > clientWidth && m_firstVisible != count - 1) {
      ++m_firstVisible;
      layOutAgain();
    }
    break;
  case kBringIntoView: {
    const TabStripItem& target = *m_items[std::size_t(tab)];
    if (target.shape == 1 || target.shape == 2) {
      --m_firstVisible;
      layOutAgain();
      break;
    }
    while (m_firstVisible < tab && target.shape == 3 && target.outline.right > clientWidth && target.outline.left > x0) {
      ++m_firstVisible;
      layOutAgain();
    }
    break;
  }
  case kLast:
    m_firstVisible = count - 1;
    layOutAgain();
    [[fallthrough]];
  case kFit: {
    bool moved = false;
    while (m_firstVisible >= 0 && lastRight() < clientWidth) {
      --m_firstVisible;
      moved = true;
      if (m_firstVisible >= 0)
        layOutAgain();
    }
    if (moved) {
      ++m_firstVisible;
      layOutAgain();
    }
    break;
  }
  case kFirst:
    m_firstVisible = 0;
    layOutAgain();
    break;
  case kFollowEdit:
    placeEdit();
    break;
  }
}

long CCustomTabCtrl::notify(std::uint32_t code, int index, const QPoint& point)
{
  TabStripNotify record;
  record.strip = this;
  record.controlId = m_controlId;
  record.code = code;
  record.index = index;
  if (code <= kTabStripHighlightChanged)
    record.point = {point.x(), point.y()};
  if (index >= 0 && index < GetItemCount()) {
    const TabStripItem& tab = *m_items[std::size_t(index)];
    const qsizetype length = std::min<qsizetype>(tab.label.size(), kMaxLabelLength);
    std::copy_n(tab.label.utf16(), length, record.label);
    record.itemData = tab.itemData;
    record.textRect = tab.textRect;
    record.selected = tab.selected;
    record.highlighted = tab.highlighted;
  }
  TabStripNotifyEvent event(record);
  if (QWidget* parent = parentWidget())
    QCoreApplication::sendEvent(parent, &event);
  return event.result;
}

void CCustomTabCtrl::selectByUser(int index)
{
  if (m_selected >= 0 && m_selected < GetItemCount())
    m_items[std::size_t(m_selected)]->selected = false;
  m_items[std::size_t(index)]->selected = true;
  m_selected = index;
  recalculate(kBringIntoView, index);
  if (m_style & kTabStripMultiHighlight)
    HighlightItem(index, true, false);
}

void CCustomTabCtrl::pressAt(const QPoint& point, Qt::KeyboardModifiers modifiers, bool notifyClick)
{
  const int hit = HitTest(point.x(), point.y());
  if (notifyClick)
    notify(kTabStripClick, hit, point);
  // The parent may have emptied the strip while it was told of the click.
  if (hit >= GetItemCount())
    return;
  if (hit >= kTabStripLastButton && hit <= kTabStripFirstButton) {
    m_pressed = hit;
    m_buttonStates[buttonSlot(hit)] = 3;
    recalculate(buttonAction(hit));
    update();
    m_stepTime = tickCount();
    if (m_stepTimer == 0)
      m_stepTimer = startTimer(kStepTimerPeriod);
    return;
  }
  m_pressed = kTabStripNothing;
  if (hit < 0)
    return;
  if ((m_style & kTabStripMultiHighlight) && (modifiers & Qt::ControlModifier)) {
    HighlightItem(hit, true, true);
  }
  else {
    const int old = m_selected;
    selectByUser(hit);
    update();
    if (hit != old)
      notify(kTabStripSelectionChanged, hit, point);
  }
  for (std::size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i]->highlightChanged)
      notify(kTabStripHighlightChanged, int(i), point);
}

void CCustomTabCtrl::stepHeldButton()
{
  const std::uint32_t now = tickCount();
  auto due = [&](int button) { return buttonState(TabStripHit(button)) == 3 && now - m_stepTime >= kStepInterval; };
  int button = 0;
  for (const int candidate : {kTabStripFirstButton, kTabStripPreviousButton, kTabStripNextButton})
    if (due(candidate)) {
      button = candidate;
      break;
    }
  if (button == 0 && due(kTabStripLastButton))
    button = kTabStripLastButton;
  if (button == 0)
    return;
  recalculate(buttonAction(button));
  m_buttonStates[buttonSlot(button)] = 3;
  update();
  m_stepTime = now;
}

void CCustomTabCtrl::stopStepTimer()
{
  if (m_stepTimer != 0)
    killTimer(m_stepTimer);
  m_stepTimer = 0;
}

void CCustomTabCtrl::mousePressEvent(QMouseEvent* event)
{
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton)
    pressAt(point, event->modifiers(), true);
  else if (event->button() == Qt::RightButton)
    notify(kTabStripRightClick, HitTest(point.x(), point.y()), point);
}

void CCustomTabCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint point = event->position().toPoint();
  pressAt(point, event->modifiers(), false);
  const int hit = HitTest(point.x(), point.y());
  if (hit >= 0 && hit == m_selected)
    EditLabel(hit, true);
}

void CCustomTabCtrl::mouseReleaseEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton)
    return;
  if (std::any_of(m_buttonStates.begin(), m_buttonStates.end(), [](int state) { return state != 0; })) {
    m_buttonStates.fill(1);
    update();
    stopStepTimer();
  }
  m_pressed = kTabStripNothing;
}

void CCustomTabCtrl::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint point = event->position().toPoint();
  const bool leftUp = !(event->buttons() & Qt::LeftButton);
  for (const int button : kButtons) {
    if (!buttonShown(button))
      continue;
    const bool over = holds(buttonHitRect(button), point.x(), point.y());
    int& state = m_buttonStates[buttonSlot(button)];
    state = over && m_pressed == button ? 3 : over && m_pressed == kTabStripNothing && leftUp ? 2 : 1;
  }
  update();
}

void CCustomTabCtrl::leaveEvent(QEvent* event)
{
  if (buttonShown(kTabStripPreviousButton) || buttonShown(kTabStripNextButton)) {
    m_buttonStates.fill(1);
    update();
    stopStepTimer();
  }
}

void CCustomTabCtrl::timerEvent(QTimerEvent* event)
{
  if (event->timerId() == m_stepTimer)
    stepHeldButton();
}

void CCustomTabCtrl::resizeEvent(QResizeEvent* event)
{
  if (width() > 0 && height() > 0)
    recalculate(kFit);
}

void CCustomTabCtrl::paintTab(QPainter& painter, const TabStripItem& tab, const QFont& font) const
{
  const QPalette& colours = palette();
  const bool raised = tab.selected || tab.highlighted;
  const QColor background = raised ? colours.color(QPalette::Base) : colours.color(QPalette::Button);
  const QColor text = raised ? colours.color(QPalette::Text) : colours.color(QPalette::ButtonText);
  const QPen dark(colours.color(QPalette::ButtonText), 1);
  const QPen shadow(colours.color(QPalette::Dark), 1);
  QPainterPath fill;
  fill.setFillRule(Qt::WindingFill);
  fill.addPolygon(tab.region);
  painter.fillPath(fill, background);

  const int l = tab.outline.left, t = tab.outline.top, r = tab.outline.right, b = tab.outline.bottom;
  const int h = b - t;
  if (tab.shape == 3 || tab.shape == 4) {
    const QPoint o0(l, t), o1(l + h / 2, b), o2(r - h / 2, b), o3(r, t);
    painter.setPen(dark);
    painter.drawLine(o0, o1);
    painter.setPen(shadow);
    painter.drawLine(o1, o2);
    if (!tab.selected)
      painter.drawLine(o2 - QPoint(1, 0), o3 - QPoint(1, 0));
    painter.setPen(dark);
    painter.drawLine(o2, o3);
    painter.setFont(font);
    painter.setPen(text);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);
    const QRect label(QPoint(l + h / 2, t + 2), QPoint(r - h / 2 - 1, b - 3));
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, tab.label);
    painter.setBackgroundMode(Qt::TransparentMode);
  }
  else if (tab.shape == 1 || tab.shape == 2) {
    painter.setPen(dark);
    painter.drawLine(QPoint(l, b), QPoint(l + h / 2, t));
    if (!tab.selected) {
      painter.setPen(shadow);
      painter.drawLine(QPoint(l - 1, b), QPoint(l + h / 2 - 1, t));
    }
  }
}

void CCustomTabCtrl::paintButtons(QPainter& painter) const
{
  const QPalette& colours = palette();
  painter.setPen(QPen(colours.color(QPalette::ButtonText), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRect(0, 1, buttonBlockWidth() - 1, height() - 2));
  painter.setBrush(Qt::NoBrush);
  for (int slot = 0; slot < 4; ++slot) {
    const int button = kButtons[slot];
    if (buttonCount() == 2 && (button == kTabStripFirstButton || button == kTabStripLastButton))
      continue;
    const int state = m_buttonStates[std::size_t(slot)];
    const QRect rect = toQRect(buttonDrawRect(button));
    // Without the style's images the glyphs take the button-text colour.
    QColor glyphColour = colours.color(QPalette::ButtonText);
    if (m_buttonStyle) {
      const bool pointsLeft = button == kTabStripFirstButton || button == kTabStripPreviousButton;
      const TabStripButtonStyle::Image& image = pointsLeft ? m_buttonStyle->left : m_buttonStyle->right;
      drawNineSlice(painter, rect, image.image, image.frame(state), image.margins);
      glyphColour = m_buttonStyle->glyphColours[std::size_t(std::clamp(state, 1, 4) - 1)];
    } else {
      const QBrush face = colours.button();
      qDrawWinButton(&painter, rect, colours, state == 3, &face);
    }
    const QPoint origin = rect.topLeft() + QPoint((rect.width() - kGlyphWidth) / 2, (rect.height() - kGlyphHeight) / 2);
    painter.setPen(glyphColour);
    for (int y = 0; y < kGlyphHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x)
        if (!(kGlyphRows[y][slot] & (0x80 >> x)))
          painter.drawPoint(origin + QPoint(x, y));
  }
}

void CCustomTabCtrl::paintEvent(QPaintEvent* event)
{
  QImage picture(size(), QImage::Format_RGB32);
  if (picture.isNull())
    return;
  {
    QPainter painter(&picture);
    const QPalette& colours = palette();
    painter.fillRect(picture.rect(), colours.color(QPalette::Button));
    const bool buttons = buttonShown(kTabStripPreviousButton) && buttonShown(kTabStripNextButton);
    if (buttons)
      paintButtons(painter);
    for (const auto& tab : m_items)
      if (tab->shape != 0 && !tab->selected)
        paintTab(painter, *tab, tab->highlighted ? m_boldFont : m_normalFont);
    const TabStripItem* selected = m_selected >= 0 ? m_items[std::size_t(m_selected)].get() : nullptr;
    if (selected && selected->shape != 0)
      paintTab(painter, *selected, m_boldFont);
    // The top line leaves the selected tab open towards the drawing above.
    const int x0 = buttonShown(kTabStripPreviousButton) ? buttonBlockWidth() : 0;
    painter.setPen(QPen(colours.color(QPalette::ButtonText), 1));
    if (selected && selected->shape != 0) {
      painter.drawLine(x0, 1, selected->outline.left, 1);
      painter.drawLine(selected->outline.right, 1, width(), 1);
    }
    else {
      painter.drawLine(x0, 1, width(), 1);
    }
  }
  QPainter(this).drawImage(0, 0, picture);
}

int CCustomTabCtrl::EditLabel(int index, bool fromMouse)
{
  if (index < 0 || index >= GetItemCount())
    return kTabStripBadIndex;
  if (!(m_style & kTabStripEditLabels))
    return kTabStripNoStyle;
  if (index != m_selected)
    return kTabStripNotSelected;
  if (m_edit)
    return kTabStripAlreadyEditing;
  const TabStripItem& tab = *m_items[std::size_t(index)];
  try {
    m_edit = new QLineEdit(this);
  }
  catch (const std::bad_alloc&) {
    if (fromMouse)
      notify(kTabStripOutOfMemory, index, QPoint());
    return kTabStripNoMemory;
  }
  m_savedLabel = tab.label;
  m_edit->setObjectName(QStringLiteral("1"));
  m_edit->setFrame(false);
  m_edit->setFont(m_boldFont);
  m_edit->setMaxLength(kMaxLabelLength);
  m_edit->setText(tab.label);
  m_edit->setGeometry(toQRect(editRect(tab, tab.label)));
  m_edit->show();
  m_edit->setFocus();
  m_edit->selectAll();
  connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { editTextChanged(text); });
  // Until the edit ends, clicks anywhere and the Esc and Enter keys come here first.
  qApp->installEventFilter(this);
  return kTabStripOk;
}

RECT CCustomTabCtrl::editRect(const TabStripItem& tab, const QString& measured) const
{
  RECT rect = tab.textRect;
  const int labelHeight = QFontMetrics(m_boldFont).boundingRect(measured).height();
  const int room = rect.bottom - rect.top;
  if (labelHeight < room) {
    rect.top += (room - labelHeight) / 2;
    rect.bottom -= (room - labelHeight) / 2;
  }
  rect.left += 2;
  return rect;
}

void CCustomTabCtrl::placeEdit()
{
  if (!m_edit || m_selected < 0)
    return;
  const TabStripItem& tab = *m_items[std::size_t(m_selected)];
  RECT rect = editRect(tab, tab.label + QLatin1Char('X'));
  while (rect.right > width() && m_firstVisible < m_selected) {
    ++m_firstVisible;
    layOutAgain();
    rect = editRect(tab, tab.label + QLatin1Char('X'));
  }
  rect.right = std::min<LONG>(rect.right, width());
  m_edit->setGeometry(toQRect(rect));
}

void CCustomTabCtrl::editTextChanged(const QString& text)
{
  m_items[std::size_t(m_selected)]->label = text;
  recalculate(kFollowEdit);
  update();
}

bool CCustomTabCtrl::finishEdit(bool keepText)
{
  if (keepText && notify(kTabStripLabelUpdate, m_selected, QPoint()) != 0)
    return false;
  TabStripItem& tab = *m_items[std::size_t(m_selected)];
  tab.label = keepText ? m_edit->text() : m_savedLabel;
  qApp->removeEventFilter(this);
  m_edit->deleteLater();
  m_edit = nullptr;
  recalculate(kFit);
  update();
  return true;
}

void CCustomTabCtrl::cancelEdit() { finishEdit(false); }

bool CCustomTabCtrl::eventFilter(QObject* watched, QEvent* event)
{
  if (!m_edit)
    return false;
  switch (event->type()) {
  case QEvent::KeyPress: {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched != m_edit)
      return false;
    if (key == Qt::Key_Escape) {
      cancelEdit();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      finishEdit(true);
      return true;
    }
    return false;
  }
  case QEvent::MouseButtonPress: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!watched->isWidgetType())
      return false;
    if (mouse->button() != Qt::LeftButton)
      return true;
    if (watched == m_edit)
      return false;
    if (watched == this) {
      const QPoint point = mouse->position().toPoint();
      if (HitTest(point.x(), point.y()) == m_selected)
        return true;
      // Taken: the click then goes on to the strip.
      return !finishEdit(true);
    }
    // A click elsewhere ends the edit without reaching its target.
    finishEdit(true);
    return true;
  }
  case QEvent::MouseButtonDblClick:
    return watched->isWidgetType();
  case QEvent::MouseButtonRelease:
    return watched->isWidgetType() &&
           (watched != m_edit || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton);
  default:
    return false;
  }
}
