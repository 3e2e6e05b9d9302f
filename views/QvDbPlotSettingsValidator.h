#pragma once
#include "geometry/QvGePoint2d.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvArray.h"
#include "runtime/QvRxObject.h"
#include "runtime/QvString.h"

#include <cstdint>

class QvDbPlotSettings;

// One paper size of a plot device. Sizes and margins are in the record's units.
struct PlotMediaRecord
{
  // The name plot settings keep.
  QvString canonicalName;
  QvString displayName;
  double width = 0.0;
  double height = 0.0;
  double leftMargin = 0.0;
  double topMargin = 0.0;
  double rightMargin = 0.0;
  double bottomMargin = 0.0;
  // 0 inches, 1 millimetres, 2 pixels.
  std::int32_t units = 1;
};

// The devices, media and style sheets a host adds to the built-in ones: the protocol
// extension of the root object class under the class name "QvDbPlotSettingsValidatorPE".
class QvDbPlotSettingsValidatorPE : public QvRxObject
{
public:
  virtual void addDeviceNames(QvArray<QvString>& names) = 0;
  // Non-zero is a failure.
  virtual int fillMediaList(const QvString& deviceName, QvArray<PlotMediaRecord>& media) = 0;
  virtual void addStyleSheetNames(QvArray<QvString>& names) = 0;
};

// What the plot's scale and origin are computed from: the view a plot settings object
// plots, as the view protocol gives it. `viewFor` fails with a result code when the view
// or what names it is missing.
struct PlotViewFacts
{
  QvGePoint3d lookAt;
  double fieldWidth = 0.0;
  double fieldHeight = 0.0;
  QvGeVector3d eyeDirection = QvGeVector3d::zAxisVector;
  QvGeVector3d upDirection = QvGeVector3d::yAxisVector;
  // The stored view target, and the view's world-to-eye transformation applied to a point.
  QvGePoint3d target;
  QvGePoint3d (*worldToEye)(const PlotViewFacts& facts, const QvGePoint3d& point) = nullptr;
  // The box of the view's extents in eye coordinates, when known.
  bool hasExtents = false;
  QvGePoint2d extentsMin;
  QvGePoint2d extentsMax;
};

class QvDbPlotViewSource
{
public:
  virtual ~QvDbPlotViewSource() = default;
  // 0 and the facts of the view the settings plot: the "*Active" viewport record for the
  // model layout, the overall viewport of the paper-space layout, the named view for plot
  // type 3; else the result code (14 for a missing record, block, layout or viewport).
  virtual int viewFor(const QvDbPlotSettings* settings, PlotViewFacts& facts) const = 0;
};

// The view protocol installs the source of plotted views; without one, plots that are
// fitted or centred cannot be recomputed (14). Null removes it.
void setPlotViewSource(const QvDbPlotViewSource* source);

// Changes the plot fields of plot settings consistently over the devices it knows: the
// built-in "None" and "DWF6 ePlot.pc3" with their media tables, and those of a host
// extension. Operations answer 0, or 5 (invalid input) for null settings and refused
// names and values; most end by recomputing the scale of a fitted plot and the origin of
// a centred one.
class QvDbPlotSettingsValidator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbPlotSettingsValidator);

  QvDbPlotSettingsValidator();

  // The device (stored as "none_device" for "None") and a media of its list, its first
  // when the name is empty.
  virtual int setDevice(QvDbPlotSettings* settings, const QvString& deviceName, const QvString& mediaName);
  // A media of the settings' device: the paper size and margins in millimetres.
  virtual int setMedia(QvDbPlotSettings* settings, const QvString& canonicalName);
  virtual int setPlotOrigin(QvDbPlotSettings* settings, double x, double y);
  // Pixels for a pixel media only, inches or millimetres for the others.
  virtual int setPlotPaperUnits(QvDbPlotSettings* settings, std::int16_t units);
  // Quarter turns, 0 to 3.
  virtual int setPlotRotation(QvDbPlotSettings* settings, std::int16_t rotation);
  virtual int setPlotCentered(QvDbPlotSettings* settings, bool centered);
  // 0 to 5; the model layout refuses 5 (layout), other settings 2 (limits).
  virtual int setPlotType(QvDbPlotSettings* settings, std::int16_t plotType);
  // The corners in any order.
  virtual int setPlotWindow(QvDbPlotSettings* settings, double x1, double y1, double x2, double y2);
  // Throws 65 for settings outside a database.
  virtual int setPlotViewName(QvDbPlotSettings* settings, const QvString& viewName);
  virtual int setUseStandardScale(QvDbPlotSettings* settings, bool use);
  // Paper units over drawing units, both above 0.
  virtual int setCustomScale(QvDbPlotSettings* settings, double paperUnits, double drawingUnits);
  // A name of the style-sheet list.
  virtual int setStyleSheet(QvDbPlotSettings* settings, const QvString& name);
  // A row of the standard scale table, 0 (scale to fit) to 32.
  virtual int setStandardScaleType(QvDbPlotSettings* settings, std::int16_t scaleType);
  // The row whose factor lies within 1e-5 of the value, the higher type among equals.
  virtual int setStandardScaleValue(QvDbPlotSettings* settings, double factor);
  // Append to the array; answer how many there are.
  virtual int deviceNames(QvArray<QvString>& names) const;
  virtual int mediaNames(const QvDbPlotSettings* settings, QvArray<QvString>& names);
  // "" for null settings, an unknown device or an index past the end; a negative index
  // throws "Invalid index".
  virtual QvString mediaDisplayNameAt(const QvDbPlotSettings* settings, std::int32_t index);
  // The display name of the media of the canonical name, ignoring case; "" when none.
  virtual QvString mediaDisplayNameOf(const QvDbPlotSettings* settings, const QvString& canonicalName);
  // The media of the settings' device nearest to the size, either way round; the size
  // and units are replaced by the chosen media's.
  virtual int chooseClosestMedia(QvDbPlotSettings* settings, double& width, double& height, std::int32_t& units,
                                 bool usePrintableArea);
  virtual int styleSheetNames(QvArray<QvString>& names) const;
  // The built-in devices, then the host extension's devices and style sheets.
  virtual int rebuildLists(const QvDbPlotSettings* settings);
  virtual int setPaperZoomFlag(QvDbPlotSettings* settings, bool on);
  // Origins, window, paper size and margins, rotation, type, units and scale type to 0,
  // the scales to 1 and the style sheet to ""; device, media, view and flags stay.
  virtual int clearPlotSettings(QvDbPlotSettings* settings);

  // The scale of a fitted plot and the origin of a centred one, from the plotted view.
  int recomputeScaleAndOrigin(QvDbPlotSettings* settings);

  const QvArray<PlotMediaRecord>& mediaList() const { return m_media; }

private:
  int syncWithSettings(const QvDbPlotSettings* settings, bool withMedia);
  int selectDeviceByName(const QvString& name);
  int selectMediaByName(const QvString& name);
  int loadMediaList();
  std::int32_t deviceIndexOf(const QvString& name) const;
  std::int32_t mediaIndexOf(const QvString& name) const;
  QvString closestMediaName(double& width, double& height, std::int32_t& units, bool usePrintableArea) const;
  int recompute(QvDbPlotSettings* settings);

  QvArray<QvString> m_styleSheets;
  QvArray<QvString> m_devices;
  QvArray<PlotMediaRecord> m_media;
  std::int32_t m_currentMedia = -1;
  std::int32_t m_currentDevice = -1;
};

// Rows of the standard scale table, 0 to 32: their factor (paper units over drawing
// units); a type outside the table throws 5.
double standardScaleFactor(std::int16_t scaleType);
// The row of the factor within 1e-5, the higher type among equals; -1 when none.
std::int16_t standardScaleIndexOf(double factor);
// The built-in media of a device: 46 rows for "None", 94 for "DWF6 ePlot.pc3", none else.
QvArray<PlotMediaRecord> builtInMedia(const QvString& deviceName);
// Rotations of a quarter or three quarters of a turn exchange the sheet's sides.
bool isQuarterTurn(std::int16_t rotation);
