#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "runtime/QvSmartPtr.h"
#include "viewer/SettingsFile.h"
#include "viewer/ViewerServices.h"

#include <QString>
#include <QWidget>

class QvDbDatabase;
class QvGePoint3d;
class QvGiContextForDbDatabase;
class QvGsDevice;
class QvGsView;
class QvRxModule;

// The child window that owns one open drawing: its database, the drawing context over
// it, the screen device with the layout helper that shows the active layout, and the
// state of the view commands. The device renders into a surface window; painting shows
// that surface.
class CPQDwgCtrl : public QWidget
{
public:
  static constexpr int kControlId = 1235;

  explicit CPQDwgCtrl(QWidget* parent = nullptr);
  ~CPQDwgCtrl() override;

  // The control created last; null before any.
  static CPQDwgCtrl* getActiveDwgCtrl();

  // Opening: 1 when a drawing was read, else 0 (the previous drawing is gone either way).
  int OpenDwg(const QString& path);
  int ImportDwf(const QString& path);

  QvDbDatabase* database() const;
  const QString& drawingPath() const;
  // The layout shown; markups are filtered by it.
  const QString& layoutName() const;
  void setLayoutName(const QString& name);
  // Makes the named layout current and shows it.
  void switchLayout(const QString& name);

  // Device set-up and painting.
  void SetupDevice(int keepContext);
  void rebuildDeviceKeepingView(int keepContext);
  void setBackgroundColor(COLORREF colour);
  COLORREF getBackgroundColor() const;
  void toggleMonochrome();
  bool monochromeDisplay() const;
  void resizeDevice();
  // While set, rebuildDeviceKeepingView does nothing.
  void setDeviceRebuildSuppressed(bool suppressed);
  // The screen layout helper, or null without a drawing.
  QvGsDevice* screenLayoutHelper() const;

  // View commands.
  void zoomExtents();
  void zoomIn();
  void zoomOut();
  void startPan();
  void startZoomWindow();
  void toggleFullScreen();
  int fitToExtents();
  int zoomToWindowRect(const RECT& rect);
  void panByPixels(int dx, int dy, bool printView = false);
  void zoomByWheel(int screenX, int screenY, int delta);
  void dragPanStep();
  // Whether a wheel zoom is running; wheel messages meanwhile are dropped.
  bool wheelBusy() const;
  // The first view of the screen layout helper, or null.
  QvGsView* activeView() const;
  RECT viewWindowRect(QvGsView* view) const;
  QvGePoint3d windowToWorld(double x, double y) const;
  POINT worldToWindow(const QvGePoint3d& point) const;

  // Every layer of the name (without regard to case) switched on or off.
  void setLayerOnByName(const QString& name, bool on);

  // Set while a modal dialog of the program runs: the keyboard shortcuts and the wheel
  // leave the drawing alone.
  bool dialogOpen() const;
  void setDialogOpen(bool open);

  ViewerServices& services();
  // The settings file: read by the view's initial update, written on destruction.
  ViewerSettings& settings();
  void readSettingsFile();
  void writeSettingsFile() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
