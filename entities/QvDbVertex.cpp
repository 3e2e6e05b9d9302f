#include "entities/QvDbVertex.h"

#include "database/core/QvDbDxfFiler.h"

QV_DEFINE_MEMBERS_WITH(QvDbVertex, QvDbEntity, u"AcDbVertex", nullptr, (QvClassFilingData{19, 0, 0, u"", u""}))

namespace {

constexpr const char16_t* kVertexMarkers[] = {u"AcDb3dPolylineVertex", u"AcDbPolyFaceMeshVertex",
                                              u"AcDbPolygonMeshVertex", u"AcDb2dVertex"};

}

int QvDbVertex::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbEntity::readDxfData(filer))
    return result;
  if (filer->atSubclass(u"AcDbVertex")) {
    while (!filer->atFieldsEnd())
      filer->nextCode();
  }
  for (const char16_t* marker : kVertexMarkers) {
    if (filer->atSubclass(marker)) {
      vertexImpl()->readVertexFields(filer);
      break;
    }
  }
  return eOk;
}

void QvDbVertex::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbEntity::writeDxfData(filer);
  filer->writeSubclassMarker(u"AcDbVertex");
  filer->writeSubclassMarker(classOf()->className());
  vertexImpl()->writeVertexFields(filer);
}
