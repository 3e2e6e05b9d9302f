#include "viewer/CLayerComboBox.h"

#include "runtime/QvBackgroundPalette.h"
#include "viewer/QtColours.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

CLayerComboBox* g_openCombo = nullptr;
bool g_textAreaClicked = false;

constexpr int kImageSize = 16;
// The closed box's lamp click area, from the box's left edge.
constexpr int kClosedLampFrom = 3;
constexpr int kClosedLampTo = 67;
// In the open list: the text area starts here; a click up to kLampWidth switches.
constexpr int kListTextLeft = 34;
constexpr int kLampWidth = 16;
constexpr COLORREF kPureRed = 0x0000FF;

}

QImage layerLampImage(bool on)
{
  QImage image(kImageSize, kImageSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0x40, 0x40, 0x40));
  painter.setBrush(on ? QColor(0xFF, 0xE0, 0x30) : QColor(0x30, 0x30, 0x80));
  painter.drawEllipse(QRectF(2.5, 1.5, 11, 10));
  painter.fillRect(QRect(6, 12, 4, 3), QColor(0x80, 0x80, 0x80));
  return image;
}

namespace {

// The colour square: a black frame around pure red, which takes the layer's colour.
const QImage& colourSquareImage()
{
  static const QImage image = [] {
    QImage square(kImageSize, kImageSize, QImage::Format_RGB32);
    square.fill(Qt::black);
    QPainter(&square).fillRect(QRect(1, 1, kImageSize - 2, kImageSize - 2), toQColor(kPureRed));
    return square;
  }();
  return image;
}

// Draws the items of the open list.
class LayerItemDelegate : public QStyledItemDelegate
{
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
  {
    CLayerComboBox::paintItem(*painter, option.rect, index.data(Qt::DisplayRole).toString(),
                              index.data(Qt::UserRole).toInt(), option.state & QStyle::State_Selected, true);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
  {
    return QSize(CLayerComboBox::kItemWidth, CLayerComboBox::kItemHeight);
  }
};

}

QImage replaceBitmapColour(const QImage& image, COLORREF fromColour, COLORREF toColour)
{
  if (image.isNull())
    return QImage();
  QImage copy = image.convertToFormat(QImage::Format_RGB32);
  const QRgb from = toQColor(fromColour).rgb();
  const QRgb to = toQColor(toColour).rgb();
  for (int y = 0; y < copy.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x)
      if (line[x] == from)
        line[x] = to;
  }
  return copy;
}

CLayerComboBox::CLayerComboBox(QWidget* parent)
    : QComboBox(parent)
{
  setEditable(false);
  setItemDelegate(new LayerItemDelegate(this));
  // Installed after the list's own container, so the lamp clicks are seen first.
  view()->viewport()->installEventFilter(this);
}

CLayerComboBox::~CLayerComboBox()
{
  if (g_openCombo == this)
    g_openCombo = nullptr;
}

CLayerComboBox* CLayerComboBox::openCombo() { return g_openCombo; }

bool CLayerComboBox::textAreaClicked() { return g_textAreaClicked; }

void CLayerComboBox::paintItem(QPainter& painter, const QRect& item, const QString& name, int data, bool focus,
                               bool inList)
{
  const QRect text(QPoint(item.left() + kTextLeft, item.top()), item.bottomRight());
  painter.fillRect(text, focus ? QColor(0x64, 0x64, 0x64) : QColor(Qt::white));
  painter.setPen(focus ? Qt::white : Qt::black);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

  const int x = item.left() + (inList ? 4 : 0);
  const int y = item.top() + (inList ? 1 : 0);
  static const QImage lamps[2] = {layerLampImage(false), layerLampImage(true)};
  painter.drawImage(x, y, lamps[data & 1]);
  const COLORREF colour = paletteForBackground(0)[(data >> 1) & 0xFF];
  painter.drawImage(x + 23, y, replaceBitmapColour(colourSquareImage(), kPureRed, colour));
}

void CLayerComboBox::paintEvent(QPaintEvent* event)
{
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0)
    return;
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  paintItem(painter, field, currentText(), itemData(currentIndex()).toInt(), hasFocus(), false);
}

void CLayerComboBox::mousePressEvent(QMouseEvent* event)
{
  const int x = int(event->position().x()) - contentsRect().left();
  if (event->button() == Qt::LeftButton && x >= kClosedLampFrom && x <= kClosedLampTo && currentIndex() >= 0) {
    switchLayer(currentIndex());
    update();
    return;
  }
  QComboBox::mousePressEvent(event);
}

void CLayerComboBox::switchLayer(int index)
{
  const int data = itemData(index).toInt() ^ 1;
  setItemData(index, data);
  if (m_switchLayer)
    m_switchLayer(itemText(index), data & 1);
}

void CLayerComboBox::showPopup()
{
  g_openCombo = this;
  QComboBox::showPopup();
}

void CLayerComboBox::hidePopup()
{
  if (g_openCombo == this)
    g_openCombo = nullptr;
  QComboBox::hidePopup();
}

bool CLayerComboBox::eventFilter(QObject* watched, QEvent* event)
{
  if (watched != view()->viewport())
    return QComboBox::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonRelease && m_swallowRelease) {
    m_swallowRelease = false;
    return true;
  }
  if (event->type() != QEvent::MouseButtonPress)
    return QComboBox::eventFilter(watched, event);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint point = mouse->position().toPoint();
  const QModelIndex index = view()->indexAt(point);
  if (mouse->button() != Qt::LeftButton || !index.isValid())
    return QComboBox::eventFilter(watched, event);
  const QRect item = view()->visualRect(index);
  if (point.x() >= item.left() + kListTextLeft) {
    g_textAreaClicked = true;
    return QComboBox::eventFilter(watched, event);
  }
  if (point.x() <= item.left() + kLampWidth)
    switchLayer(index.row());
  view()->update(index);
  g_textAreaClicked = false;
  // The list stays open: the press goes on, the release that would close it does not.
  m_swallowRelease = true;
  return QComboBox::eventFilter(watched, event);
}
