#include "../dwg/DwgLoadingTestSupport.h"

#include <string>
#include <vector>

// Every DXF drawing of the shared samples, text and binary, R1.4 to 2018.
const std::vector<std::string> kDxfSamples = {
    "r2.6/dim.dxf", "r2.6/entities.dxf", "r2.10/block.dxf", "r2.10/entities.dxf",
    "r9/entities.dxf", "r10/entities.dxf", "r10/tmp_line.dxf", "r11/Constraints_12.dxf", "r11/entities-2d.dxf",
    "r11/entities-3d.dxf", "r12/Constraints.dxf", "r12/Leader.dxf", "example_r12.dxf", "r13/v.dxf",
    "example_r13.dxf", "r14/Leader.dxf", "example_r14.dxf", "sample_r14.dxf", "2000/Constraints.dxf",
    "2000/Leader.dxf", "2000/PolyLine2D.dxf", "2000/PolyLine3D.dxf", "2000/entities-2d.dxf", "2000/entities-3d.dxf",
    "example_2000.dxf", "example_2000.dxfb", "sample_2000.dxf", "2004/Constraints.dxf", "2004/Leader.dxf",
    "example_2004.dxf", "sample_2004.dxf", "2007/Arc.dxf", "2007/Constraints.dxf", "2007/ConstructionLine.dxf",
    "2007/Donut.dxf", "2007/Ellipse.dxf", "2007/Helix.dxf", "2007/Leader.dxf", "2007/Line.dxf",
    "2007/Polygon.dxf", "2007/Polyline.dxf", "2007/RAY.dxf", "2007/Text.dxf", "2007/circle.dxf",
    "example_2007.dxf", "sample_2007.dxf", "2010/Constraints.dxf", "2010/Leader.dxf", "example_2010.dxf",
    "sample_2010.dxf", "2013/Constraints.dxf", "2013/Leader.dxf", "example_2013.dxf", "sample_2013.dxf",
    "2018/Constraints.dxf", "2018/Leader.dxf", "2018/LiveSection1.dxf", "example_2018.dxf", "example_2018.dxfb",
    "sample_2018.dxf",
};

using QvDbDxfLoaderTest = DwgLoadingTest;

TEST_F(QvDbDxfLoaderTest, EverySampleOpens)
{
  for (const std::string& name : kDxfSamples) {
    SCOPED_TRACE(name);
    try {
      const QvSmartPtr<QvDbDatabase> drawing = readSample(name);
      ASSERT_TRUE(drawing);
      EXPECT_FALSE(drawing->modelSpaceRecordId().isNullId());
    }
    catch (const QvError& error) {
      ADD_FAILURE() << error.resultCode() << " " << error.messageText().toUtf8();
    }
  }
}
