#include "entities/EntityFilingSupport.h"
#include "entities/hatch/QvDbHatch.h"

#include <functional>

// DWG records of hatches whose counts the rest of the record cannot hold: each fails
// with eDwgNeedsRecovery before anything is reserved for it.

namespace {

using FieldWriter = std::function<void(QvDbDwgFiler*)>;

constexpr std::int32_t kHugeCount = 0x7FFFFFFF;

class QvDbHatchDamagedTest : public EntityFilingTest
{
protected:
  // The result of reading a hatch record of the version: the entity part of a new
  // hatch, then the hatch fields the writer gives.
  int readResult(int version, const FieldWriter& fields)
  {
    QvSmartPtr<QvDbFilerController> fileController = QvRxObjectImpl<QvDbFilerController>::createObject();
    fileController->setFileVersion(version, 0);
    fileController->setDatabase(database.get());
    QvSmartPtr<SplitDwgFileStream> stream = QvRxObjectImpl<SplitDwgFileStream>::createObject();
    stream->setController(fileController.get());
    QvSmartPtr<QvDbHatch> source = added<QvDbHatch>();
    source->QvDbEntity::writeDwgData(stream.get());
    fields(stream.get());
    stream->rewind();
    QvSmartPtr<QvDbHatch> copy = added<QvDbHatch>();
    return errorCodeOf([&] { copy->readDwgData(stream.get()); });
  }
};

// The fields before the loops, then the loop count.
void head(QvDbDwgFiler* filer, bool solid, std::int32_t loops)
{
  filer->writeDouble(0.0);
  filer->writeExtrusion(QvGeVector3d::zAxisVector);
  filer->writeString(solid ? u"SOLID" : u"ANSI31");
  filer->writeBool(solid);
  filer->writeBool(false);
  filer->writeInt32(loops);
}

// No loops, the style and the pattern type.
void emptyHead(QvDbDwgFiler* filer, bool solid)
{
  head(filer, solid, 0);
  filer->writeInt16(0);
  filer->writeInt16(1);
}

// One edge loop holding one spline edge of degree 3, up to its knot count.
void splineEdgeHead(QvDbDwgFiler* filer)
{
  head(filer, false, 1);
  filer->writeInt32(0);
  filer->writeInt32(1);
  filer->writeUInt8(kHatchEdgeSpline);
  filer->writeInt32(3);
  filer->writeBool(false);
  filer->writeBool(false);
}

TEST_F(QvDbHatchDamagedTest, CountsBeyondTheRecordFail)
{
  struct Case
  {
    const char* count;
    int version;
    FieldWriter fields;
  };
  const Case cases[] = {
      {"loops", kDwgR2000, [](QvDbDwgFiler* f) { head(f, false, kHugeCount); }},
      {"edges", kDwgR2000,
       [](QvDbDwgFiler* f) {
         head(f, false, 1);
         f->writeInt32(0);
         f->writeInt32(kHugeCount);
       }},
      {"vertices", kDwgR2000,
       [](QvDbDwgFiler* f) {
         head(f, false, 1);
         f->writeInt32(kHatchLoopPolyline);
         f->writeBool(true);
         f->writeBool(true);
         f->writeInt32(kHugeCount);
       }},
      {"knots", kDwgR2000,
       [](QvDbDwgFiler* f) {
         splineEdgeHead(f);
         f->writeInt32(kHugeCount);
         f->writeInt32(4);
       }},
      {"control points", kDwgR2000,
       [](QvDbDwgFiler* f) {
         splineEdgeHead(f);
         f->writeInt32(0);
         f->writeInt32(kHugeCount);
       }},
      {"pattern lines", kDwgR2000,
       [](QvDbDwgFiler* f) {
         emptyHead(f, false);
         f->writeDouble(0.0);
         f->writeDouble(1.0);
         f->writeBool(false);
         f->writeInt16(0x7FFF);
       }},
      {"dashes", kDwgR2000,
       [](QvDbDwgFiler* f) {
         emptyHead(f, false);
         f->writeDouble(0.0);
         f->writeDouble(1.0);
         f->writeBool(false);
         f->writeInt16(1);
         for (int i = 0; i < 5; ++i)
           f->writeDouble(0.0);
         f->writeInt16(0x7FFF);
       }},
      {"seeds", kDwgR2000,
       [](QvDbDwgFiler* f) {
         emptyHead(f, true);
         f->writeInt32(kHugeCount);
       }},
      {"gradient colours", kDwgR2004,
       [](QvDbDwgFiler* f) {
         f->writeInt32(1);
         f->writeInt32(0);
         f->writeDouble(0.0);
         f->writeDouble(0.0);
         f->writeInt32(0);
         f->writeDouble(0.0);
         f->writeInt32(kHugeCount);
       }},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readResult(c.version, c.fields), eDwgNeedsRecovery) << c.count;
}

}
