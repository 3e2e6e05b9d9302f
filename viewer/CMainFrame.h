#pragma once
#include <QMainWindow>
#include <QRect>

class CDropDownToolBar;
class CProgStatusBar;
class QvDbDatabase;

// The program's one top-level window: browser mode shows a folder's drawings, viewer
// mode one drawing in the drawing control; viewer mode has a full-screen variant.
class CMainFrame : public QMainWindow
{
public:
  CMainFrame();
  ~CMainFrame() override;

  // Refills the tool bar's layer box from the drawing's layer table; empties it for none.
  void fillLayerCombo(QvDbDatabase* database);
  // Refills the markup manager's list when that bar is shown; what the drawing control
  // put into it, else 0.
  int refreshMarkupList();
  // Checks or unchecks the menu item of the command.
  void checkCommand(int command, bool checked);
  void setStatusText(const QString& text);

  bool isFullScreen() const;
  void setViewerLayout(bool fullScreen);
  void leaveFullScreen();

  CProgStatusBar* progressStatusBar() const { return m_statusBar; }
  CDropDownToolBar* viewerToolBar() const { return m_viewerToolBar; }
  // The action of a menu or tool-bar command, or null.
  QAction* commandAction(int command) const;

private:
  CProgStatusBar* m_statusBar;
  CDropDownToolBar* m_viewerToolBar;
  QRect m_savedWindowRect;
  int m_fullScreen = 0;
};

// The main frame of the program, or null before it is made or after it is gone.
CMainFrame* getMainWindow();
