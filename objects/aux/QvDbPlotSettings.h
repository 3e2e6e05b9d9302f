#pragma once
#include "database/classes/QvObjectWithImpl.h"
#include "database/core/QvDbObject.h"
#include "database/dependencies/FileDependencyLink.h"
#include "geometry/QvGePoint2d.h"

#include <cstdint>

// Paper sizes and margins are kept in millimetres; an inch page divides them by this.
inline constexpr double kMillimetresPerInch = 25.4;

// Bits of the plot settings flags (DXF 70).
enum QvDbPlotSettingsFlag : std::uint16_t
{
  kPlotViewportBorders = 0x1,
  kPlotShowPlotStyles = 0x2,
  kPlotCentered = 0x4,
  kPlotHidden = 0x8,
  kPlotUseStandardScale = 0x10,
  kPlotPlotStyles = 0x20,
  kPlotScaleLineweights = 0x40,
  kPlotPrintLineweights = 0x80,
  kPlotDrawViewportsFirst = 0x200,
  kPlotModelType = 0x400,
  kPlotUpdatePaper = 0x800,
  kPlotZoomToPaperOnUpdate = 0x1000,
};

class QvDbPlotSettingsImpl : public QvDbObjectImpl
{
public:
  // Plot styles, lineweights, a standard scale and viewports first.
  std::uint16_t flags = kPlotPlotStyles | kPlotUseStandardScale | kPlotPrintLineweights | kPlotDrawViewportsFirst;
  // 0 inches, 1 millimetres, 2 pixels.
  std::int16_t paperUnits = 0;
  // 0 display, 1 extents, 2 limits, 3 view, 4 window, 5 layout.
  std::int16_t plotType = 5;
  // 16: 1:1.
  std::int16_t standardScaleType = 16;
  double standardScaleFactor = 1.0;
  double customScaleNumerator = 1.0;
  double customScaleDenominator = 1.0;
  // The page as files keep it: names, margins (left, bottom, right, top), paper,
  // origin, rotation, window, view, style sheet and image origin.
  QvString pageSetupName;
  QvString plotConfigurationName = u"none_device";
  double margins[4] = {0.0, 0.0, 0.0, 0.0};
  double paperWidth = 0.0;
  double paperHeight = 0.0;
  QvString canonicalMediaName;
  QvGePoint2d plotOrigin;
  std::int16_t plotRotation = 0;
  QvGePoint2d windowMin;
  QvGePoint2d windowMax;
  // The named view plotted; files up to the 2000 format keep its name.
  QvDbObjectId plotViewId;
  QvString styleSheetName;
  QvGePoint2d paperImageOrigin;
  // From the 2004 format on: how shaded viewports plot.
  std::int16_t shadePlotMode = 0;
  std::int16_t shadePlotResolution = 2;
  std::int16_t shadePlotCustomDpi = 300;
  // The visual style or render preset the page shades its plot with (2007 format on).
  QvDbObjectId shadePlotId;
  // The device's configuration file (a ".pc3" device read from a file) and the style
  // sheet, in the database's list of file dependencies.
  FileDependencyLink plotConfigLink{u"Acad:PlotConfig"};
  FileDependencyLink plotStyleLink{u"Acad:PlotStyle"};

  // The plot view's name; empty when the id opens to no view record.
  QvString plotViewName() const;
  // The plot view becomes the live view of the name in the database's view table, null
  // when there is none; eNotThatKindOfClass when that table is no view table.
  void setPlotViewName(const QvDbDatabase* database, const QvString& name);
  // The shaded-plot fields of a record that carries none: 0, 2 and 300.
  void resetShadePlot();
  // After a read from a file: a ".pc3" device and the style sheet enter the list.
  void registerFileNames(const QvDbFiler* filer);
  // Files of the 2000 format and older keep the shaded-plot fields, files before 2007
  // the shaded-plot id, in the "ACAD_XREC_ROUNDTRIP" xrecord.
  void writeRoundTripData(QvDbObject* object, int mode, int version) override;
  // Takes them back and drops what it took; a group cut short is left as it is.
  void readRoundTripData(QvDbObject* object, int mode, int version) override;
};

// A page setup: how a layout, or a named setup of its own, goes to paper.
class QvDbPlotSettings : public QvDbObject
{
  QV_DECLARE_MEMBERS(QvDbPlotSettings);
  QV_DECLARE_DB_FACTORY(QvDbPlotSettings);

  // Whether the settings are those of the model layout.
  bool getModelType() const;
  void setModelType(bool model);
  std::int16_t getPlotType() const;
  std::int16_t getPaperUnits() const;
  bool getUseStandardScale() const;
  std::int16_t getStdScaleType() const;
  double getStdScaleFactor() const;
  void getCustomScale(double& numerator, double& denominator) const;
  std::uint16_t getFlags() const;
  bool getPlotCentered() const;
  bool getPrintLineweights() const;
  bool getShowPlotStyles() const;
  bool getScaleLineweights() const;
  bool getDrawViewportsFirst() const;
  QvString getPlotSettingsName() const;
  // The plot device; a stored "none_device" (any letter case) is reported as "None".
  QvString getPlotCfgName() const;
  // The canonical media name.
  QvString getMediaName() const;
  QvString getPlotViewName() const;
  QvString getStyleSheet() const;
  // Millimetres.
  void getPaperSize(double& width, double& height) const;
  // The margins as stored.
  void getPlotPaperMargins(double& left, double& bottom, double& right, double& top) const;
  // The printable area's corners on the paper: left and bottom margins, paper width less
  // the right margin, paper height less the top margin.
  void getPaperMargins(double& left, double& bottom, double& right, double& top) const;
  // Quarter turns, 0 to 3.
  std::int16_t getPlotRotation() const;
  QvGePoint2d getPlotOrigin() const;
  void getPlotWindow(double& xmin, double& ymin, double& xmax, double& ymax) const;
  QvGePoint2d getPaperImageOrigin() const;

  // The DWG form of R13 to R2000 files (the plot view by name).
  int readDwgData(QvDbDwgFiler* filer) override;
  void writeDwgData(QvDbDwgFiler* filer) const override;
  // The "AcDbPlotSettings" section.
  int readDxfData(QvDbDxfFiler* filer) override;
  void writeDxfData(QvDbDxfFiler* filer) const override;
  // The plot settings part of another page setup (a layout's too) with its extended
  // data, through a copy filer; a source that is no page setup throws
  // eNotThatKindOfClass.
  void copyContentsFrom(const QvRxObject* source) override;

  QvDbPlotSettingsImpl* plotSettingsImpl() const { return static_cast<QvDbPlotSettingsImpl*>(objectImpl()); }

protected:
  // The device's file is counted at the first close, given back while erased.
  void closeHook() override;
  int erasePermission(bool erasing) const override;
  void handOverHook(QvDbObject* newObject) override;

  explicit QvDbPlotSettings(QvDbObjectImpl* impl)
      : QvDbObject(impl)
  {
  }
};
