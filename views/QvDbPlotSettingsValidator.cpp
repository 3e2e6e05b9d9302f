#include "views/QvDbPlotSettingsValidator.h"

#include "objects/aux/QvDbPlotSettings.h"

#include <iterator>

QV_DEFINE_MEMBERS(QvDbPlotSettingsValidator, QvRxObject, u"QvDbPlotSettingsValidator")

namespace {

constexpr std::int16_t kPlotLimits = 2;
constexpr std::int16_t kPlotLayout = 5;

// Paper units and drawing units of the standard scales, by scale type.
struct StandardScale
{
  double paperUnits;
  double drawingUnits;
};

constexpr StandardScale kStandardScales[] = {
    {1, 1},     {1, 1536}, {1, 768}, {1, 384}, {1, 192}, {1, 128}, {1, 96}, {1, 64}, {1, 48},
    {1, 32},    {1, 24},   {1, 16},  {1, 12},  {1, 4},   {1, 2},   {1, 1},  {1, 1},  {1, 2},
    {1, 4},     {1, 8},    {1, 10},  {1, 16},  {1, 20},  {1, 30},  {1, 40}, {1, 50}, {1, 100},
    {2, 1},     {4, 1},    {8, 1},   {10, 1},  {100, 1}, {1000, 1},
};

}

double standardScaleFactor(std::int16_t scaleType)
{
  if (scaleType < 0 || scaleType >= std::int16_t(std::size(kStandardScales)))
    throw QvError(eInvalidInput);
  const StandardScale& row = kStandardScales[scaleType];
  return row.paperUnits / row.drawingUnits;
}

int QvDbPlotSettingsValidator::setPlotType(QvDbPlotSettings* settings, std::int16_t plotType)
{
  if (!settings || plotType < 0 || plotType > kPlotLayout)
    return eInvalidInput;
  if (plotType == (settings->getModelType() ? kPlotLayout : kPlotLimits))
    return eInvalidInput;
  settings->requireWriteAccess();
  QvDbPlotSettingsImpl* d = settings->plotSettingsImpl();
  d->plotType = plotType;
  if (plotType == kPlotLayout)
    d->flags &= ~kPlotCentered;
  return eOk;
}

int QvDbPlotSettingsValidator::setStandardScaleType(QvDbPlotSettings* settings, std::int16_t scaleType)
{
  if (!settings || scaleType < 0 || scaleType >= std::int16_t(std::size(kStandardScales)))
    return eInvalidInput;
  settings->requireWriteAccess();
  QvDbPlotSettingsImpl* d = settings->plotSettingsImpl();
  const double factor = standardScaleFactor(scaleType);
  d->flags |= kPlotUseStandardScale;
  d->standardScaleType = scaleType;
  d->standardScaleFactor = factor;
  d->customScaleNumerator = 1.0;
  d->customScaleDenominator = factor;
  return eOk;
}
