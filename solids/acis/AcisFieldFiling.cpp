#include "solids/acis/AcisFieldFiling.h"

#include "solids/acis/AcisBSplines.h"
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisLaws.h"

namespace ACIS {

void fileInterval(AcisFiler& filer, QvGeParamRange& range)
{
  if (filer.reading())
    filer.in().readInterval(range);
  else
    filer.out().writeInterval(range);
}

void fileSubtype(AcisFiler& filer, File* model, SUBTYPE_OBJECT*& subtype)
{
  if (filer.reading()) {
    if (!model)
      fail(kAcisInconsistent);
    subtype = readSubtype(*model, filer.in());
    if (!subtype)
      fail(kAcisMalformed);
  } else {
    if (!subtype)
      fail(kAcisInconsistent);
    writeSubtype(*subtype, filer.out());
  }
}

namespace {

template <class Def, class Read, class Write>
void fileDefinition(AcisFiler& filer, File* model, std::unique_ptr<Def>& definition, Read read, Write write)
{
  if (filer.reading()) {
    definition.reset();
    if (!model)
      fail(kAcisInconsistent);
    definition = read(*model, filer.in());
  } else {
    if (!definition)
      fail(kAcisInconsistent);
    write(*definition, filer.out());
  }
}

} // namespace

void fileCurveDef(AcisFiler& filer, File* model, std::unique_ptr<CurveDef>& definition)
{
  fileDefinition(filer, model, definition, readCurveDef, writeCurveDef);
}

void fileSurfaceDef(AcisFiler& filer, File* model, std::unique_ptr<SurfaceDef>& definition)
{
  fileDefinition(filer, model, definition, readSurfaceDef, writeSurfaceDef);
}

void fileBs2(AcisFiler& filer, BS2_Curve& curve)
{
  if (filer.reading())
    curve.read(filer.in());
  else
    curve.write(filer.out());
}

void fileLaw(AcisFiler& filer, LawDef& law)
{
  if (filer.reading())
    law.read(filer.in());
  else
    law.write(filer.out());
}

void fileNewLine(AcisFiler& filer)
{
  if (!filer.reading())
    filer.out().newLine();
}

void fileCount(AcisFiler& filer, std::int32_t& count, std::size_t minBytes, bool allowNegative)
{
  filer.longValue(count);
  if (filer.reading() &&
      ((count < 0 && !allowNegative) || (count > 0 && std::uint64_t(count) * minBytes > filer.in().source().left())))
    fail(kAcisMalformed);
}

} // namespace ACIS
