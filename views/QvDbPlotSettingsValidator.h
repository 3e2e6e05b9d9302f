#pragma once
#include "runtime/QvRxObject.h"

#include <cstdint>

class QvDbPlotSettings;

// Changes the plot fields of plot settings consistently. Operations answer 0, or 5
// (invalid input) for null settings and refused values.
class QvDbPlotSettingsValidator : public QvRxObject
{
  QV_DECLARE_MEMBERS(QvDbPlotSettingsValidator);

  // The plot type, 0 to 5; the model layout refuses 5 (layout), other settings 2 (limits).
  virtual int setPlotType(QvDbPlotSettings* settings, std::int16_t plotType);
  // A row of the standard scale table, 0 (scale to fit) to 32: the standard scale is used
  // with the row's factor.
  virtual int setStandardScaleType(QvDbPlotSettings* settings, std::int16_t scaleType);
};

// The factor (paper units over drawing units) of a standard scale type; a type outside
// 0 to 32 throws 5.
double standardScaleFactor(std::int16_t scaleType);
