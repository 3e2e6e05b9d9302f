#include "objects/images/QvDbRasterImageDefReactor.h"

#include "objects/images/ImageObjectFiling.h"

QV_DEFINE_MEMBERS_WITH(QvDbRasterImageDefReactor, QvDbObject, u"AcDbRasterImageDefReactor",
                       &QvDbRasterImageDefReactor::createInstance,
                       (QvClassFilingData{21, 0, 0x8001, u"IMAGEDEF_REACTOR", u"ISM"}))
QV_DEFINE_DB_FACTORY(QvDbRasterImageDefReactor, QvDbRasterImageDefReactorImpl)

namespace {

struct ReactorFields
{
  template <class Io, class Impl>
  void operator()(Io& io, Impl& d) const
  {
    io.int32(d.classVersion, 90);
    // DXF names the owner again; it is taken only by a reactor that has none yet.
    io.dxf(
        QvDxfGroup(330),
        [&](auto* filer) {
          const auto owner = filer->readObjectId();
          if (d.ownerId().isNullId())
            d.setOwnerId(owner);
        },
        [&](auto* filer) { filer->writeObjectId(330, d.ownerId()); });
  }
};

}

QV_OBJECT_FIELDS_FILING(QvDbRasterImageDefReactor, QvDbObject, reactorImpl, ReactorFields)
