#include "entities/QvEntityClasses.h"

#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbEntity.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb2dVertex.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDb3dPolylineVertex.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbEllipse.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbHelix.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbOle2Frame.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbRasterImage.h"
#include "entities/QvDbRay.h"
#include "entities/QvDbSequenceEnd.h"
#include "entities/QvDbShape.h"
#include "entities/QvDbSpline.h"
#include "entities/QvDbTrace.h"
#include "entities/QvDbVertex.h"
#include "entities/QvDbViewport.h"
#include "entities/render/QvDbLight.h"
#include "entities/section/QvDbSection.h"
#include "entities/QvDbWipeout.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/annotation/QvDbMline.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/block/QvDbMInsertBlock.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "entities/table/QvDbTable.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/text/QvDbArcAlignedText.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbRText.h"
#include "entities/text/QvDbText.h"
#include "entities/tolerance/QvDbFcf.h"
#include "entities/underlays/QvDbUnderlayReference.h"

namespace {

constexpr QvDbClassTableRow kRows[] = {
    QV_ROW(1, QvDbText, u"AcDbText", u"TEXT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(2, QvDbAttribute, u"AcDbAttribute", u"ATTRIB", kApp2000, QvDbText, 19, 0, 0),
    QV_ROW(3, QvDbAttributeDefinition, u"AcDbAttributeDefinition", u"ATTDEF", kApp2000, QvDbText, 19, 0, 0),
    QV_ROW(4, QvDbBlockBegin, u"AcDbBlockBegin", u"BLOCK", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(5, QvDbBlockEnd, u"AcDbBlockEnd", u"ENDBLK", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(6, QvDbSequenceEnd, u"AcDbSequenceEnd", u"SEQEND", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(7, QvDbBlockReference, u"AcDbBlockReference", u"INSERT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(8, QvDbMInsertBlock, u"AcDbMInsertBlock", u"INSERT", kApp2000, QvDbBlockReference, 19, 0, 0),
    QV_ROW(10, QvDb2dVertex, u"AcDb2dVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(11, QvDb3dPolylineVertex, u"AcDb3dPolylineVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(12, QvDbPolygonMeshVertex, u"AcDbPolygonMeshVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(13, QvDbPolyFaceMeshVertex, u"AcDbPolyFaceMeshVertex", u"VERTEX", kApp2000, QvDbVertex, 19, 0, 0),
    QV_ROW(14, QvDbFaceRecord, u"AcDbFaceRecord", u"VERTEX", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(15, QvDb2dPolyline, u"AcDb2dPolyline", u"POLYLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(16, QvDb3dPolyline, u"AcDb3dPolyline", u"POLYLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(17, QvDbArc, u"AcDbArc", u"ARC", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(18, QvDbCircle, u"AcDbCircle", u"CIRCLE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(19, QvDbLine, u"AcDbLine", u"LINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(20, QvDbOrdinateDimension, u"AcDbOrdinateDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(21, QvDbRotatedDimension, u"AcDbRotatedDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(22, QvDbAlignedDimension, u"AcDbAlignedDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(23, QvDb3PointAngularDimension, u"AcDb3PointAngularDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(24, QvDb2LineAngularDimension, u"AcDb2LineAngularDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(25, QvDbRadialDimension, u"AcDbRadialDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(26, QvDbDiametricDimension, u"AcDbDiametricDimension", u"DIMENSION", kApp2000, QvDbDimension, 19, 0, 0),
    QV_ROW(27, QvDbPoint, u"AcDbPoint", u"POINT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(28, QvDbFace, u"AcDbFace", u"3DFACE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(29, QvDbPolyFaceMesh, u"AcDbPolyFaceMesh", u"POLYLINE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(30, QvDbPolygonMesh, u"AcDbPolygonMesh", u"POLYLINE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(31, QvDbSolid, u"AcDbSolid", u"SOLID", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(32, QvDbTrace, u"AcDbTrace", u"TRACE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(33, QvDbShape, u"AcDbShape", u"SHAPE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(34, QvDbViewport, u"AcDbViewport", u"VIEWPORT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(35, QvDbEllipse, u"AcDbEllipse", u"ELLIPSE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(36, QvDbSpline, u"AcDbSpline", u"SPLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(40, QvDbRay, u"AcDbRay", u"RAY", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(41, QvDbXline, u"AcDbXline", u"XLINE", kApp2000, QvDbCurve, 19, 0, 0),
    QV_PENDING_ROW(43, AcDbOleFrame, u"OLEFRAME", kApp2000, qvpending::AcDbFrame, 19, 0, 0),
    QV_ROW(44, QvDbMText, u"AcDbMText", u"MTEXT", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(45, QvDbLeader, u"AcDbLeader", u"LEADER", kApp2000, QvDbCurve, 19, 0, 0),
    QV_ROW(46, QvDbFcf, u"AcDbFcf", u"TOLERANCE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(47, QvDbMline, u"AcDbMline", u"MLINE", kApp2000, QvDbEntity, 19, 0, 0),
    QV_ROW(74, QvDbOle2Frame, u"AcDbOle2Frame", u"OLE2FRAME", kApp2000, qvpending::AcDbOleFrame, 21, 0, 0x8000),
    QV_ROW(77, QvDbPolyline, u"AcDbPolyline", u"LWPOLYLINE", kApp2000, QvDbCurve, 20, 0, 0x8000),
    QV_ROW(78, QvDbHatch, u"AcDbHatch", u"HATCH", kApp2000, QvDbEntity, 20, 0, 0x8000),
};

constexpr const QvRxClassRow* kOtherClasses[] = {
    QvDbProxyEntity::classRow(),
    QvDbImage::classRow(),
    QvDbRasterImage::classRow(),
    QvDbWipeout::classRow(),
    QvDbArcAlignedText::classRow(),
    QvDbTable::classRow(),
    QvDbRText::classRow(),
    QvDbArcDimension::classRow(),
    QvDbRadialDimensionLarge::classRow(),
    QvDbHelix::classRow(),
    QvDbUnderlayReference::classRow(),
    QvDbDwfReference::classRow(),
    QvDbDgnReference::classRow(),
    QvDbLight::classRow(),
    QvDbSection::classRow(),
};

}

const QvDbAreaClasses& entityClasses()
{
  static constexpr QvDbAreaClasses kClasses{kRows, kOtherClasses};
  return kClasses;
}
