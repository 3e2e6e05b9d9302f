#include "database/tables/QvTableClasses.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTable.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbSymbolTableRecord.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbVXTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "objects/aux/QvDbKeptObjects.h"

namespace {

constexpr QvDbClassTableRow kRows[] = {
    QV_ROW(48, QvDbBlockTable, u"AcDbBlockTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(49, QvDbBlockTableRecord, u"AcDbBlockTableRecord", u"BLOCK_RECORD", kQuotedApp, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(50, QvDbLayerTable, u"AcDbLayerTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(51, QvDbLayerTableRecord, u"AcDbLayerTableRecord", u"LAYER", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(52, QvDbTextStyleTable, u"AcDbTextStyleTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(53, QvDbTextStyleTableRecord, u"AcDbTextStyleTableRecord", u"STYLE", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(54, QvDbFontTable, u"AcDbFontTable", u"FONT", kQuotedApp, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(55, QvDbFontTableRecord, u"AcDbFontTableRecord", u"FONT", kQuotedApp, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(56, QvDbLinetypeTable, u"AcDbLinetypeTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(57, QvDbLinetypeTableRecord, u"AcDbLinetypeTableRecord", u"LTYPE", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(60, QvDbViewTable, u"AcDbViewTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(61, QvDbViewTableRecord, u"AcDbViewTableRecord", u"VIEW", kApp2000, QvDbAbstractViewTableRecord, 19, 0, 0),
    QV_ROW(62, QvDbUCSTable, u"AcDbUCSTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(63, QvDbUCSTableRecord, u"AcDbUCSTableRecord", u"UCS", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(64, QvDbViewportTable, u"AcDbViewportTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(65, QvDbViewportTableRecord, u"AcDbViewportTableRecord", u"VPORT", kApp2000, QvDbAbstractViewTableRecord, 19, 0, 0),
    QV_ROW(66, QvDbRegAppTable, u"AcDbRegAppTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(67, QvDbRegAppTableRecord, u"AcDbRegAppTableRecord", u"APPID", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(68, QvDbDimStyleTable, u"AcDbDimStyleTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(69, QvDbDimStyleTableRecord, u"AcDbDimStyleTableRecord", u"DIMSTYLE", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
    QV_ROW(70, QvDbVXTable, u"AcDbVXTable", u"TABLE", kApp2000, QvDbSymbolTable, 19, 0, 0),
    QV_ROW(71, QvDbVXTableRecord, u"AcDbVXTableRecord", u"VX_TABLE_RECORD", kApp2000, QvDbSymbolTableRecord, 19, 0, 0),
};

constexpr const QvRxClassRow* kOtherClasses[] = {
    QvDbSymbolTableIterator::classRow(),
    qvpending::QvDbBlockTableIterator::classRow(),
    qvpending::QvDbLinetypeTableIterator::classRow(),
    CAseDLPNTableRecord::classRow(),
};

}

const QvDbAreaClasses& tableClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kOtherClasses};
  return kClasses;
}
