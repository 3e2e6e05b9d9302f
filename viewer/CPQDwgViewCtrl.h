#pragma once
#include "viewer/CCustomTabCtrl.h"
#include "viewer/CPQDwgCtrl.h"

#include <QString>
#include <QWidget>

// The window of viewer mode: the drawing control above a strip of layout tabs.
class CPQDwgViewCtrl : public QWidget
{
public:
  static constexpr int kControlId = 1234;
  static constexpr int kTabStripId = 1000;
  static constexpr int kTabStripHeight = 18;

  explicit CPQDwgViewCtrl(QWidget* parent = nullptr);
  ~CPQDwgViewCtrl() override;

  // Opens a DWG or DXF drawing, or a DWF package by its extension, and rebuilds the
  // tabs; true when the drawing was loaded.
  bool openDrawing(const QString& path);
  // One tab for "Model" and one for every paper layout with viewports, the active
  // layout's selected.
  void buildLayoutTabs();
  // Full screen hides the tabs.
  void setTabsHidden(bool hidden);
  bool loaded() const;

  CPQDwgCtrl& drawingControl();
  CCustomTabCtrl& tabStrip();
};
