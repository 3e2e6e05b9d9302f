#include "viewer/CDropDownToolBar.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <vector>

namespace {

constexpr int kOpen = 57601;
constexpr int kPan = 32771;
constexpr int kZoom = 32772;
constexpr int kZoomIn = 32780;
constexpr int kZoomOut = 32781;

class CDropDownToolBarTest : public ::testing::Test
{
protected:
  CDropDownToolBarTest()
  {
    m_bar.addButton(kOpen, QStringLiteral("Open"));
    m_bar.addButton(kPan, QStringLiteral("Pan"));
    m_bar.addButton(kZoom, QStringLiteral("Zoom"));
    m_bar.show();
  }

  // Three 16-pixel pictures of plain colours on a magenta ground, whose bottom-left
  // pixel is magenta.
  static QImage strip(QColor first)
  {
    QImage image(48, 16, QImage::Format_RGB888);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    painter.fillRect(QRect(4, 4, 8, 8), first);
    painter.fillRect(QRect(20, 4, 8, 8), Qt::green);
    painter.fillRect(QRect(36, 4, 8, 8), Qt::blue);
    return image;
  }

  CDropDownToolBar m_bar;
};

TEST_F(CDropDownToolBarTest, ButtonPicturesComeFromStripsWithATransparentColour)
{
  ASSERT_TRUE(m_bar.setButtonImages(16, strip(Qt::red), strip(Qt::yellow)));
  const QImage open = m_bar.buttonAction(kOpen)->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(open.pixelColor(8, 8), QColor(Qt::red));
  EXPECT_EQ(open.pixelColor(0, 0).alpha(), 0);
  const QImage hot = m_bar.buttonAction(kOpen)->icon().pixmap(QSize(16, 16), QIcon::Active).toImage();
  EXPECT_EQ(hot.pixelColor(8, 8), QColor(Qt::yellow));
  EXPECT_EQ(m_bar.buttonAction(kZoom)->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));

  const QImage narrow(8, 16, QImage::Format_RGB888);
  EXPECT_FALSE(m_bar.setButtonImages(16, QImage()));
  EXPECT_FALSE(m_bar.setButtonImages(16, strip(Qt::cyan), narrow));
  EXPECT_EQ(m_bar.buttonAction(kOpen)->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red))
      << "a failure keeps the pictures";
}

TEST_F(CDropDownToolBarTest, ADropDownMenuShowsTheLastChoiceCheckedAndReportsToItsOwner)
{
  QMenu menu;
  menu.addAction(QStringLiteral("Zoom in"))->setData(kZoomIn);
  menu.addAction(QStringLiteral("Zoom out"))->setData(kZoomOut);
  std::vector<int> chosen;
  EXPECT_FALSE(m_bar.dropArrowsEnabled());
  m_bar.addDropDownButton([&](int command) { chosen.push_back(command); }, kZoom, &menu, true, kZoomIn);
  EXPECT_TRUE(m_bar.dropArrowsEnabled());
  ASSERT_NE(m_bar.button(kZoom), nullptr);
  EXPECT_EQ(m_bar.button(kZoom)->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(m_bar.button(kZoom)->menu(), &menu);
  EXPECT_EQ(m_bar.button(kPan)->menu(), nullptr);

  emit menu.aboutToShow();
  EXPECT_TRUE(menu.actions()[0]->isChecked());
  EXPECT_FALSE(menu.actions()[1]->isChecked());
  EXPECT_EQ(m_bar.setDropDownChecked(kZoom, kZoomOut), 1);
  EXPECT_EQ(m_bar.setDropDownChecked(kPan, kZoomOut), 0);
  emit menu.aboutToShow();
  EXPECT_FALSE(menu.actions()[0]->isChecked());
  EXPECT_TRUE(menu.actions()[1]->isChecked());
  menu.actions()[0]->trigger();
  EXPECT_EQ(chosen, std::vector<int>{kZoomIn});
}

TEST_F(CDropDownToolBarTest, TheLayerComboTakesAButtonsPlace)
{
  CLayerComboBox& combo = m_bar.layerCombo();
  ASSERT_TRUE(m_bar.insertComboBox(&combo, 1, 1001, 160, 300));
  EXPECT_EQ(m_bar.buttonAction(kPan), nullptr);
  EXPECT_NE(m_bar.buttonAction(kOpen), nullptr);
  EXPECT_EQ(combo.parentWidget(), &m_bar);
  EXPECT_EQ(combo.width(), 160);
  EXPECT_EQ(combo.objectName(), QStringLiteral("1001"));
  EXPECT_EQ(combo.maxVisibleItems(), 15);
  EXPECT_EQ(combo.view()->minimumWidth(), 280);
  EXPECT_FALSE(m_bar.insertComboBox(&combo, 9, 1001, 160, 300));
}

}
