#include "viewer/CLayerComboBox.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

#include <string>
#include <utility>
#include <vector>

namespace {

class CLayerComboBoxTest : public ::testing::Test
{
protected:
  CLayerComboBoxTest()
  {
    m_combo.addLayer(QStringLiteral("0"), true, 7);
    m_combo.addLayer(QStringLiteral("Walls"), false, 5);
    m_combo.addLayer(QStringLiteral("Doors"), true, 1);
    m_combo.setLayerSwitchHandler(
        [this](const QString& name, bool on) { m_switched.emplace_back(name.toStdString(), on); });
    m_combo.resize(200, 24);
    m_combo.show();
  }
  ~CLayerComboBoxTest() override { m_combo.hidePopup(); }

  QPoint inListItem(int row, int x) const
  {
    const QRect item = m_combo.view()->visualRect(m_combo.model()->index(row, 0));
    return QPoint(item.left() + x, item.center().y());
  }
  void clickList(QPoint point) { clickAt(m_combo.view()->viewport(), point); }

  CLayerComboBox m_combo;
  std::vector<std::pair<std::string, bool>> m_switched;
};

TEST_F(CLayerComboBoxTest, ItemsCarryTheLampAndTheColourIndex)
{
  EXPECT_EQ(m_combo.itemData(0).toInt(), 1 + 2 * 7);
  EXPECT_EQ(m_combo.itemData(1).toInt(), 0 + 2 * 5);
  EXPECT_TRUE(m_combo.layerOn(0));
  EXPECT_FALSE(m_combo.layerOn(1));
  EXPECT_EQ(m_combo.layerColorIndex(1), 5);

  // Colour index 5 shows a blue square, 7 a white one, 1 a red one; the lamps differ.
  QImage picture(100, 60, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  {
    QPainter painter(&picture);
    for (int row = 0; row < 3; ++row)
      CLayerComboBox::paintItem(painter, QRect(0, row * 20, 100, 20), m_combo.itemText(row),
                                m_combo.itemData(row).toInt(), row == 2, true);
  }
  EXPECT_EQ(picture.pixelColor(27 + 8, 0 + 1 + 8), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(27 + 8, 20 + 1 + 8), QColor(Qt::blue));
  EXPECT_EQ(picture.pixelColor(27 + 8, 40 + 1 + 8), QColor(Qt::red));
  EXPECT_EQ(picture.pixelColor(27, 20 + 1), QColor(Qt::black)) << "the square's frame";
  EXPECT_NE(picture.pixelColor(4 + 8, 0 + 1 + 6), picture.pixelColor(4 + 8, 20 + 1 + 6));
  // The text area: white, or dark grey for the item with the focus.
  EXPECT_EQ(picture.pixelColor(98, 2), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(98, 42), QColor(0x64, 0x64, 0x64));
  EXPECT_EQ(picture.pixelColor(50, 2), QColor(Qt::gray)) << "left of the text nothing is filled";
}

TEST_F(CLayerComboBoxTest, ReplacingAColourMakesAThirtyTwoBitCopy)
{
  QImage image(2, 1, QImage::Format_RGB888);
  image.setPixelColor(0, 0, Qt::red);
  image.setPixelColor(1, 0, Qt::green);
  const QImage copy = replaceBitmapColour(image, 0x0000FF, 0xFF0000);
  EXPECT_EQ(copy.depth(), 32);
  EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(copy.pixelColor(1, 0), QColor(Qt::green));
  EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_TRUE(replaceBitmapColour(QImage(), 0, 1).isNull());
}

TEST_F(CLayerComboBoxTest, TheLampOfTheClosedBoxSwitchesTheShownLayer)
{
  m_combo.setCurrentIndex(1);
  clickAt(&m_combo, QPoint(10, 12));
  ASSERT_EQ(m_switched.size(), 1u);
  EXPECT_EQ(m_switched[0], (std::pair<std::string, bool>{"Walls", true}));
  EXPECT_TRUE(m_combo.layerOn(1));
  EXPECT_EQ(m_combo.layerColorIndex(1), 5);
  EXPECT_FALSE(m_combo.view()->isVisible());
  EXPECT_EQ(CLayerComboBox::openCombo(), nullptr);

  clickAt(&m_combo, QPoint(120, 12));
  EXPECT_EQ(m_switched.size(), 1u);
  EXPECT_TRUE(m_combo.view()->isVisible()) << "elsewhere the click opens the list";
  EXPECT_EQ(CLayerComboBox::openCombo(), &m_combo);
}

TEST_F(CLayerComboBoxTest, TheLampInTheOpenListSwitchesAndKeepsTheListOpen)
{
  m_combo.setCurrentIndex(0);
  m_combo.showPopup();
  ASSERT_TRUE(m_combo.view()->isVisible());
  EXPECT_EQ(CLayerComboBox::openCombo(), &m_combo);

  clickList(inListItem(2, 8));
  ASSERT_EQ(m_switched.size(), 1u);
  EXPECT_EQ(m_switched[0], (std::pair<std::string, bool>{"Doors", false}));
  EXPECT_FALSE(m_combo.layerOn(2));
  EXPECT_TRUE(m_combo.view()->isVisible());
  EXPECT_FALSE(CLayerComboBox::textAreaClicked());

  // Between the lamp and the text nothing changes, and the list stays open.
  clickList(inListItem(1, 25));
  EXPECT_EQ(m_switched.size(), 1u);
  EXPECT_FALSE(m_combo.layerOn(1));
  EXPECT_TRUE(m_combo.view()->isVisible());

  // The name selects the layer and closes the list.
  clickList(inListItem(1, 60));
  EXPECT_TRUE(CLayerComboBox::textAreaClicked());
  EXPECT_EQ(m_switched.size(), 1u);
  EXPECT_EQ(m_combo.currentIndex(), 1);
  EXPECT_FALSE(m_combo.view()->isVisible());
  EXPECT_EQ(CLayerComboBox::openCombo(), nullptr);
}

}
