#pragma once
#include "solids/acis/AcisEntity.h"

#include <memory>

// Field filers of the subtype records: one call reads a field or writes it, so each
// record states its fields once for both directions.
namespace ACIS {

class BS2_Curve;
class CurveDef;
class LawDef;
class SurfaceDef;

// The record names of a kind: the long one from 21200, the short one below.
struct KindNames
{
  const char* longName;
  const char* shortName;
  std::string at(std::int32_t version) const { return version >= kVersionHeaderFlags ? longName : shortName; }
};

void fileInterval(AcisFiler& filer, QvGeParamRange& range);
// A subtype in braces, held by the model; reading none (a "ref" to nothing) is
// malformed (13), writing none is 1359.
void fileSubtype(AcisFiler& filer, File* model, SUBTYPE_OBJECT*& subtype);
// A definition by name; reading replaces the one held. Writing none is 1359.
void fileCurveDef(AcisFiler& filer, File* model, std::unique_ptr<CurveDef>& definition);
void fileSurfaceDef(AcisFiler& filer, File* model, std::unique_ptr<SurfaceDef>& definition);
void fileBs2(AcisFiler& filer, BS2_Curve& curve);
void fileLaw(AcisFiler& filer, LawDef& law);
// A line break when writing.
void fileNewLine(AcisFiler& filer);
// A count of items that take at least minBytes each: reading checks it against what
// the input still holds (13), a negative one is kept when allowNegative is set.
void fileCount(AcisFiler& filer, std::int32_t& count, std::size_t minBytes, bool allowNegative = false);

} // namespace ACIS
