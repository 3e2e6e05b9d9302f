#include "solids/modeler/ModelerCommands.h"

#include "database/core/QvDbCommandContext.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "runtime/QvDbSystemServices.h"
#include "solids/entities/QvSatImport.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <cmath>

namespace {

enum PropertiesChoice
{
  kView,
  kEdgeLength,
  kNormalTolerance,
  kNurbsParam,
  kPointsPerEdge,
  kUseFacetRes,
  kFinish,
};

const char16_t* yesOrNo(bool flag)
{
  return flag ? u"YES" : u"NO";
}

// The real the user gives; one that is not finite is refused as an empty answer is.
double promptFiniteReal(QvEdUserIO& io, const QvString& prompt)
{
  const double value = io.getReal(prompt, kInputAcceptsEmpty);
  if (std::isfinite(value))
    return value;
  io.putMessage(errorMessageServices().messageText(eInvalidInput));
  throw QvEdEmptyInput();
}

// Changes the record as the choice asks. Throws QvEdEmptyInput when nothing is to be
// stored: after View, and for an empty or refused answer.
void changeParameter(QvEdUserIO& io, int choice, QvModelerTessellationParams& params)
{
  switch (choice) {
  case kView:
    io.putMessage(QvString::format(u"Maximum facet edge length : %f", params.maxFacetEdgeLength));
    io.putMessage(QvString::format(u"Normal tolerance : %f", params.normalTolerance));
    io.putMessage(QvString::format(u"Nurb surface param : %d", int(params.nurbSurfaceParam)));
    io.putMessage(QvString::format(u"Points per edge : %d", int(params.pointsPerEdge)));
    io.putMessage(QvString::format(u"FACETRES enabled : %ls", yesOrNo(params.facetResEnabled)));
    throw QvEdEmptyInput();
  case kEdgeLength:
    params.maxFacetEdgeLength =
        promptFiniteReal(io, QvString::format(u"Enter maximum facet edge length <%f>", params.maxFacetEdgeLength));
    break;
  case kNormalTolerance:
    params.normalTolerance =
        promptFiniteReal(io, QvString::format(u"Enter normal tolerance <%f>", params.normalTolerance));
    break;
  case kNurbsParam:
    params.nurbSurfaceParam = std::int16_t(io.getInteger(
        QvString::format(u"Enter NURB surface param <%d>", int(params.nurbSurfaceParam)), kInputAcceptsEmpty));
    break;
  case kPointsPerEdge:
    params.pointsPerEdge =
        io.getInteger(QvString::format(u"Enter points per edge <%d>", int(params.pointsPerEdge)), kInputAcceptsEmpty);
    break;
  case kUseFacetRes:
    params.facetResEnabled = io.getKeyword(QvString::format(u"Enable FACETRES <%ls>", yesOrNo(params.facetResEnabled)),
                                           QvString(u"NO YES"), kInputAcceptsEmpty) == 1;
    if (params.facetResEnabled)
      params.normalTolerance = 15.0;
    break;
  default:
    break;
  }
}

} // namespace

void PropertiesCommand::run(QvEdCommandContext* context)
{
  QvEdUserIO* io = context ? context->userIO() : nullptr;
  if (!io)
    return;
  for (;;) {
    const int choice =
        io->getKeyword(QvString(u"Enter parameter to change "
                                u"[View/EdgeLength/NormalTolerance/NurbsParam/PointsPerEdge/UseFacetRes/Finish]:"),
                       QvString(u"View EdgeLength NormalTolerance NurbsParam PointsPerEdge UseFacetRes Finish"), 0);
    QvModelerTessellationParams params;
    getModelerTessellationParams(&params);
    try {
      changeParameter(*io, choice, params);
      setModelerTessellationParams(&params);
    } catch (const QvEdEmptyInput&) {
    }
    if (choice == kFinish)
      return;
  }
}

void AcisInCommand::run(QvEdCommandContext* context)
{
  const QvSmartPtr<QvDbCommandContext> drawingContext(context);
  QvEdUserIO* io = context ? context->userIO() : nullptr;
  if (!io)
    return;
  const QvSmartPtr<QvDbDatabase> database = drawingContext->database();
  if (!database)
    throw QvError(eNoDatabase);
  const QvString path = io->getString(QvString(u"Enter file name: "), 0);
  QvArray<QvRxObjectPtr> entities;
  QvString reason;
  if (importSatFile(path, entities, &reason) != eOk) {
    io->putMessage(QvString(u"Acis in error.\n"));
    // What was refused, and where, follows the error.
    if (!reason.isEmpty())
      io->putMessage(reason + u"\n");
    return;
  }
  const QvSmartPtr<QvDbBlockTableRecord> space(database->activeLayoutBlockId().openObjectOrThrow(kForWrite));
  for (const QvRxObjectPtr& entity : entities)
    space->appendEntity(QvSmartPtr<QvDbEntity>(entity).get());
}
