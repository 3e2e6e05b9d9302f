#include "viewer/CHyperLink.h"

#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <QDialog>
#include <QTimer>

#include <vector>

namespace {

// Addresses the links open are recorded instead of handed to the desktop.
class CHyperLinkTest : public ::testing::Test
{
protected:
  CHyperLinkTest()
  {
    CHyperLink::setUrlOpener([this](const QUrl& url) { m_opened.push_back(url.toString()); });
  }
  ~CHyperLinkTest() override { CHyperLink::setUrlOpener({}); }

  std::vector<QString> m_opened;
};

TEST_F(CHyperLinkTest, ClicksOpenTheTargetTheTextOrNothing)
{
  const struct
  {
    CHyperLink::LinkKind kind;
    const char* target;
    bool notifyParent;
    const char* opened; // null: nothing
  } cases[] = {
      {CHyperLink::kWebLink, "", false, "https://parlinq.example/quovel"},
      {CHyperLink::kWebLink, "https://parlinq.example/other", false, "https://parlinq.example/other"},
      {CHyperLink::kMailLink, "https://parlinq.example/other", false, "mailto:https://parlinq.example/quovel"},
      {CHyperLink::kWebLink, "", true, nullptr},
      {CHyperLink::kMailLink, "", true, nullptr},
      {CHyperLink::kNoLink, "", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    m_opened.clear();
    CHyperLink label(QStringLiteral("https://parlinq.example/quovel"));
    int notified = 0;
    label.setParentNotifier([&notified](CHyperLink&) { ++notified; });
    if (c.kind == CHyperLink::kMailLink)
      label.setMailLink(true, c.notifyParent);
    else
      label.setWebLink(c.kind == CHyperLink::kWebLink, c.notifyParent);
    label.setLinkTarget(QString::fromLatin1(c.target));
    label.resize(200, 20);
    clickAt(&label, QPoint(5, 5));
    clickAt(&label, QPoint(5, 5), Qt::RightButton);
    if (c.opened)
      EXPECT_EQ(m_opened, std::vector<QString>{QString::fromLatin1(c.opened)});
    else
      EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(notified, c.notifyParent ? 1 : 0);
  }
}

class AboutBoxTest : public ViewerAppTest
{
};

TEST_F(AboutBoxTest, AboutBoxShowsAMailAndAWebLink)
{
  start();
  std::vector<QUrl> opened;
  CHyperLink::setUrlOpener([&opened](const QUrl& url) { opened.push_back(url); });
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Without a meta-object of its own a link is found among the labels by its type.
    QList<CHyperLink*> links;
    for (QLabel* label : box->findChildren<QLabel*>())
      if (auto* link = dynamic_cast<CHyperLink*>(label))
        links.append(link);
    EXPECT_EQ(links.size(), 2);
    for (CHyperLink* link : links) {
      EXPECT_EQ(link->textColour(), COLORREF(0xFF0000));
      EXPECT_TRUE(link->font().underline());
      EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
      clickAt(link, QPoint(2, 2));
    }
    if (links.size() == 2) {
      EXPECT_EQ(links[0]->linkKind(), CHyperLink::kMailLink);
      EXPECT_EQ(links[1]->linkKind(), CHyperLink::kWebLink);
    }
    box->accept();
  });
  ASSERT_TRUE(frame().runCommand(CMainFrame::kAbout));
  CHyperLink::setUrlOpener({});
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
}

} // namespace
