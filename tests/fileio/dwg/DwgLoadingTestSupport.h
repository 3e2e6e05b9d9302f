#pragma once
#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "QvTestSupport.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The R13, R14 and 2000 drawings of the shared samples.
inline const std::vector<std::string> kR13ToR2000Samples = {
    "example_r13.dwg",       "example_r14.dwg",       "example_2000.dwg",      "sample_2000.dwg",
    "r14/Constraints.dwg",   "r14/Leader.dwg",        "r14/v.dwg",             "2000/Arc.dwg",
    "2000/Cone.dwg",         "2000/Constraints.dwg",  "2000/ConstructionLine.dwg", "2000/Donut.dwg",
    "2000/Ellipse.dwg",      "2000/Helix.dwg",        "2000/Leader.dwg",       "2000/Line.dwg",
    "2000/Multiline.dwg",    "2000/Point.dwg",        "2000/PolyLine2D.dwg",   "2000/PolyLine3D.dwg",
    "2000/Polygon.dwg",      "2000/Polyline.dwg",     "2000/RAY.dwg",          "2000/Spline.dwg",
    "2000/Text.dwg",         "2000/circle.dwg",       "2000/entities-2d.dwg",  "2000/entities-3d.dwg",
};

// Runs the toolkit with its database module for the suite; drawings are read through
// the host services as the program reads them.
class DwgLoadingTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { startDatabaseToolkit(&s_system, &createDatabaseModule); }
  static void TearDownTestSuite() { stopDatabaseToolkit(); }

  // The sample's path; a missing sample fails the test.
  static QvString samplePath(const std::string& name)
  {
    const std::filesystem::path path = sampleFile(name);
    if (path.empty())
      ADD_FAILURE() << "missing sample " << name;
    return QvString::fromUtf8(path.string());
  }
  QvSmartPtr<QvDbDatabase> readSample(const std::string& name, bool partial = false)
  {
    return m_host.readFile(samplePath(name), kShareDenyWrite, partial, QvString());
  }

  static inline QvStaticRxObject<QvHostSystemServices> s_system;
  QvStaticRxObject<QvDbHostAppServices> m_host;
};
