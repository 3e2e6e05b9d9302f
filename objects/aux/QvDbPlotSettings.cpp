#include "objects/aux/QvDbPlotSettings.h"

#include "database/core/QvDwgFieldIo.h"

QV_DEFINE_MEMBERS_WITH(QvDbPlotSettings, QvDbObject, u"AcDbPlotSettings", &QvDbPlotSettings::createInstance,
                       (QvClassFilingData{22, 42, 0, u"PLOTSETTINGS", u"ObjectDBX Classes"}))
QV_DEFINE_DB_FACTORY(QvDbPlotSettings, QvDbPlotSettingsImpl)

bool QvDbPlotSettings::getModelType() const
{
  requireReadAccess();
  return (plotSettingsImpl()->flags & kPlotModelType) != 0;
}

void QvDbPlotSettings::setModelType(bool model)
{
  requireWriteAccess();
  std::uint16_t& flags = plotSettingsImpl()->flags;
  flags = model ? flags | kPlotModelType : flags & ~kPlotModelType;
}

std::int16_t QvDbPlotSettings::getPlotType() const
{
  requireReadAccess();
  return plotSettingsImpl()->plotType;
}

std::int16_t QvDbPlotSettings::getPaperUnits() const
{
  requireReadAccess();
  return plotSettingsImpl()->paperUnits;
}

bool QvDbPlotSettings::getUseStandardScale() const
{
  requireReadAccess();
  return (plotSettingsImpl()->flags & kPlotUseStandardScale) != 0;
}

std::int16_t QvDbPlotSettings::getStdScaleType() const
{
  requireReadAccess();
  return plotSettingsImpl()->standardScaleType;
}

double QvDbPlotSettings::getStdScaleFactor() const
{
  requireReadAccess();
  return plotSettingsImpl()->standardScaleFactor;
}

void QvDbPlotSettings::getCustomScale(double& numerator, double& denominator) const
{
  requireReadAccess();
  numerator = plotSettingsImpl()->customScaleNumerator;
  denominator = plotSettingsImpl()->customScaleDenominator;
}

namespace {

// The page's points are two bit doubles each.
template <class Io, class Point>
void bitDoublePoint(Io& io, Point& point)
{
  io.real(point.x);
  io.real(point.y);
}

template <class Io, class Impl>
void filePlotSettings(Io& io, Impl& d)
{
  io.string(d.pageSetupName);
  io.string(d.plotConfigurationName);
  io.int16As(d.flags);
  for (auto& margin : d.margins)
    io.real(margin);
  io.real(d.paperWidth);
  io.real(d.paperHeight);
  io.string(d.canonicalMediaName);
  bitDoublePoint(io, d.plotOrigin);
  io.int16(d.paperUnits);
  io.int16(d.plotRotation);
  io.int16(d.plotType);
  bitDoublePoint(io, d.windowMin);
  bitDoublePoint(io, d.windowMax);
  if (io.version() <= kDwgR2000)
    io.string(d.plotViewName);
  io.real(d.customScaleNumerator);
  io.real(d.customScaleDenominator);
  io.string(d.styleSheetName);
  io.int16(d.standardScaleType);
  io.real(d.standardScaleFactor);
  bitDoublePoint(io, d.paperImageOrigin);
  if (io.version() > kDwgR2000) {
    io.int16(d.shadePlotMode);
    io.int16(d.shadePlotResolution);
    io.int16(d.shadePlotCustomDpi);
    io.hardPointer(d.plotViewId);
  }
  if (io.version() > kDwgR2004)
    io.softPointer(d.shadePlotId);
}

}

int QvDbPlotSettings::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDwgIn io(filer);
  filePlotSettings(io, *plotSettingsImpl());
  return eOk;
}

void QvDbPlotSettings::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  QvDwgOut io(filer);
  filePlotSettings(io, std::as_const(*plotSettingsImpl()));
}
