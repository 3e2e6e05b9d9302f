#include "viewer/CProgStatusBar.h"

#include "viewer/ViewerHostAppServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>

namespace {

class CProgStatusBarTest : public ::testing::Test
{
protected:
  CProgStatusBarTest()
  {
    m_bar = new CProgStatusBar;
    m_frame.setStatusBar(m_bar);
    m_frame.resize(600, 400);
    m_frame.show();
  }

  // Where the progress bar belongs: the first third of the pane after the indent.
  void expectInFirstThird() const
  {
    const QRect pane = m_bar->paneRect();
    const QRect bar = m_bar->progressBar()->geometry();
    EXPECT_EQ(bar.left(), pane.left() + 10);
    EXPECT_EQ(bar.width(), (pane.right() + 1 - (pane.left() + 10)) / 3);
    EXPECT_EQ(bar.top(), pane.top());
    EXPECT_EQ(bar.bottom(), pane.bottom());
  }

  QMainWindow m_frame;
  CProgStatusBar* m_bar;
};

TEST_F(CProgStatusBarTest, TheMeterStepsShowInTheFirstPaneAndStopShowsTheIdleMessage)
{
  ViewerProgressMeter meter;
  meter.setDisplay([this](int percent) { m_bar->showProgress(percent); });
  EXPECT_FALSE(m_bar->progressBar()->isVisible());
  meter.start(QvString(u"Loading"));
  meter.setLimit(8);
  m_bar->showMessage(QStringLiteral("Opening"));
  const int shown[] = {12, 25, 37, 50};
  for (const int percent : shown) {
    meter.step();
    EXPECT_TRUE(m_bar->progressBar()->isVisible());
    EXPECT_EQ(m_bar->progressBar()->value(), percent);
    EXPECT_TRUE(m_bar->currentMessage().isEmpty()) << "the pane's text is cleared when the bar appears";
  }
  expectInFirstThird();
  meter.stop();
  EXPECT_FALSE(m_bar->progressBar()->isVisible());
  EXPECT_EQ(m_bar->progressBar()->value(), 0);
  EXPECT_EQ(m_bar->currentMessage(), QString::fromUtf8("准备就绪"));

  m_bar->showProgress(100);
  EXPECT_TRUE(m_bar->progressBar()->isVisible());
  EXPECT_EQ(m_bar->progressBar()->value(), 100);
  m_bar->showProgress(0);
  EXPECT_FALSE(m_bar->progressBar()->isVisible());
  EXPECT_EQ(m_bar->currentMessage(), CProgStatusBar::idleMessage());
}

// Counts the paints of the widget it watches.
class PaintCounter : public QObject
{
public:
  int paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override
  {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

TEST_F(CProgStatusBarTest, StepsPaintTheBarOnlyWhenEventsAreLetThrough)
{
  m_bar->showProgress(1);
  QCoreApplication::processEvents();
  PaintCounter counter;
  m_bar->findChild<QProgressBar*>()->installEventFilter(&counter);
  ViewerProgressMeter meter;
  meter.setDisplay([this](int percent) { m_bar->showProgress(percent); });
  meter.start(QvString(u"Drawing..."));
  meter.setLimit(100);
  for (int i = 0; i < 60; ++i)
    meter.step();
  EXPECT_EQ(counter.paints, 0);
  EXPECT_EQ(m_bar->progressBar()->value(), 60);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  meter.stop();
}

TEST_F(CProgStatusBarTest, ResizingKeepsTheBarInTheFirstThirdOfThePane)
{
  m_bar->addPermanentWidget(new QLabel(QStringLiteral("Layer: 0")));
  m_bar->showProgress(30);
  for (const int width : {800, 451, 300}) {
    m_frame.resize(width, 300);
    QCoreApplication::sendPostedEvents();
    expectInFirstThird();
    EXPECT_LT(m_bar->paneRect().right(), m_bar->contentsRect().right()) << "the pane ends before the label";
  }
}

}
