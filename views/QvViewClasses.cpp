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

constexpr const QvRxClassRow* kOtherClasses[] = {
    QvGsLayoutHelper::classRow(),
    QvGsPaperLayoutHelper::classRow(),
    QvGsModelLayoutHelper::classRow(),
    qvpending::QvDbLayoutManagerReactor::classRow(),
    QvAbstractViewPE::classRow(),
    QvDbAbstractViewportData::classRow(),
};

}

const QvDbAreaClasses& viewClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kOtherClasses};
  return kClasses;
}
