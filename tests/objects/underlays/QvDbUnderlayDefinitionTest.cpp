#include "objects/underlays/QvDbUnderlayDefinition.h"
#include "objects/render/RenderTestSupport.h"
#include "UnderlayTestSupport.h"

// Underlay definitions: loading through a loader attached to their class, and their
// names through DWG, DXF and copies.

namespace {

class UnderlayDefinitionTest : public RenderTest
{
protected:
  template <class T> void checkLoading()
  {
    QvSmartPtr<T> definition = added<T>();
    EXPECT_FALSE(definition->isLoaded());
    EXPECT_EQ(definition->load(QvString()), 131) << "no loader";
    EXPECT_FALSE(definition->isLoaded());

    const AttachedLoader attached(T::classDescriptor());
    const QvSmartPtr<TestLoader>& loader = attached.loader;
    definition->setSourceFileName(u"plan.dwf");
    definition->setItemName(u"Sheet 2");
    EXPECT_EQ(definition->load(QvString()), eKeyNotFound);
    EXPECT_FALSE(definition->isLoaded());
    EXPECT_EQ(loader->askedPath, definition->resolvedFilePath());
    definition->setItemName(u"Sheet 1");
    EXPECT_EQ(definition->load(QvString()), eOk);
    const QvSmartPtr<QvDbUnderlayItem> item = definition->loadedItemRef();
    EXPECT_TRUE(item);
    // A failing loader leaves the item loaded before.
    EXPECT_EQ(definition->load(u"secret"), ePasswordRequired);
    EXPECT_EQ(definition->loadedItemRef().get(), item.get());

    QvSmartPtr<T> loose = T::makeObject();
    try {
      loose->resolvedFilePath();
      ADD_FAILURE() << "no database";
    } catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), eNoDatabase);
    }
  }
  template <class T> void checkFiling(const char* dxfName)
  {
    QvSmartPtr<T> definition = added<T>();
    definition->setSourceFileName(u"C:\\plans\\floor.dgn");
    definition->setItemName(u"Default");
    EXPECT_EQ(ownGroups(definition.get(), "AcDbUnderlayDefinition"),
              (std::vector<std::string>{"1=C:\\plans\\floor.dgn", "2=Default"}));
    for (const QvSmartPtr<T>& read : {throughDwgFile(definition.get(), kDwgR2007), throughCopy(definition.get()),
                                      fromDxfText<T>(dxfOf(definition.get(), DxfForm::text))}) {
      EXPECT_EQ(read->sourceFileName(), QvString(u"C:\\plans\\floor.dgn")) << dxfName;
      EXPECT_EQ(read->itemName(), QvString(u"Default")) << dxfName;
    }
    const std::string head = std::string("0\n") + dxfName + "\n5\n7B0\n";
    const QvSmartPtr<T> reversed = fromDxfText<T>(head + "100\nAcDbUnderlayDefinition\n2\nModel\n1\na.dgn\n");
    EXPECT_EQ(lastResult(), eOk);
    EXPECT_EQ(reversed->sourceFileName(), QvString(u"a.dgn"));
    EXPECT_EQ(reversed->itemName(), QvString(u"Model"));
    const QvSmartPtr<T> unmarked = fromDxfText<T>(head + "1\na.dgn\n2\nModel\n");
    EXPECT_EQ(lastResult(), eOk);
    EXPECT_EQ(unmarked->sourceFileName(), QvString());
    EXPECT_EQ(unmarked->itemName(), QvString());
  }
};

TEST_F(UnderlayDefinitionTest, LoadingGoesThroughTheLoaderOfTheClass)
{
  checkLoading<QvDbDwfDefinition>();
  checkLoading<QvDbDgnDefinition>();
}

TEST_F(UnderlayDefinitionTest, NamesTravelThroughEveryFiler)
{
  checkFiling<QvDbDwfDefinition>("DWFDEFINITION");
  checkFiling<QvDbDgnDefinition>("DGNDEFINITION");
}

} // namespace
