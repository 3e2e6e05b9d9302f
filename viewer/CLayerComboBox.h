#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QComboBox>
#include <QImage>
#include <QString>

#include <functional>

// A copy of the image, 32 bits a pixel, in which every pixel of one colour (red in the
// low byte) has another; null for a null image.
QImage replaceBitmapColour(const QImage& image, COLORREF fromColour, COLORREF toColour);

// The 16-pixel lamp of a layer that is on (a lit bulb) or off (a dark one).
QImage layerLampImage(bool on);

// The tool bar's list of the drawing's layers: each item shows an on/off lamp, a square
// of the layer's colour and the name. A click on the lamp switches the layer on or off,
// in the closed box and in the open list, which then stays open.
//
// An item's text is the layer name; its data (Qt::UserRole) is on + 2 x colour index.
class CLayerComboBox : public QComboBox
{
public:
  static constexpr int kItemHeight = 20;
  static constexpr int kItemWidth = 100;
  // The text starts this far right of the item's left edge.
  static constexpr int kTextLeft = 54;

  explicit CLayerComboBox(QWidget* parent = nullptr);
  ~CLayerComboBox() override;

  static int itemDataOf(bool on, int colorIndex) { return (on ? 1 : 0) + 2 * colorIndex; }
  void addLayer(const QString& name, bool on, int colorIndex) { addItem(name, itemDataOf(on, colorIndex)); }
  bool layerOn(int index) const { return itemData(index).toInt() & 1; }
  int layerColorIndex(int index) const { return (itemData(index).toInt() >> 1) & 0xFF; }

  // Receives the name and the new state of a layer the user switched.
  void setLayerSwitchHandler(std::function<void(const QString& name, bool on)> handler)
  {
    m_switchLayer = std::move(handler);
  }

  // The box whose list is open, or none: while one is, the program's single-key
  // shortcuts pause.
  static CLayerComboBox* openCombo();
  // Whether the last click in an open list went to an item's text.
  static bool textAreaClicked();

  // Paints one item: in the list (the list's item positions) or in the closed box.
  static void paintItem(QPainter& painter, const QRect& item, const QString& name, int data, bool focus, bool inList);

  void showPopup() override;
  void hidePopup() override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void switchLayer(int index);

  std::function<void(const QString&, bool)> m_switchLayer;
  bool m_swallowRelease = false;
};
