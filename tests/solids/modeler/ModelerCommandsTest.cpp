// The modeler module's commands run through the command stack with a scripted user.
#include "EntityTestSupport.h"
#include "TempFolder.h"
#include "database/core/QvDbCommandContext.h"
#include "runtime/QvEdCommandStack.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/ScriptedUserIO.h"
#include "geometry/QvGeLineSeg3d.h"
#include "solids/acis/AcisFile.h"
#include "solids/entities/QvSatImport.h"
#include "solids/entities/SolidTestSupport.h"
#include "solids/modeler/ModelerCommands.h"
#include "solids/modeler/QvModelerGeometryImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class ScriptedContext : public QvStaticRxObject<QvDbCommandContext>
{
public:
  QvEdUserIO* userIO() const override { return io; }
  QvSmartPtr<QvDbDatabase> database() const override { return drawing; }

  QvEdUserIO* io = nullptr;
  QvDbDatabase* drawing = nullptr;
};

// A context of no drawing.
class PlainContext : public QvStaticRxObject<QvEdCommandContext>
{
public:
  QvEdUserIO* userIO() const override { return io; }
  QvEdUserIO* io = nullptr;
};

// Hands every real prompt the same value, as a host with its own prompts may.
class FixedRealUserIO : public ScriptedUserIO
{
public:
  using ScriptedUserIO::ScriptedUserIO;
  double getReal(const QvString& prompt, std::uint32_t) override
  {
    prompts.push_back(prompt.toUtf8());
    return real;
  }
  double real = 0.0;
};

// SAT text of a box, a sphere and a square region as three bodies of one model.
std::string threeBodiesSat()
{
  ACIS::File box;
  ACIS::File sphere;
  ACIS::File square;
  ACIS::File joined;
  EXPECT_EQ(box.makeBox(2, 3, 4), eOk);
  EXPECT_EQ(sphere.makeSphere(5), eOk);
  const QvGePoint3d corners[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  std::vector<QvGeLineSeg3d> sides;
  for (int i = 0; i < 4; ++i)
    sides.emplace_back(corners[i], corners[(i + 1) % 4]);
  std::vector<const QvGeCurve3d*> curves;
  for (const QvGeLineSeg3d& side : sides)
    curves.push_back(&side);
  EXPECT_TRUE(square.makePlanarRegion(curves));
  ACIS::File* parts[] = {&box, &sphere, &square};
  EXPECT_TRUE(joined.merge(parts, false));
  std::string sat;
  EXPECT_EQ(joined.writeBytes(sat, ACIS::kTypeText | 700), eOk);
  return sat;
}

class ModelerCommandsTest : public EntityDrawingTest
{
protected:
  void SetUp() override
  {
    EntityDrawingTest::SetUp();
    getModelerTessellationParams(&m_savedParams);
    ASSERT_TRUE(moduleRegistry()->obtainModule(QvString(kModelerModuleName), true));
    commandContext.drawing = m_database.get();
  }
  void TearDown() override
  {
    setModelerTessellationParams(&m_savedParams);
    EntityDrawingTest::TearDown();
  }

  void run(const char16_t* command, QvEdUserIO& io)
  {
    commandContext.io = &io;
    commandStack()->runByName(QvString(command), &commandContext, kSearchGlobalKeys, QvString());
  }
  // Runs "ModelerProperties" with the answers; the parameters it leaves.
  QvModelerTessellationParams properties(std::vector<std::string> answers)
  {
    ScriptedUserIO io(std::move(answers));
    run(u"ModelerProperties", io);
    EXPECT_TRUE(io.answers.empty());
    lastMessages = io.messages;
    return modelerTessellationParams();
  }
  std::size_t modelerEntityCount() { return modelerEntities(m_database.get()).size(); }

  ScriptedContext commandContext;
  std::vector<std::string> lastMessages;
  TempFolder folder;

private:
  QvModelerTessellationParams m_savedParams;
};

} // namespace

TEST_F(ModelerCommandsTest, ModuleInstallsBothCommandsInTheirGroupAndWithdrawsThem)
{
  std::vector<QvString> keys;
  for (QvSmartPtr<QvRxIterator> it = commandStack()->groupCommands(QvString(kModelerCommandGroup)); !it->atEnd();
       it->advance())
    keys.push_back(QvSmartPtr<QvEdCommand>(it->currentObject())->globalKey());
  EXPECT_EQ(keys, (std::vector<QvString>{QvString(u"ModelerProperties"), QvString(u"acisIn")}));

  moduleRegistry()->dropModule(QvString(kModelerModuleName));
  EXPECT_TRUE(commandStack()->findCommand(QvString(u"acisIn"), kSearchGlobalKeys, QvString()).isNull());
  EXPECT_EQ(errorCodeOf([] { commandStack()->groupCommands(QvString(kModelerCommandGroup)); }), eInvalidKey);
}

TEST_F(ModelerCommandsTest, PropertiesChangeOneParameterAtATimeUntilFinish)
{
  QvModelerTessellationParams params = properties({"View", "Finish"});
  EXPECT_EQ(lastMessages,
            (std::vector<std::string>{"Maximum facet edge length : 0.000000", "Normal tolerance : 15.000000",
                                      "Nurb surface param : 2", "Points per edge : 0", "FACETRES enabled : NO"}));

  params = properties({"EdgeLength", "0.5", "n", "NormalTolerance", "3", "NurbsParam", "4", "PointsPerEdge", "7", "F"});
  EXPECT_EQ(params.maxFacetEdgeLength, 0.5);
  EXPECT_EQ(params.normalTolerance, 3.0);
  EXPECT_EQ(params.nurbSurfaceParam, 4);
  EXPECT_EQ(params.pointsPerEdge, 7);
  EXPECT_EQ(lastMessages, std::vector<std::string>{"Invalid input"});

  // An empty answer keeps the value; YES sets the flag and the tolerance in one step,
  // NO only clears the flag.
  params = properties({"EdgeLength", "", "UseFacetRes", "yes", "Finish"});
  EXPECT_EQ(params.maxFacetEdgeLength, 0.5);
  EXPECT_EQ(params.facetResEnabled, 1);
  EXPECT_EQ(params.normalTolerance, 15.0);
  params = properties({"NormalTolerance", "9", "UseFacetRes", "NO", "Finish"});
  EXPECT_EQ(params.facetResEnabled, 0);
  EXPECT_EQ(params.normalTolerance, 9.0);

  // A cancel leaves the command; what was stored before stays.
  ScriptedUserIO cancelled({"EdgeLength", "2", "EdgeLength"});
  EXPECT_THROW(run(u"ModelerProperties", cancelled), QvEdCancel);
  EXPECT_EQ(modelerTessellationParams().maxFacetEdgeLength, 2.0);
}

TEST_F(ModelerCommandsTest, PropertiesRefuseNumbersThatAreNotFiniteAndSolidsDrawWithExtremeOnes)
{
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    FixedRealUserIO io({"EdgeLength", "NormalTolerance", "Finish"});
    io.real = value;
    run(u"ModelerProperties", io);
    EXPECT_EQ(io.messages, std::vector<std::string>(2, "Invalid input"));
    EXPECT_EQ(modelerTessellationParams().maxFacetEdgeLength, 0.0);
    EXPECT_EQ(modelerTessellationParams().normalTolerance, 15.0);
  }

  QvSmartPtr<QvDb3dSolid> sphere = QvDb3dSolid::makeObject();
  addToModelSpace(sphere.get());
  sphere->createSphere(10);
  for (const char* value : {"0", "1e300"}) {
    properties({"EdgeLength", value, "NormalTolerance", value, "Finish"});
    EXPECT_EQ(modelerTessellationParams().normalTolerance, std::stod(value));
    draw(sphere.get());
    EXPECT_GT(sink.size(), 0u) << value;
  }
}

TEST_F(ModelerCommandsTest, AcisInAddsOneEntityPerBodyToTheActiveSpace)
{
  const std::string path = folder.write("parts.sat", threeBodiesSat());
  ScriptedUserIO io({path});
  run(u"acisIn", io);
  EXPECT_EQ(io.prompts, std::vector<std::string>{"Enter file name: "});
  EXPECT_TRUE(io.messages.empty());
  const std::vector<QvSmartPtr<QvDbModelerGeometryEntity>> added = modelerEntities(m_database.get());
  ASSERT_EQ(added.size(), 3u);
  // In body order, each of the class its body's kind gives: the closed box and sphere
  // make solids, the square a region.
  EXPECT_TRUE(QvDb3dSolid::cast(added[0].get()));
  EXPECT_TRUE(QvDb3dSolid::cast(added[1].get()));
  EXPECT_TRUE(QvDbRegion::cast(added[2].get()));
  EXPECT_EQ(worldVertices(*modelOf(added[0].get())).size(), 8u);
  for (const QvSmartPtr<QvDbModelerGeometryEntity>& entity : added)
    EXPECT_EQ(entity->ownerIdChecked(), m_database->modelSpaceRecordId());

  // With TILEMODE off the active space is paper space.
  m_database->updateTILEMODE(false);
  ScriptedUserIO again({path});
  run(u"acisIn", again);
  const std::vector<QvSmartPtr<QvDbModelerGeometryEntity>> all = modelerEntities(m_database.get());
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(
      std::count_if(all.begin(), all.end(),
                    [&](const auto& entity) { return entity->ownerIdChecked() == m_database->paperSpaceRecordId(); }),
      3);

  // A context of no drawing is refused before anything is asked.
  PlainContext plain;
  plain.io = &io;
  EXPECT_EQ(errorCodeOf([&] { commandStack()->runByName(QvString(u"acisIn"), &plain, kSearchGlobalKeys, QvString()); }),
            eNotThatKindOfClass);
}

TEST_F(ModelerCommandsTest, FilesThatCannotBeReadAddNothing)
{
  const std::string sat = threeBodiesSat();
  struct Case
  {
    const char* name;
    std::string bytes;
    int result;
    std::string reason;
  } cases[] = {
      {"missing", "", eCantOpenFile, ""},
      {"not a model", "This is not a model of anything, but it is long enough.", eGeneralModelingFailure,
       "Malformed ACIS data (at byte 0)\n"},
      {"cut in its header", sat.substr(0, sat.find('\n') + 12), eGeneralModelingFailure,
       "Malformed ACIS data (at byte 0)\n"},
      {"huge counts", "700 0 1 0\n@7 unknown 99999999 99999999 99999999\n", eGeneralModelingFailure,
       "Malformed ACIS data (at byte 0)\n"},
      {"bad references",
       [&] {
         std::string copy = sat;
         for (std::size_t at = copy.find('$'); at != std::string::npos; at = copy.find('$', at + 1))
           copy.replace(at, 1, "$9");
         return copy;
       }(),
       0, "Malformed ACIS data in record 0 (at byte 131)\n"},
  };
  for (const Case& c : cases) {
    const std::string path = c.result == eCantOpenFile ? folder.file("absent.sat") : folder.write(c.name, c.bytes);
    QvArray<QvRxObjectPtr> entities;
    entities.append(QvRxObjectPtr());
    const int result = importSatFile(QvString::fromUtf8(path), entities);
    EXPECT_NE(result, eOk) << c.name;
    if (c.result != eOk)
      EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(entities.length(), 0u) << c.name;

    ScriptedUserIO io({path});
    run(u"acisIn", io);
    // Data that is refused says why and where after the error.
    ASSERT_EQ(io.messages.size(), c.result == eCantOpenFile ? 1u : 2u) << c.name;
    EXPECT_EQ(io.messages[0], "Acis in error.\n") << c.name;
    if (c.result != eCantOpenFile)
      EXPECT_EQ(io.messages[1], c.reason) << c.name;
    EXPECT_EQ(modelerEntityCount(), 0u) << c.name;
  }
}
