#include "QvCurveCounting.h"

#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

namespace {

class CountingGeometry : public QvGiEmptyGeometry
{
public:
  void emitPolyline(std::int32_t, const QvGePoint3d*, const QvGeVector3d*, const QvGeVector3d*, std::int32_t) override
  {
    ++curves;
  }
  void emitCircle3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, const QvGeVector3d*) override
  {
    ++curves;
  }
  void emitCircle(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d*) override { ++curves; }
  void emitArc3Points(const QvGePoint3d&, const QvGePoint3d&, const QvGePoint3d&, std::int32_t,
                      const QvGeVector3d*) override
  {
    ++curves;
  }
  void emitArc(const QvGePoint3d&, double, const QvGeVector3d&, const QvGeVector3d&, double, std::int32_t,
               const QvGeVector3d*) override
  {
    ++curves;
  }
  void emitEllipticArc(const QvGeEllipArc3d&, const QvGePoint3d*, std::int32_t, const QvGeVector3d*) override
  {
    ++curves;
  }
  void emitNurbs(const QvGeNurbCurve3d&) override { ++curves; }
  std::uint64_t curves = 0;
};

} // namespace

std::uint64_t drawModelSpaceCountingCurves(QvDbDatabase* drawing)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing);
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  CountingGeometry counter;
  vectorizer.setDrawContext(&context);
  vectorizer.outputPort().setTarget(counter);
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  vectorizer.drawNested(modelSpace.get());
  vectorizer.setDrawContext(nullptr);
  return counter.curves;
}
