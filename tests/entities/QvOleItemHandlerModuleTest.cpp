#include "entities/QvOleItemHandlerModule.h"

#include "OleFrameFixtures.h"
#include "QvTestSupport.h"

#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxClass.h"
#include "runtime/QvRxDictionary.h"
#include "runtime/QvRxDynamicLinker.h"
#include "runtime/QvRxStaticModule.h"

#include <gtest/gtest.h>

namespace {

// The handler the class makes when no module has put its own creator in place.
class DefaultHandler : public QvGiSelfGdiDrawable
{
};

void makeDefaultHandler(QvRxObjectPtr* result)
{
  *result = QvRxObjectPtr::attachRaw(QvRxObjectImpl<DefaultHandler>::createRaw());
}

void makeOtherHandler(QvRxObjectPtr* result)
{
  makeDefaultHandler(result);
}

// The module that owns the handler class: it registers it when it starts.
class ClassOwnerModule : public QvRxModule
{
public:
  void startModule() override
  {
    m_class = createClassDescriptor(u"QvOleItemHandler", QvGiSelfGdiDrawable::classDescriptor(), &makeDefaultHandler);
  }
  void stopModule() override { releaseClassDescriptor(m_class); }

private:
  QvRxClass* m_class = nullptr;
};

class QvOleItemHandlerModuleTest : public RuntimeTest
{
protected:
  void SetUp() override
  {
    RuntimeTest::SetUp();
    owner = obtainStaticModule(u"OleClassOwner", &QvRxStaticModule<ClassOwnerModule>::create);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override
  {
    moduleRegistry()->dropModule(owner->loadName());
    RuntimeTest::TearDown();
  }

  static QvRxClass* handlerClass()
  {
    return QvSmartPtr<QvRxClass>(classDictionaryIfRunning()->itemByName(u"QvOleItemHandler")).get();
  }
  static QvSmartPtr<QvRxModule> startOleModule()
  {
    return moduleRegistry()->obtainModule(u"QvOleItemHandler", false);
  }
  static bool isModuleHandler(const QvRxObjectPtr& handler)
  {
    return dynamic_cast<QvOleItemHandlerModule::Handler*>(handler.get()) != nullptr;
  }

  QvRxModule* owner = nullptr;
};

TEST_F(QvOleItemHandlerModuleTest, WhileTheModuleRunsTheClassMakesItsHandlersThatHoldIt)
{
  EXPECT_FALSE(isModuleHandler(handlerClass()->instantiate()));
  const int ownerHeld = owner->referenceCount();

  QvSmartPtr<QvRxModule> module = startOleModule();
  ASSERT_TRUE(module);
  EXPECT_EQ(oleItemHandlerModule(), module.get());
  // The module that owns the class is held while this one runs.
  EXPECT_EQ(owner->referenceCount(), ownerHeld + 1);
  EXPECT_EQ(module->referenceCount(), 1);
  {
    const QvRxObjectPtr first = handlerClass()->instantiate();
    const QvRxObjectPtr second = QvRxClass::findByName(u"QvOleItemHandler");
    EXPECT_TRUE(isModuleHandler(first));
    EXPECT_TRUE(isModuleHandler(second));
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(module->referenceCount(), 3);
    // A module held by its handlers is not unloaded.
    module = nullptr;
    EXPECT_FALSE(moduleRegistry()->dropModule(u"QvOleItemHandler"));
  }
  // The last handler gone, the module goes and the class makes the default again.
  EXPECT_TRUE(moduleRegistry()->dropModule(u"QvOleItemHandler"));
  EXPECT_EQ(oleItemHandlerModule(), nullptr);
  EXPECT_EQ(owner->referenceCount(), ownerHeld);
  EXPECT_EQ(handlerClass()->constructorRoutine(), &makeDefaultHandler);
  EXPECT_FALSE(isModuleHandler(handlerClass()->instantiate()));
}

TEST_F(QvOleItemHandlerModuleTest, ACreatorPutInPlaceByAnotherAfterTheStartStays)
{
  startOleModule();
  EXPECT_NE(handlerClass()->constructorRoutine(), &makeDefaultHandler);
  handlerClass()->setConstructorRoutine(&makeOtherHandler);
  EXPECT_TRUE(moduleRegistry()->dropModule(u"QvOleItemHandler"));
  EXPECT_EQ(handlerClass()->constructorRoutine(), &makeOtherHandler);
}

TEST_F(QvOleItemHandlerModuleTest, WithoutTheHandlerClassTheModuleDoesNotStart)
{
  moduleRegistry()->dropModule(owner->loadName());
  owner = nullptr;
  EXPECT_EQ(errorCodeOf([] { startOleModule(); }), eNotInitializedYet);
  EXPECT_EQ(oleItemHandlerModule(), nullptr);
  owner = obtainStaticModule(u"OleClassOwner", &QvRxStaticModule<ClassOwnerModule>::create);
}

} // namespace

namespace {

using olefixtures::appendDword;
using olefixtures::compoundDocument;

void appendWord(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
  bytes.push_back(std::uint8_t(value));
  bytes.push_back(std::uint8_t(value >> 8));
}

// A system class id whose first byte is the kind.
void appendClassId(std::vector<std::uint8_t>& bytes, std::uint8_t kind)
{
  const std::uint8_t id[16] = {kind, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  bytes.insert(bytes.end(), id, id + 16);
}

void appendAnsi(std::vector<std::uint8_t>& bytes, const std::string& text)
{
  appendDword(bytes, std::uint32_t(text.size() + 1));
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

// A file moniker climbing the levels, with its path in single bytes and, when given, in
// UTF-16 as well.
std::vector<std::uint8_t> fileMoniker(std::uint16_t climbs, const std::string& path, const std::u16string& wide)
{
  std::vector<std::uint8_t> bytes;
  appendClassId(bytes, 0x03);
  appendWord(bytes, climbs);
  appendAnsi(bytes, path);
  appendWord(bytes, 0xFFFF);
  appendWord(bytes, 0xDEAD);
  bytes.insert(bytes.end(), 20, 0);
  if (wide.empty()) {
    appendDword(bytes, 0);
    return bytes;
  }
  appendDword(bytes, std::uint32_t(6 + 2 * wide.size()));
  appendDword(bytes, std::uint32_t(2 * wide.size()));
  appendWord(bytes, 3);
  for (const char16_t unit : wide)
    appendWord(bytes, unit);
  return bytes;
}

// The "\1Ole" stream of an object with the flags and absolute source moniker, padded so
// that the document keeps it in sectors of its own.
std::vector<std::uint8_t> oleStream(std::uint32_t flags, const std::vector<std::uint8_t>& moniker)
{
  std::vector<std::uint8_t> bytes;
  appendDword(bytes, 0x02000001);
  appendDword(bytes, flags);
  appendDword(bytes, 0);
  appendDword(bytes, 0);
  appendDword(bytes, 0); // no reserved moniker
  appendDword(bytes, 0); // no relative source
  appendDword(bytes, std::uint32_t(moniker.size() + 4));
  bytes.insert(bytes.end(), moniker.begin(), moniker.end());
  bytes.resize(4096, 0);
  return bytes;
}

QvSmartPtr<QvOleItemHandlerModule::Handler> handlerOf(const std::vector<std::uint8_t>& document)
{
  QvSmartPtr<QvOleItemHandlerModule::Handler> handler = QvRxObjectImpl<QvOleItemHandlerModule::Handler>::createObject();
  QvOleBlockReader in(document.data(), document.size(), eInvalidInput);
  handler->readStorage(std::uint32_t(document.size()), in);
  return handler;
}

}

TEST_F(QvOleItemHandlerModuleTest, ALinkNamesItsSourceAndAnEmbeddedObjectNone)
{
  // A composite of a file and an item: the path, then the delimiter and the item.
  std::vector<std::uint8_t> composite;
  appendClassId(composite, 0x09);
  appendDword(composite, 2);
  const std::vector<std::uint8_t> file = fileMoniker(0, "C:\\data\\book.xls", u"");
  composite.insert(composite.end(), file.begin(), file.end());
  appendClassId(composite, 0x04);
  appendAnsi(composite, "!");
  appendAnsi(composite, "Sheet1!R1C1:R4C2");
  const struct
  {
    std::uint32_t flags;
    std::vector<std::uint8_t> moniker;
    std::u16string source;
  } cases[] = {
      {1, composite, u"C:\\data\\book.xls!Sheet1!R1C1:R4C2"},
      // The wide path wins over the single-byte one; each climb is one "..\".
      {1, fileMoniker(2, "plan?.dwg", u"plan\u00E9.dwg"), u"..\\..\\plan\u00E9.dwg"},
      // An embedded object names no source.
      {0, composite, u""},
  };
  for (const auto& c : cases) {
    const auto handler = handlerOf(compoundDocument(u"\x01Ole", oleStream(c.flags, c.moniker)));
    EXPECT_EQ(handler->linkSourcePath(), QvString(c.source.c_str(), int(c.source.size())));
    EXPECT_EQ(handler->linkDisplayName(), handler->linkSourcePath());
  }

  // A moniker cut short is damage; a handler without a document has nothing to ask.
  std::vector<std::uint8_t> cut(composite.begin(), composite.end() - 8);
  std::vector<std::uint8_t> stream = oleStream(1, cut);
  const auto damaged = handlerOf(compoundDocument(u"\x01Ole", stream));
  EXPECT_EQ(errorCodeOf([&] { damaged->linkSourcePath(); }), eInvalidInput);
  const QvSmartPtr<QvOleItemHandlerModule::Handler> empty =
      QvRxObjectImpl<QvOleItemHandlerModule::Handler>::createObject();
  EXPECT_EQ(errorCodeOf([&] { empty->linkSourcePath(); }), eNotInitializedYet);
  EXPECT_TRUE(QvRxObjectImpl<QvOleItemSimplestHandler>::createObject()->linkSourcePath().isEmpty());
}
