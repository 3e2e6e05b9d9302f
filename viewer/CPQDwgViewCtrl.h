#pragma once
#include "viewer/CCustomTabCtrl.h"
#include "viewer/CPQDwgCtrl.h"

#include <QString>
#include <QWidget>

#include <functional>

class QvDbDatabase;

// The paper layouts that get a tab, in the order of the layout dictionary's entries:
// those whose overall viewport exists, each told with whether it is the active layout.
// The stored tab positions play no part. Toolkit errors pass to the caller, after the
// layouts visited so far.
void forEachTabbedLayout(QvDbDatabase& database, const std::function<void(const QString& name, bool active)>& visit);

// The window of viewer mode: the drawing control above a strip of layout tabs.
class CPQDwgViewCtrl : public QWidget
{
public:
  static constexpr int kControlId = 1234;
  static constexpr int kTabStripId = 1000;
  static constexpr int kTabStripHeight = 18;

  explicit CPQDwgViewCtrl(QWidget* parent = nullptr);
  ~CPQDwgViewCtrl() override;

  // Whether the file is opened as a DWF package: by its extension, in any letter case.
  static bool isDwfPackage(const QString& path);
  // Opens a DWG or DXF drawing, or a DWF package, and rebuilds the tabs; true when the
  // drawing was loaded. A drawing that fails to load leaves the one shown.
  bool openDrawing(const QString& path);
  // One tab for "Model" and one for every paper layout with viewports, the active
  // layout's selected.
  void buildLayoutTabs();
  // Full screen hides the tabs.
  void setTabsHidden(bool hidden);
  bool loaded() const;

  CPQDwgCtrl& drawingControl();
  CCustomTabCtrl& tabStrip();
  // Height of the tab strip in pixels.
  int tabHeight() const { return m_tabHeight; }

protected:
  // A selection change of the tab strip shows the layout of the selected tab.
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void layoutChildren();

  CPQDwgCtrl m_control;
  CCustomTabCtrl m_tabs;
  int m_tabHeight = kTabStripHeight;
  int m_loaded = 0;
  int m_tabsHidden = 0;
};
