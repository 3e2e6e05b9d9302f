#include "database/dictionaries/QvDbDictionary.h"
#include "entities/QvDbLine.h"
#include "entities/EntityTestSupport.h"
#include "entities/dimension/ReportingAudit.h"
#include "entities/dimension/QvDbDimension.h"
#include "objects/QvDbDimAssoc.h"

#include <string>
#include <vector>

namespace {

// One reference of the DXF form.
std::string reference(int osnapType, bool chained)
{
  return "1\nAcDbOsnapPointRef\n72\n" + std::to_string(osnapType) + "\n40\n0.5\n10\n1.0\n20\n2.0\n30\n0.0\n75\n" +
         (chained ? "1\n" : "0\n");
}

std::string dimAssocText(const std::string& groups)
{
  return "0\nDIMASSOC\n100\nAcDbDimAssoc\n" + groups;
}

class DimAssocTest : public EntityTest
{
protected:
  QvSmartPtr<QvDbDimAssoc> read(const std::string& groups)
  {
    QvSmartPtr<QvDbDimAssoc> assoc = QvDbDimAssoc::makeObject();
    m_lastResult = readDxfTextInto(assoc.get(), dimAssocText(groups));
    return assoc;
  }
  int m_lastResult = eOk;
};

std::vector<std::size_t> chainLengths(const QvDbDimAssoc* assoc)
{
  std::vector<std::size_t> lengths;
  for (int i = 0; i < 4; ++i) {
    std::size_t length = 0;
    for (const QvDbOsnapPointRef* ref = assoc->pointRef(i); ref; ref = ref->lastPointRef.get())
      ++length;
    lengths.push_back(length);
  }
  return lengths;
}

}

TEST_F(DimAssocTest, FlagsPlaceTheChainsAndTheFormsKeepThem)
{
  // 90 = 5: entries 0 and 2; the first entry a chain of two.
  const QvSmartPtr<QvDbDimAssoc> assoc =
      read("90\n5\n70\n1\n71\n2\n" + reference(6, true) + reference(1, false) + reference(13, false));
  ASSERT_EQ(m_lastResult, eOk);
  EXPECT_EQ(chainLengths(assoc.get()), (std::vector<std::size_t>{2, 0, 1, 0}));
  EXPECT_EQ(assoc->associationFlags(), 5u);
  EXPECT_TRUE(assoc->transSpaceFlag());
  EXPECT_EQ(assoc->rotatedDimType(), 2);
  EXPECT_EQ(assoc->pointRef(2)->osnapType, 13);
  for (const int version : {kDwgR2000, kDwgR2007}) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbDimAssoc> back = throughDwg(assoc.get(), version);
    EXPECT_EQ(chainLengths(back.get()), chainLengths(assoc.get()));
    EXPECT_EQ(back->pointRef(0)->osnapType, 6);
    EXPECT_EQ(back->pointRef(0)->lastPointRef->osnapType, 1);
    EXPECT_DOUBLE_EQ(back->pointRef(2)->nearParam, 0.5);
  }
  const QvSmartPtr<QvDbDimAssoc> back = throughDxf(assoc.get(), DxfForm::text);
  EXPECT_EQ(chainLengths(back.get()), chainLengths(assoc.get()));
}

TEST_F(DimAssocTest, APointReferenceMadeThroughItsClassHasTheDefaults)
{
  const QvSmartPtr<QvDbOsnapPointRef> ref = QvDbOsnapPointRef::makeThroughClass();
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->osnapType, 1);
  EXPECT_TRUE(ref->mainObject.objectIds.isEmpty());
  EXPECT_EQ(ref->nearParam, 0.0);
  EXPECT_FALSE(ref->lastPointRef);
}

TEST_F(DimAssocTest, ReferencesOutOfOrderKeepWhatWasReadBeforeThem)
{
  const struct
  {
    const char* what;
    std::string groups;
    std::vector<std::size_t> kept;
  } cases[] = {
      {"a reference group before any reference", "90\n1\n72\n1\n" + reference(1, false), {0, 0, 0, 0}},
      {"two references without a chain for one entry", "90\n1\n" + reference(1, false) + reference(2, false),
       {1, 0, 0, 0}},
      {"another name", "90\n3\n" + reference(1, false) + "1\nSomething\n72\n1\n", {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_warnings.clear();
    const QvSmartPtr<QvDbDimAssoc> assoc = read("330\n0\n" + c.groups);
    EXPECT_EQ(m_lastResult, eOk);
    EXPECT_EQ(chainLengths(assoc.get()), c.kept);
    EXPECT_FALSE(m_warnings.empty());
  }
}

TEST_F(DimAssocTest, AChainFromAFileIsCapped)
{
  std::string groups = "90\n1\n";
  for (std::size_t i = 0; i < kMaxOsnapChainLength + 10; ++i)
    groups += reference(1, true);
  const QvSmartPtr<QvDbDimAssoc> assoc = read(groups);
  EXPECT_EQ(m_lastResult, eOk);
  EXPECT_EQ(chainLengths(assoc.get())[0], kMaxOsnapChainLength);
  // The longest chain goes through DWG and back.
  EXPECT_EQ(chainLengths(throughDwg(assoc.get(), kDwgR2007).get())[0], kMaxOsnapChainLength);
}

TEST_F(DimAssocTest, TheAuditErasesAnAssociationWithoutItsDimension)
{
  const QvSmartPtr<QvDbDimAssoc> assoc = read("90\n1\n" + reference(1, false));
  ReportingAudit info;
  info.setRepairsErrors(true);
  assoc->objectImpl()->audit(&info);
  ASSERT_EQ(info.reports.size(), 1u);
  EXPECT_EQ(info.reports[0], "Dimension Id (0)|Invalid|Removed");
  EXPECT_TRUE(assoc->objectImpl()->objectId().wasErased());
}

// A geometry object that closes changed tells its associations' evaluation watcher, but
// not while the drawing converts or the change is undone.
TEST_F(DimAssocTest, AChangedGeometryObjectReachesTheWatcherOfItsAssociation)
{
  CountingEvalWatcher watcher(QvDbDimAssoc::classDescriptor());

  QvSmartPtr<QvDbDimAssoc> assoc = QvDbDimAssoc::makeObject();
  const QvDbObjectId assocId = addToDrawing(assoc.get());
  assoc->close();
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  const QvDbObjectId lineId = addToModelSpace(line.get());
  line->addPersistentReactor(assocId);
  line->close();
  for (const bool converting : {true, false}) {
    SCOPED_TRACE(converting);
    const QvDbObject* changed = nullptr;
    const int calls = watcher.callsOf(m_database.get(), converting, [&] {
      line = QvSmartPtr<QvDbLine>(lineId.openObjectOrThrow(kForWrite));
      line->putEndPoint(QvGePoint3d(converting ? 2 : 3, 0, 0));
      changed = line.get();
      line->close();
    });
    EXPECT_EQ(calls, converting ? 0 : 1);
    if (!converting)
      EXPECT_EQ(watcher.lastChanged(), changed);
  }
}

TEST_F(DimAssocTest, TheSampleAssociationsNameTheirDimensions)
{
  for (const char* name : {"example_2000.dwg", "example_2000.dxf", "example_2007.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    int found = 0;
    entityValuesByHandle<QvDbDimension>(drawing.get(), [&](QvDbDimension* d) {
      const QvDbObjectId dictionaryId = d->extensionDictionaryId();
      if (dictionaryId.isNullId())
        return 0;
      const QvSmartPtr<QvDbDictionary> dictionary(dictionaryId.openObjectOrThrow(kForRead));
      const QvSmartPtr<QvDbDimAssoc> assoc =
          QvDbDimAssoc::cast(dictionary->findEntryId(u"ACAD_DIMASSOC").fetchObject(kForRead).get());
      if (!assoc)
        return 0;
      ++found;
      EXPECT_EQ(assoc->dimensionId(), d->objectImpl()->objectId());
      EXPECT_NE(assoc->associationFlags(), 0u);
      return 0;
    });
    EXPECT_GE(found, 2);
  }
}
