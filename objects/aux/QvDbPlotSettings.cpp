#include "objects/aux/QvDbPlotSettings.h"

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
