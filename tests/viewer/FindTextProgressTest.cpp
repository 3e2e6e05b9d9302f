#include "viewer/CMainFrame.h"
#include "viewer/CSearchProgressDlg.h"
#include "viewer/browser/CFileBrowserList.h"
#include "viewer/browser/TextFinder.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <vector>

// Find text's progress dialog as the user meets it: the status line painted before each
// drawing, Cancel, and the dialog staying up a moment after the search.

namespace {

// The status lines the progress dialog paints, each once, and whether each fitted its line.
class PaintedStatus : public QObject
{
public:
  PaintedStatus() { QCoreApplication::instance()->installEventFilter(this); }
  ~PaintedStatus() override { QCoreApplication::instance()->removeEventFilter(this); }

  std::vector<QString> lines;
  bool fitted = true;
  // Called with the dialog when a line is first painted.
  std::function<void(CSearchProgressDlg&, const QString& line)> painted;

protected:
  bool eventFilter(QObject* object, QEvent* event) override
  {
    auto* label = qobject_cast<QLabel*>(object);
    if (event->type() != QEvent::Paint || !label ||
        label->objectName() != QString::number(CSearchProgressDlg::kStatusId))
      return false;
    auto* dialog = dynamic_cast<CSearchProgressDlg*>(label->window());
    if (!dialog || (!lines.empty() && lines.back() == label->text()))
      return false;
    lines.push_back(label->text());
    fitted = fitted && label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    if (painted)
      painted(*dialog, label->text());
    return false;
  }
};

class FindTextProgressTest : public ViewerAppTest
{
protected:
  // Three copies of a drawing holding the text, in a folder of a long name.
  FindTextProgressTest()
      : m_folder(QDir(QString::fromStdString(m_drawings.path())).filePath(QString(120, u'd')))
  {
    QDir().mkpath(m_folder);
    for (const char* name : {"a.dwg", "b.dwg", "c.dwg"})
      EXPECT_TRUE(QFile::copy(samplePath("example_2000.dwg"), QDir(m_folder).filePath(QString::fromLatin1(name))));
    m_finder.searchText = QStringLiteral("valoro de la teksto");
  }

  CSearchProgressDlg* progressDialog() const { return frame().findChild<CSearchProgressDlg*>(); }

  TempFolder m_drawings;
  const QString m_folder;
  TextFinder m_finder;
};

TEST_F(FindTextProgressTest, TheStatusLineShowsEachDrawingBeforeItIsSearched)
{
  start();
  PaintedStatus status;
  EXPECT_TRUE(frame().searchText(m_finder, m_folder));
  EXPECT_EQ(view().browserList().names(), (QStringList{"a.dwg", "b.dwg", "c.dwg"}));
  std::vector<QString> searching;
  for (const QString& line : status.lines)
    if (line.startsWith(u"Searching /"))
      searching.push_back(line.section(u'/', -1));
  EXPECT_EQ(searching, (std::vector<QString>{"a.dwg", "b.dwg", "c.dwg"}));
  EXPECT_TRUE(status.fitted);
}

TEST_F(FindTextProgressTest, CancelEndsTheSearchBeforeTheNextDrawing)
{
  start();
  PaintedStatus status;
  // Pressed while the second drawing is announced: the first was searched, no other is.
  status.painted = [](CSearchProgressDlg& dialog, const QString& line) {
    if (line.endsWith(u"/b.dwg"))
      dialog.cancelButton()->click();
  };
  EXPECT_FALSE(frame().searchText(m_finder, m_folder));
  EXPECT_EQ(view().browserList().names(), QStringList{"a.dwg"});
  ASSERT_FALSE(status.lines.empty());
  EXPECT_FALSE(status.lines.back().endsWith(u"/c.dwg"));
}

TEST_F(FindTextProgressTest, TheDialogStaysAMomentAfterASearchOfAnEmptyFolder)
{
  start();
  TempFolder empty;
  EXPECT_TRUE(frame().searchText(m_finder, QString::fromStdString(empty.path())));
  EXPECT_TRUE(view().browserList().searchResults());
  settle();
  ASSERT_TRUE(progressDialog());
  EXPECT_TRUE(progressDialog()->isVisible());
  EXPECT_TRUE(eventually([this] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !progressDialog();
  }));
}

} // namespace
