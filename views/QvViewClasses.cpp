#include "views/QvViewClasses.h"

#include "database/classes/QvDbPendingClasses.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvDbAbstractViewportData.h"
#include "views/QvDbLayout.h"
#include "views/QvGsLayoutHelper.h"
#include "views/QvGsPaperLayoutHelper.h"

namespace {

constexpr QvDbClassTableRow kRows[] = {
    QV_ROW(82, QvDbLayout, u"AcDbLayout", u"LAYOUT", kObjectDbx, QvDbPlotSettings, 22, 42, 0),
};

constexpr QvDbClassRoutine kStart[] = {
    &QvGsLayoutHelper::registerClass,
    &QvGsPaperLayoutHelper::registerClass,
    &QvGsModelLayoutHelper::registerClass,
    &qvpending::QvDbLayoutManagerReactor::registerClass,
    &QvAbstractViewPE::registerClass,
    &QvDbAbstractViewportData::registerClass,
};

constexpr QvDbClassRoutine kStop[] = {
    &QvDbAbstractViewportData::unregisterClass,
    &QvAbstractViewPE::unregisterClass,
    &qvpending::QvDbLayoutManagerReactor::unregisterClass,
    &QvGsLayoutHelper::unregisterClass,
    &QvGsPaperLayoutHelper::unregisterClass,
    &QvGsModelLayoutHelper::unregisterClass,
};

}

const QvDbAreaClasses& viewClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kStart, kStop};
  return kClasses;
}
