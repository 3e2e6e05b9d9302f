#pragma once
#include <QString>
#include <QWidget>

class CFileBrowserList;
class CMainFrame;
class CPQDwgCtrl;
class CPQDwgViewCtrl;

// The main window's view: the browser list of a folder's drawings and the view control
// with the drawing; exactly one of the two is visible, the list in browser mode and the
// view control in viewer mode.
class CQuovel2005View : public QWidget
{
public:
  explicit CQuovel2005View(CMainFrame* frame);
  // Writes "RunMode" with the start-with-browser flag.
  ~CQuovel2005View() override;

  // Registers with the frame, reads the settings file and shows the browser or the empty
  // drawing control by the start-with-browser setting.
  void initialUpdate();

  // Opens the drawing and, when it was read, enters viewer mode. A drawing that cannot be
  // read is named with the reason in a message box; the view stays in its mode.
  bool OpenDrawing(const QString& path);
  // Opens the drawing in the view control without a change of mode (previous and next
  // drawing); failures are reported as OpenDrawing reports them.
  bool openInPlace(const QString& path);

  CFileBrowserList& browserList() const { return *m_browserList; }
  CPQDwgViewCtrl& viewCtrl() const { return *m_viewCtrl; }
  CPQDwgCtrl& drawingControl() const;

  // 1 while the view control is the visible child.
  bool viewerMode() const { return m_viewerMode; }
  void setViewerMode(bool viewerMode) { m_viewerMode = viewerMode; }
  // Shows the view control and hides the list, or the other way round; the mode flag is
  // the caller's.
  void showViewCtrl();
  void showBrowserList();
  // Places both children over the whole view; in browser mode the list lays out its
  // folder again.
  void fitChildren();

  // The settings "<Start_With_Browser>" and "<Start_No_Browser>", kept in the drawing
  // control's settings.
  bool startWithBrowser() const;
  void setStartWithBrowser(bool startWithBrowser);
  bool startNoBrowser() const;

  // Whether the drawing control holds a drawing.
  bool loaded() const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  bool openDrawingFile(const QString& path);

  CMainFrame* m_frame;
  CFileBrowserList* m_browserList;
  CPQDwgViewCtrl* m_viewCtrl;
  bool m_initialised = false;
  bool m_viewerMode = false;
};

// Why the drawing cannot be read: the toolkit's error text, or a plain reason when the
// file is missing or the toolkit reads it without complaint.
QString openFailureReason(const QString& path);
