#include "database/conversion/QvDbIdMapping.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbEntityWithGrDataPE.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/filers/QvDbDwgCopyFiler.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/graphics/QvGrDataSaver.h"
#include "database/classes/QvProxyClass.h"
#include "database/classes/QvDbProxyExt.h"
#include "entities/QvDbCurve.h"
#include "geometry/QvGeExtents3d.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "entities/text/QvDbRText.h"
#include "entities/EntityTestSupport.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "objects/proxy/QvDbProxyEntityData.h"
#include "objects/proxy/QvDbProxyObject.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ids of the objects of the class in the drawing, in handle order.
template <class T>
std::vector<QvDbObjectId> idsOf(QvDbDatabase* drawing)
{
  std::vector<QvDbObjectId> ids;
  const std::uint64_t last = std::uint64_t(drawing->handseed());
  for (std::uint64_t handle = 1; handle < last; ++handle) {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(handle), false);
    if (id.isNullId() || id.wasErased())
      continue;
    const QvSmartPtr<QvDbObject> object(kQvNoCheck, id.fetchObject(kForRead).get());
    if (object && T::cast(object.get()))
      ids.push_back(id);
  }
  return ids;
}

// Counts the primitives a drawing makes and logs them with their first point.
class CountingVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  explicit CountingVectorizer(QvDbDatabase* database)
  {
    m_context.bindDatabase(database);
    setDrawContext(&m_context);
  }
  ~CountingVectorizer() override { setDrawContext(nullptr); }

  void drawPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d*, std::int32_t) override
  {
    ++lines;
    log("polyline", count ? points[0] : QvGePoint3d());
  }
  void drawPolygon(std::int32_t count, const QvGePoint3d* points) override { log("polygon", points[0]); }
  void drawTextStyled(const QvGePoint3d& position, const QvGeVector3d&, const QvGeVector3d&,
                      const char16_t* characters, std::int32_t length, bool, const QvGiTextStyle&) override
  {
    ++texts;
    log("text " + (length < 0 ? QvString(characters) : QvString(characters, length)).toUtf8(), position);
  }
  void drawTextScaled(const QvGePoint3d& position, const QvGeVector3d&, const QvGeVector3d&, double, double, double,
                      const QvString& value) override
  {
    ++texts;
    log("text " + value.toUtf8(), position);
  }

  int lines = 0;
  int texts = 0;
  std::vector<std::string> calls;

private:
  void log(const std::string& call, const QvGePoint3d& at)
  {
    calls.push_back(call + " " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
  }
  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
};

class ProxyEntityTest : public EntityTest
{
protected:
  // A controller over the drawing for DXF in its file's version.
  static QvSmartPtr<QvDbFilerController> controllerOf(QvDbDatabase* drawing, QvStreamBuf* stream,
                                                     int version = kDwgR2007)
  {
    QvSmartPtr<QvDbFilerController> controller = QvRxObjectImpl<QvDbFilerController>::createObject();
    controller->setStream(stream);
    controller->setFileVersion(version, 0);
    controller->setDatabase(drawing);
    return controller;
  }

  // The object written through the DXF filer and read back into a new proxy of the
  // same drawing.
  template <class Proxy>
  static QvSmartPtr<Proxy> throughDxf(const QvDbObjectId& id, int version = kDwgR2007)
  {
    const QvSmartPtr<Proxy> source(id.openObjectOrThrow(kForRead));
    QvDbDatabase* drawing = source->objectImpl()->database();
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    QvSmartPtr<QvDbFilerController> controller = controllerOf(drawing, stream.get(), version);
    QvSmartPtr<QvDbDxfFiler> writer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    writer->setController(controller.get());
    writer->writeString(0, source->classOf()->dxfClassName());
    source->writeDxfData(writer.get());
    writer->writeString(0, u"EOF");
    stream->toStart();
    QvSmartPtr<QvDbDxfFiler> reader = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    reader->setController(controller.get());
    EXPECT_EQ(reader->nextCode(), 0);
    reader->readString();
    QvSmartPtr<Proxy> copy = Proxy::makeObject();
    drawing->addObject(copy.get());
    EXPECT_EQ(copy->readDxf(reader.get()), eOk);
    return copy;
  }

  template <class Proxy>
  static QvSmartPtr<Proxy> throughCopyFiler(const QvDbObjectId& id)
  {
    const QvSmartPtr<Proxy> source(id.openObjectOrThrow(kForRead));
    QvDbDatabase* drawing = source->objectImpl()->database();
    QvDbDwgCopyFiler filer(drawing);
    source->writeDwgData(&filer);
    filer.rewind();
    QvSmartPtr<Proxy> copy = Proxy::makeObject();
    drawing->addObject(copy.get());
    EXPECT_EQ(copy->readDwgData(&filer), eOk);
    return copy;
  }

  static void expectSameKept(const QvProxyStuff& a, const QvProxyStuff& b)
  {
    EXPECT_EQ(a.proxiedClass.get(), b.proxiedClass.get());
    EXPECT_EQ(a.formatVersion, b.formatVersion);
    EXPECT_EQ(a.dxfForm, b.dxfForm);
    EXPECT_EQ(a.data.bitCount, b.data.bitCount);
    EXPECT_EQ(a.data.bytes, b.data.bytes);
    EXPECT_EQ(a.strings.bitCount, b.strings.bitCount);
    EXPECT_EQ(a.strings.bytes, b.strings.bytes);
    EXPECT_EQ(a.references, b.references);
  }

  // The calls of the drawing's proxy entity drawn, with its graphics size.
  std::vector<std::string> drawnProxy(const std::string& sample, std::size_t& graphicsSize)
  {
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample);
    const std::vector<QvDbObjectId> ids = idsOf<QvDbProxyEntity>(drawing.get());
    EXPECT_EQ(ids.size(), 1u);
    if (ids.empty())
      return {};
    const QvSmartPtr<QvDbProxyEntity> proxy(ids[0].openObjectOrThrow(kForRead));
    graphicsSize = proxy->savedGraphics().length();
    EXPECT_EQ(proxy->storedGraphicsKind(), 2);
    CountingVectorizer counter(drawing.get());
    counter.drawNested(proxy.get());
    EXPECT_GT(counter.lines, 0);
    EXPECT_GT(counter.texts, 0);
    return counter.calls;
  }
};

TEST_F(ProxyEntityTest, TheMultileaderProxiesDrawTheirLinesAndTextFromDxfAndDwgAlike)
{
  const struct
  {
    const char* dxf;
    const char* dwg;
    std::size_t graphicsSize;
  } kSamples[] = {{"example_r14.dxf", "example_r14.dwg", 752}, {"r14/Leader.dxf", "r14/Leader.dwg", 600}};
  for (const auto& sample : kSamples) {
    SCOPED_TRACE(sample.dxf);
    std::size_t fromDxf = 0;
    std::size_t fromDwg = 0;
    const std::vector<std::string> dxfCalls = drawnProxy(sample.dxf, fromDxf);
    EXPECT_EQ(fromDxf, sample.graphicsSize);
    EXPECT_EQ(drawnProxy(sample.dwg, fromDwg), dxfCalls);
    EXPECT_EQ(fromDwg, fromDxf);
  }
}

// Proxy objects, and objects of classes the drawing names that the system lacks.
TEST_F(ProxyEntityTest, ProxyObjectsAreKeptAndWrittenBackUnchanged)
{
  const struct
  {
    const char* name;
    std::size_t count;
  } kSamples[] = {
      // 13 stored as proxies and 23 objects of classes the drawing names.
      {"example_r13.dwg", 36},
      // Less the 12 proxies of classes the system has, which load as those objects, and
      // the 24 visual styles stored as proxies, which load as visual styles.
      {"example_r13.dxf", 33},
      {"example_r14.dxf", 33},
      {"sample_r14.dxf", 34},
      // 5 stored as proxies, 38 of the drawing's classes kept in DXF form.
      {"2018/Constraints.dxf", 43},
  };
  for (const auto& sample : kSamples) {
    SCOPED_TRACE(sample.name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample.name);
    const std::vector<QvDbObjectId> ids = idsOf<QvDbProxyObject>(drawing.get());
    EXPECT_EQ(ids.size(), sample.count);
    for (const QvDbObjectId& id : ids) {
      const QvSmartPtr<QvDbProxyObject> proxy(id.openObjectOrThrow(kForRead));
      ASSERT_NE(proxy->keptData().proxiedClass.get(), nullptr);
      EXPECT_TRUE(proxy->objectImpl()->status() & kStatusProxy);
      const QvProxyStuff kept = proxy->keptData();
      proxy->close();
      expectSameKept(throughDxf<QvDbProxyObject>(id)->keptData(), kept);
      expectSameKept(throughCopyFiler<QvDbProxyObject>(id)->keptData(), kept);
    }
  }
  // An R12 record in proxy form is read by the proxy reader too.
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r13.dwg");
  for (const QvDbObjectId& id : idsOf<QvDbProxyObject>(drawing.get())) {
    const QvProxyStuff kept = QvSmartPtr<QvDbProxyObject>(id.openObjectOrThrow(kForRead))->keptData();
    const QvSmartPtr<QvDbProxyObject> copy = throughDxf<QvDbProxyObject>(id, kDwgR12);
    EXPECT_EQ(copy->keptData().proxiedClass.get(), kept.proxiedClass.get());
    EXPECT_EQ(copy->keptData().references.size(), kept.references.size());
  }
}

TEST_F(ProxyEntityTest, TheProxyEntityIsWrittenBackWithItsGraphics)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r14.dxf");
  const std::vector<QvDbObjectId> ids = idsOf<QvDbProxyEntity>(drawing.get());
  ASSERT_EQ(ids.size(), 1u);
  const QvSmartPtr<QvDbProxyEntity> proxy(ids[0].openObjectOrThrow(kForRead));
  const QvBinaryData graphics = proxy->savedGraphics();
  const QvProxyStuff kept = proxy->keptData();
  proxy->close();
  for (const QvSmartPtr<QvDbProxyEntity>& copy :
       {throughDxf<QvDbProxyEntity>(ids[0]), throughCopyFiler<QvDbProxyEntity>(ids[0])}) {
    expectSameKept(copy->keptData(), kept);
    EXPECT_TRUE(copy->savedGraphics() == graphics);
  }
}

// The kept class's proxy flags permit edits one by one.
TEST_F(ProxyEntityTest, EditsFollowTheProxyFlags)
{
  QvSmartPtr<QvProxyClass> keptClass = newProxyClassObject();
  keptClass->setFromRecord(u"App", u"TestThing", u"TESTTHING", false, true, kProxyColorChangeAllowed);
  QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::makeFor(keptClass.get());
  addToModelSpace(proxy.get());
  EXPECT_EQ(proxy->setColorIndex(3), eOk);
  EXPECT_EQ(proxy->getColor().toIndexed(), 3);
  EXPECT_EQ(proxy->setLineWeight(35), eNotAllowedForThisProxy);
  EXPECT_EQ(proxy->setLinetypeScale(2), eNotAllowedForThisProxy);
  EXPECT_EQ(proxy->linetypeScale(), 1.0);
  EXPECT_EQ(proxy->erasePermission(true), eNotAllowedForThisProxy);
  // Transforms: never non-uniform, and only when permitted.
  EXPECT_EQ(proxy->transformInPlace(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0))), eCannotScaleNonUniformly);
  QvSmartPtr<QvProxyClass> movable = newProxyClassObject();
  movable->setFromRecord(u"App", u"Movable", u"MOVABLE", false, true, kProxyTransformAllowed);
  QvSmartPtr<QvDbProxyEntity> moved = QvDbProxyEntity::makeFor(movable.get());
  addToModelSpace(moved.get());
  EXPECT_EQ(moved->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(1, 2, 1), QvGePoint3d())),
            eCannotScaleNonUniformly);
  const QvGeMatrix4x4 turn = QvGeMatrix4x4::rotationOf(1, QvGeVector3d(0, 0, 1), QvGePoint3d());
  const QvGeMatrix4x4 shift = QvGeMatrix4x4::translationOf(QvGeVector3d(4, 5, 6));
  EXPECT_EQ(moved->transformInPlace(turn), eOk);
  EXPECT_EQ(moved->transformInPlace(shift), eOk);
  // The transforms are kept as one that moves a point as the two did one after the other.
  const QvSmartPtr<QvDbDictionary> extension(moved->extensionDictionaryId().openObjectOrThrow(kForRead));
  const QvSmartPtr<QvDbProxyEntityData> kept(extension->getAt(u"ACAD_PROXY_DATA").openObjectOrThrow(kForRead));
  EXPECT_TRUE(kept->matrix().equalWithin(shift * turn));
  const QvGePoint3d point(1, 2, 3);
  EXPECT_TRUE(multiplyMatrixPoint(kept->matrix(), point)
                  .coincides(multiplyMatrixPoint(shift, multiplyMatrixPoint(turn, point))));
}

// Both proxy classes answer the proxy extension, which reads the kept class and
// references of the proxy it is given.
TEST_F(ProxyEntityTest, ANewProxyClassHasTheRuntimeObjectAsParentAndKeepsNoConstructor)
{
  QvSmartPtr<QvProxyClass> made = newProxyClassObject();
  EXPECT_EQ(made->parentClass(), QvRxObject::classDescriptor());
  made->setConstructorRoutine([](QvRxObjectPtr* result) { *result = nullptr; });
  EXPECT_EQ(made->constructorRoutine(), nullptr);
}

TEST_F(ProxyEntityTest, TheProxyExtensionReadsTheKeptClassOfEitherProxy)
{
  QvSmartPtr<QvProxyClass> entityClass = newProxyClassObject();
  entityClass->setFromRecord(u"EntityApp", u"KeptEntity", u"KEPTENTITY", false, true, kProxyColorChangeAllowed);
  QvSmartPtr<QvProxyClass> objectClass = newProxyClassObject();
  objectClass->setFromRecord(u"ObjectApp", u"KeptObject", u"KEPTOBJECT", false, false, kProxyEraseAllowed);
  const QvSmartPtr<QvDbProxyEntity> entity = QvDbProxyEntity::makeFor(entityClass.get());
  const QvSmartPtr<QvDbProxyObject> object = QvDbProxyObject::makeFor(objectClass.get());
  object->proxyImpl()->kept.references = {{m_database->layerTableId(), kHardPointerRef}};
  const struct
  {
    QvDbObject* proxy;
    std::uint32_t flags;
    const char16_t* className;
    const char16_t* dxfName;
    const char16_t* application;
    std::size_t references;
  } kCases[] = {
      {entity.get(), kProxyColorChangeAllowed, u"KeptEntity", u"KEPTENTITY", u"EntityApp", 0},
      {object.get(), kProxyEraseAllowed, u"KeptObject", u"KEPTOBJECT", u"ObjectApp", 1},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(QvString(row.className).toUtf8());
    const QvSmartPtr<QvDbProxyExt> extension(kQvNoCheck, row.proxy);
    ASSERT_TRUE(extension);
    EXPECT_EQ(extension->proxyFlags(row.proxy), row.flags);
    EXPECT_EQ(extension->originalClassName(row.proxy), QvString(row.className));
    EXPECT_EQ(extension->originalDxfName(row.proxy), QvString(row.dxfName));
    EXPECT_EQ(extension->applicationDescription(row.proxy), QvString(row.application));
    EXPECT_EQ(extension->references(row.proxy).size(), row.references);
  }
  EXPECT_EQ(QvSmartPtr<QvDbProxyExt>(kQvNoCheck, entity.get()).get(),
            QvSmartPtr<QvDbProxyExt>(kQvNoCheck, QvDbProxyEntity::makeFor(objectClass.get()).get()).get());
  EXPECT_NE(QvSmartPtr<QvDbProxyExt>(kQvNoCheck, entity.get()).get(),
            QvSmartPtr<QvDbProxyExt>(kQvNoCheck, object.get()).get());
}

// A drawing lists the class a proxy stands for, never the proxy's own class, also for
// a proxy that names no class yet.
TEST_F(ProxyEntityTest, ADrawingListsTheClassItsProxiesStandFor)
{
  QvSmartPtr<QvProxyClass> entityClass = newProxyClassObject();
  entityClass->setFromRecord(u"App", u"ListedEntity", u"LISTEDENTITY", false, true, 0);
  QvSmartPtr<QvProxyClass> objectClass = newProxyClassObject();
  objectClass->setFromRecord(u"App", u"ListedObject", u"LISTEDOBJECT", false, false, 0);
  addToModelSpace(QvDbProxyEntity::makeFor(entityClass.get()).get());
  addToDrawing(QvDbProxyObject::makeFor(objectClass.get()).get());
  const QvRxClassesDictionaryImpl& classes = m_database->databaseImpl()->classes();
  for (const QvProxyClass* kept : {entityClass.get(), objectClass.get()}) {
    const std::int32_t index = classes.indexOf(kept->className());
    ASSERT_GE(index, 0) << kept->className().toUtf8();
    EXPECT_EQ(classes.itemAt(std::uint32_t(index)).get(), kept);
  }

  const std::uint32_t listed = classes.count();
  addToDrawing(QvDbProxyObject::makeObject().get());
  EXPECT_EQ(classes.count(), listed);
  for (const QvRxClass* proxyClass : {QvDbProxyEntity::classDescriptor(), QvDbProxyObject::classDescriptor()})
    EXPECT_LT(classes.indexOf(proxyClass->className()), 0) << proxyClass->className().toUtf8();
}

// A proxy that handed its identity over comes back through undo as a proxy of its class.
TEST_F(ProxyEntityTest, AnAbortedHandOverGivesBackAProxyOfTheKeptClass)
{
  QvSmartPtr<QvProxyClass> keptClass = newProxyClassObject();
  keptClass->setFromRecord(u"App", u"HandedOver", u"HANDEDOVER", false, false, kProxyEraseAllowed);
  QvSmartPtr<QvDbProxyObject> proxy = QvDbProxyObject::makeFor(keptClass.get());
  const QvDbObjectId id = addToDrawing(proxy.get());
  proxy->close();
  proxy = nullptr;
  m_database->startTransaction();
  QvSmartPtr<QvDbDictionary> successor = QvDbDictionary::makeObject();
  QvSmartPtr<QvDbProxyObject>(id.openObjectOrThrow(kForWrite))->handOverIdentityTo(successor.get(), true, true);
  successor = nullptr;
  EXPECT_TRUE(QvDbDictionary::cast(id.openObjectOrThrow(kForRead).get()));
  m_database->abortTransaction();
  const QvSmartPtr<QvDbProxyObject> restored(id.openObjectOrThrow(kForRead));
  EXPECT_EQ(restored->keptData().proxiedClass.get(), keptClass.get());
  EXPECT_EQ(restored->keptProxyFlags(), kProxyEraseAllowed);
}

// A class the drawing names and the system lacks makes proxies that name it; one the
// system has makes its own objects.
TEST_F(ProxyEntityTest, FileClassesMakeProxiesOfThemselves)
{
  QvSmartPtr<QvProxyClass> entityClass = newProxyClassObject();
  entityClass->setFromRecord(u"App", u"NoSuchEntity", u"NOSUCHENTITY", true, true, 0);
  const QvSmartPtr<QvDbProxyEntity> entity(entityClass->instantiate());
  ASSERT_TRUE(entity);
  EXPECT_EQ(entity->keptClassName(), QvString(u"NoSuchEntity"));
  EXPECT_TRUE(entityClass->inheritsFrom(QvDbEntity::classDescriptor()));
  QvSmartPtr<QvProxyClass> objectClass = newProxyClassObject();
  objectClass->setFromRecord(u"App", u"NoSuchObject", u"NOSUCHOBJECT", true, false, 0);
  EXPECT_TRUE(QvSmartPtr<QvDbProxyObject>(objectClass->instantiate()));
  EXPECT_FALSE(objectClass->inheritsFrom(QvDbEntity::classDescriptor()));
  QvSmartPtr<QvProxyClass> lineClass = newProxyClassObject();
  lineClass->setFromRecord(u"App", u"AcDbLine", u"LINE", false, true, 0);
  EXPECT_EQ(lineClass->instantiate()->classOf()->className(), QvString(u"AcDbLine"));
}

// A file class descriptor: zombie until filled, its versions, the runtime object as its
// parent, no protocol extensions, and a copy of another descriptor.
TEST_F(ProxyEntityTest, FileClassesKeepTheirVersionsAndTakeNoExtensions)
{
  QvSmartPtr<QvProxyClass> fileClass = newProxyClassObject();
  EXPECT_TRUE(fileClass->wasProxy());
  fileClass->setFromRecord(u"App", u"Thing", u"THING", false, true, 0x81, 27, 130);
  EXPECT_FALSE(fileClass->wasProxy());
  int maintenance = 0;
  EXPECT_EQ(fileClass->formatVersions(&maintenance), 27);
  EXPECT_EQ(maintenance, 130);
  EXPECT_EQ(fileClass->parentClass(), QvRxObject::classDescriptor());
  for (QvRxClass* base : {QvDbEntity::classDescriptor(), QvDbObject::classDescriptor(), QvRxObject::classDescriptor()})
    EXPECT_TRUE(fileClass->inheritsFrom(base)) << base->className().toUtf8();
  EXPECT_FALSE(fileClass->inheritsFrom(QvDbProxyEntity::classDescriptor()));
  const QvRxClass* protocol = QvDbEntityWithGrDataPE::classDescriptor();
  EXPECT_EQ(errorCodeOf([&] { fileClass->protocolExtension(protocol); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { fileClass->removeProtocolExtension(protocol); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { fileClass->setProtocolExtension(protocol, nullptr); }), eNotApplicable);

  // A copy of an object's descriptor: its names, versions, flags and kind, the zombie
  // mark kept; anything but a descriptor is refused.
  fileClass->copyContentsFrom(QvDbProxyObject::classDescriptor());
  EXPECT_EQ(fileClass->className(), QvDbProxyObject::classDescriptor()->className());
  EXPECT_EQ(fileClass->dxfClassName(), QvDbProxyObject::classDescriptor()->dxfClassName());
  EXPECT_FALSE(fileClass->isEntity());
  EXPECT_FALSE(fileClass->inheritsFrom(QvDbEntity::classDescriptor()));
  EXPECT_EQ(fileClass->formatVersions(nullptr), QvDbProxyObject::classDescriptor()->formatVersions(nullptr));
  EXPECT_FALSE(fileClass->wasProxy());
  const QvSmartPtr<QvDbProxyObject> notAClass = QvDbProxyObject::makeObject();
  EXPECT_EQ(errorCodeOf([&] { fileClass->copyContentsFrom(notAClass.get()); }), eWrongObjectType);
}

} // namespace

namespace {

// The proxy and RText classes draw their stored graphics through the extension the
// entity base asks for, each through an object of its own made by the extension's
// descriptor: without it a proxy draws nothing.
TEST_F(ProxyEntityTest, StoredGraphicsDrawThroughTheEntityBasesExtension)
{
  const QvRxObjectPtr proxyDrawing =
      QvDbProxyEntity::classDescriptor()->protocolExtension(QvDbEntityWithGrDataPE::classDescriptor());
  const QvRxObjectPtr rtextDrawing =
      QvDbRText::classDescriptor()->protocolExtension(QvDbEntityWithGrDataPE::classDescriptor());
  ASSERT_TRUE(proxyDrawing && rtextDrawing);
  EXPECT_NE(proxyDrawing.get(), rtextDrawing.get());
  const QvSmartPtr<QvDbEntityWithGrDataPE> made = QvDbEntityWithGrDataPE::makeThroughClass();
  ASSERT_TRUE(made);
  EXPECT_NE(made.get(), proxyDrawing.get());
  EXPECT_EQ(made->classOf(), proxyDrawing->classOf());
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r14.dxf");
  const std::vector<QvDbObjectId> ids = idsOf<QvDbProxyEntity>(drawing.get());
  ASSERT_EQ(ids.size(), 1u);
  const QvSmartPtr<QvDbProxyEntity> proxy(ids[0].openObjectOrThrow(kForRead));
  QvRxClass* proxyClass = QvDbProxyEntity::classDescriptor();
  const QvRxObjectPtr extension = proxyClass->protocolExtension(QvDbEntityWithGrDataPE::classDescriptor());
  proxyClass->removeProtocolExtension(QvDbEntityWithGrDataPE::classDescriptor());
  CountingVectorizer without(drawing.get());
  without.drawNested(proxy.get());
  proxyClass->setProtocolExtension(QvDbEntityWithGrDataPE::classDescriptor(), extension.get());
  EXPECT_TRUE(without.calls.empty());
  CountingVectorizer with(drawing.get());
  with.drawNested(proxy.get());
  EXPECT_GT(with.lines, 0);
}

// PROXYSHOW 0 hides the graphics but keeps their extents; 2 draws the outline box
// labelled with the kept class.
TEST_F(ProxyEntityTest, TheProxyShowSettingHidesOrBoxesTheGraphics)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r14.dxf");
  const std::vector<QvDbObjectId> ids = idsOf<QvDbProxyEntity>(drawing.get());
  ASSERT_EQ(ids.size(), 1u);
  const QvSmartPtr<QvDbProxyEntity> proxy(ids[0].openObjectOrThrow(kForRead));
  QvDbHostAppServices* host = drawing->hostServices();
  host->setPROXYSHOW(0);
  CountingVectorizer hidden(drawing.get());
  hidden.drawNested(proxy.get());
  EXPECT_TRUE(hidden.calls.empty());
  QvGeExtents3d extents;
  ASSERT_EQ(proxy->geometricExtents(extents), eOk);
  host->setPROXYSHOW(2);
  CountingVectorizer boxed(drawing.get());
  boxed.drawNested(proxy.get());
  host->setPROXYSHOW(1);
  const std::string corner = std::to_string(int(extents.minPoint().x)) + "," + std::to_string(int(extents.minPoint().y));
  EXPECT_EQ(boxed.calls, (std::vector<std::string>{"text " + proxy->keptClassName().toUtf8() + " " + corner,
                                                   "polyline " + corner}));
}

} // namespace

namespace {

// An R13 file saved from a newer release keeps the proxy's true class and format in its
// extended data: they come back and the items leave the extended data.
TEST_F(ProxyEntityTest, TheRoundTripRecordOfAnOlderFileIsReadBack)
{
  const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing("example_r13.dxf");
  const QvSmartPtr<QvDbProxyObject> proxy(drawing->idFromHandle(QvDbHandleValue(0x2DF)).openObjectOrThrow(kForRead));
  const QvProxyStuff& kept = proxy->keptData();
  EXPECT_EQ(kept.formatVersion, 983063);
  EXPECT_FALSE(kept.dxfForm);
  EXPECT_EQ(kept.proxiedClass.get(), drawing->databaseImpl()->classes().itemAt(13).get());
  const QvSmartPtr<QvResBuf> acad = proxy->getXData(u"ACAD");
  for (const QvResBuf* item = acad.get(); item; item = item->nextInChain())
    EXPECT_FALSE(item->restype() == 1000 && item->getString() == u"AcadProxyRoundTripData");
}

} // namespace

namespace {

// A proxy of a newer format saved in R14 goes out under the wrapper class with the
// round-trip items in its extended data (as itself when its data is in DXF form, as a
// proxy otherwise) and reads back with its class, format and data as they were.
TEST_F(ProxyEntityTest, TheR14RoundTripGoesThroughTheWrapperClass)
{
  const struct
  {
    const char* sample;
    std::uint64_t handle;
    const char16_t* writtenAs;
  } kCases[] = {
      {"2018/Constraints.dxf", 0, u"ACAD_PROXY_OBJECT_WRAPPER"},
      {"example_r13.dxf", 0x2DF, u"ACAD_PROXY_OBJECT"},
  };
  for (const auto& sample : kCases) {
    SCOPED_TRACE(sample.sample);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(sample.sample);
    QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue(sample.handle));
    if (!sample.handle) {
      for (const QvDbObjectId& candidate : idsOf<QvDbProxyObject>(drawing.get())) {
        const QvSmartPtr<QvDbProxyObject> proxy(candidate.openObjectOrThrow(kForRead));
        if (proxy->keptData().dxfForm && !proxy->keptData().references.empty())
          id = candidate;
      }
    }
    QvSmartPtr<QvDbProxyObject> proxy(id.openObjectOrThrow(kForWrite));
    const QvProxyStuff before = proxy->keptData();
    ASSERT_GT(before.formatVersion & 0xFFFF, kDwgR14);
    proxy->objectImpl()->writeRoundTripData(proxy.get(), 0, kDwgR14);
    EXPECT_TRUE(proxy->keptData().demoted);
    EXPECT_EQ(proxy->keptData().formatVersion, kDwgR14 | 9 << 16);
    proxy->close();

    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    QvSmartPtr<QvDbFilerController> controller = controllerOf(drawing.get(), stream.get(), kDwgR14);
    QvSmartPtr<QvDbDxfFiler> writer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    writer->setController(controller.get());
    const QvSmartPtr<QvDbProxyObject> source(id.openObjectOrThrow(kForRead));
    source->writeDxf(writer.get());
    writer->writeString(0, u"EOF");
    stream->toStart();
    QvSmartPtr<QvDbDxfFiler> reader = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
    reader->setController(controller.get());
    ASSERT_EQ(reader->nextCode(), 0);
    const QvString writtenAs = reader->readString();
    EXPECT_EQ(writtenAs, QvString(sample.writtenAs));
    const QvRxClassesDictionaryImpl& classes = drawing->databaseImpl()->classes();
    QvRxClass* readAs = QvDbProxyObject::classDescriptor();
    for (std::uint32_t i = 0; i < classes.count(); ++i) {
      auto* listed = static_cast<QvRxClass*>(classes.itemAt(i).get());
      if (listed && listed->dxfClassName() == writtenAs)
        readAs = listed;
    }
    QvSmartPtr<QvDbProxyObject> copy(readAs->instantiate());
    ASSERT_TRUE(copy);
    drawing->addObject(copy.get());
    ASSERT_EQ(copy->readDxf(reader.get()), eOk);
    expectSameKept(copy->keptData(), before);
    EXPECT_FALSE(copy->keptData().demoted);
    const QvSmartPtr<QvResBuf> acad = copy->getXData(u"ACAD");
    for (const QvResBuf* item = acad.get(); item; item = item->nextInChain())
      EXPECT_FALSE(item->restype() == 1000 && item->getString() == u"AcadProxyRoundTripData");
  }
}

} // namespace

namespace {

// Without the cloning flag a proxy entity gives no deep clone and no wblock clone,
// except under the clone contexts 3 and 9, after which the destination lists its kept
// class; with the flag it clones under any context.
TEST_F(ProxyEntityTest, ClonesFollowTheCloningFlagAndTheCloneContext)
{
  const struct
  {
    std::uint32_t flags;
    std::int32_t context;
    bool deepClone;
    bool wblockClone;
  } kCases[] = {
      {0, kCloneObjects, false, false},
      {0, kCloneWblockObjects, false, false},
      {0, kCloneWithoutPaperSpace, false, true},
      {0, 9, false, true},
      {kProxyCloningAllowed, kCloneWblockObjects, true, true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.context);
    QvSmartPtr<QvProxyClass> keptClass = newProxyClassObject();
    keptClass->setFromRecord(u"App", u"ClonedThing", u"CLONEDTHING", false, true, row.flags);
    QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::makeFor(keptClass.get());
    addToModelSpace(proxy.get());
    proxy->close();
    const QvSmartPtr<QvDbDatabase> destination = m_database->hostServices()->makeDatabase(true, 0);
    QvStaticRxObject<QvDbIdMappingImpl> sameDrawing(m_database.get(), m_database.get(), row.context);
    QvDbDatabase::mapDatabaseRoots(sameDrawing);
    EXPECT_EQ(bool(proxy->deepCloneInto(sameDrawing)), row.deepClone);
    QvStaticRxObject<QvDbIdMappingImpl> otherDrawing(m_database.get(), destination.get(), row.context);
    QvDbDatabase::mapDatabaseRoots(otherDrawing);
    EXPECT_EQ(bool(proxy->wblockCloneInto(otherDrawing)), row.wblockClone);
    EXPECT_EQ(destination->databaseImpl()->classes().indexOf(u"ClonedThing") >= 0, row.wblockClone);
  }
}

// Proxies that own each other (only a damaged file does that) take the round trip for
// an older file, and back, once each: the walk of owned objects stops at those it has
// visited.
TEST_F(ProxyEntityTest, TheRoundTripOfOwnedObjectsStopsAtThoseVisited)
{
  QvSmartPtr<QvProxyClass> keptClass = newProxyClassObject();
  keptClass->setFromRecord(u"App", u"Ring", u"RING", false, false, 0);
  m_database->databaseImpl()->classes().setItem(keptClass->className(), keptClass.get());
  QvSmartPtr<QvDbProxyObject> first = QvDbProxyObject::makeFor(keptClass.get());
  QvSmartPtr<QvDbProxyObject> second = QvDbProxyObject::makeFor(keptClass.get());
  const QvDbObjectId firstId = addToDrawing(first.get());
  const QvDbObjectId secondId = addToDrawing(second.get());
  first->proxyImpl()->kept.references = {{secondId, kHardOwnershipRef}};
  second->proxyImpl()->kept.references = {{firstId, kSoftOwnershipRef}};
  for (QvDbProxyObject* proxy : {first.get(), second.get()})
    proxy->proxyImpl()->kept.formatVersion = kDwgR2000;
  first->close();
  second->close();
  const QvSmartPtr<QvDbProxyObject> start(firstId.openObjectOrThrow(kForWrite));
  start->objectImpl()->writeRoundTripData(start.get(), 0, kDwgR14);
  for (const QvDbObjectId& id : {firstId, secondId}) {
    const QvSmartPtr<QvDbProxyObject> proxy(id.openObjectOrThrow(kForRead));
    EXPECT_TRUE(proxy->keptData().demoted);
    EXPECT_EQ(resBufItems(proxy->getXData(u"ACAD")).size(), 5u);
  }
  start->objectImpl()->readRoundTripData(start.get(), 0, kDwgR14);
  for (const QvDbObjectId& id : {firstId, secondId}) {
    const QvSmartPtr<QvDbProxyObject> proxy(id.openObjectOrThrow(kForRead));
    EXPECT_FALSE(proxy->keptData().demoted);
    EXPECT_EQ(proxy->keptData().proxiedClass.get(), keptClass.get());
    EXPECT_EQ(proxy->keptData().formatVersion, kDwgR2000);
  }
}

} // namespace

namespace {

// The kept transform files its 16 elements: through a DWG copy and DXF (where groups 50
// to 56 travel as angles in degrees) it comes back as it was.
TEST_F(ProxyEntityTest, TheKeptTransformFilesItsMatrix)
{
  const QvGeMatrix4x4 matrix = QvGeMatrix4x4::rotationOf(0.7, QvGeVector3d(1, 2, 3).unitCopy(), QvGePoint3d(4, 5, 6));
  QvSmartPtr<QvDbProxyEntityData> data = QvDbProxyEntityData::makeObject();
  data->setMatrix(matrix);
  const QvDbObjectId id = addToDrawing(data.get());
  data->close();
  EXPECT_TRUE(throughCopyFiler<QvDbProxyEntityData>(id)->matrix().equalWithin(matrix));
  EXPECT_TRUE(EntityTest::throughDxf(data.get(), DxfForm::text)->matrix().equalWithin(matrix));
  const std::string text = dxfOf(data.get(), DxfForm::text);
  EXPECT_NE(text.find("AcDbProxyEntityData"), std::string::npos);
  EXPECT_NE(text.find("\n 56\r\n"), std::string::npos) << text;
}

} // namespace

namespace {

// DWG data of the 2007 form keeps its texts apart; a DXF file of R2004 or older carries
// them as the trailer of the data, which reading takes off again.
TEST_F(ProxyEntityTest, StringBitsTravelAsTheDataTrailerInOlderFiles)
{
  QvSmartPtr<QvProxyClass> keptClass = newProxyClassObject();
  keptClass->setFromRecord(u"App", u"Texts", u"TEXTS", false, false, 0);
  QvSmartPtr<QvDbProxyObject> proxy = QvDbProxyObject::makeFor(keptClass.get());
  const QvDbObjectId id = addToDrawing(proxy.get());
  m_database->databaseImpl()->classes().setItem(keptClass->className(), keptClass.get());
  QvProxyStuff& kept = proxy->proxyImpl()->kept;
  kept.formatVersion = kDwgR2007;
  kept.data = QvDwgBitBuffer{{0xA5, 0x5A, 0xC3, 0x3C, 0xF0}, 37};
  kept.strings = QvDwgBitBuffer{{0x12, 0x34, 0x50}, 21};
  const QvProxyStuff before = kept;
  proxy->close();
  for (const int version : {kDwgR2000, kDwgR2004, kDwgR2007}) {
    SCOPED_TRACE(version);
    expectSameKept(throughDxf<QvDbProxyObject>(id, version)->keptData(), before);
  }
}

} // namespace

namespace {

template <class T> QvSmartPtr<T> openAs(const QvDbObjectId& id, int mode)
{
  return QvSmartPtr<T>(id.openObjectOrThrow(mode));
}

// Proxy objects of the samples clone as their kept flags allow: a deep clone only with
// flag 0x80, a wblock clone through a mapping of context 3 or 9 whatever the flags.
TEST_F(ProxyEntityTest, ProxyObjectsOfTheSamplesCloneAsTheirFlagsAllow)
{
  for (const char* name : {"example_r13.dxf", "example_r13.dwg", "r14/Leader.dxf", "2018/Constraints.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    const std::vector<QvDbObjectId> ids = idsOf<QvDbProxyObject>(drawing.get());
    ASSERT_FALSE(ids.empty());
    QvStaticRxObject<QvDbIdMappingImpl> deep(drawing.get(), drawing.get());
    for (const QvDbObjectId& id : ids)
      openAs<QvDbProxyObject>(id, kForRead)->deepCloneInto(deep);
    for (const QvDbObjectId& id : ids) {
      const bool allowed = openAs<QvDbProxyObject>(id, kForRead)->keptProxyFlags() & kProxyCloningAllowed;
      EXPECT_EQ(!deep.clonedIdOf(id).isNullId(), allowed) << std::uint64_t(id.handleOf());
    }
    for (const std::int32_t context : {int(kCloneWithoutPaperSpace), int(kCloneWblockProxies)}) {
      const QvSmartPtr<QvDbDatabase> destination = m_database->hostServices()->makeDatabase(true, 0);
      QvStaticRxObject<QvDbIdMappingImpl> wblock(drawing.get(), destination.get(), context);
      EXPECT_EQ(wblock.deepCloneContext(), context);
      QvDbDatabase::mapDatabaseRoots(wblock);
      for (const QvDbObjectId& id : ids)
        openAs<QvDbProxyObject>(id, kForRead)->wblockCloneInto(wblock);
      for (const QvDbObjectId& id : ids) {
        const QvDbObjectId clone = wblock.clonedIdOf(id);
        ASSERT_FALSE(clone.isNullId()) << context << " " << std::uint64_t(id.handleOf());
        EXPECT_EQ(clone.databaseOf(), destination.get());
        EXPECT_GE(
            destination->databaseImpl()->classes().indexOf(openAs<QvDbProxyObject>(id, kForRead)->keptClassName()), 0);
      }
    }
  }
}

// The kept flags decide the merge style of clones and whether the proxy may be erased;
// the accessors give the kept class's names and references.
TEST_F(ProxyEntityTest, ProxyObjectFlagsGiveMergeStyleAndErasePermission)
{
  const struct
  {
    std::uint32_t flags;
    int mergeStyle;
    int erase;
  } kCases[] = {
      {0x300, 2, eCannotBeErased}, {0, 1, eCannotBeErased}, {0x80, 1, eCannotBeErased},
      {0x200, 4, eCannotBeErased}, {0x1, 1, eOk},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.flags);
    QvSmartPtr<QvProxyClass> keptClass = newProxyClassObject();
    keptClass->setFromRecord(u"KeptApp", u"KeptThing", u"KEPTTHING", true, false, row.flags);
    QvSmartPtr<QvDbProxyObject> proxy = QvDbProxyObject::makeFor(keptClass.get());
    openAs<QvDbDictionary>(m_database->namedObjectsDictionaryId(), kForWrite)->setAt(u"KEPT", proxy.get());
    EXPECT_EQ(proxy->cloningMergeStyle(), row.mergeStyle);
    EXPECT_EQ(proxy->keptClassName(), QvString(u"KeptThing"));
    EXPECT_EQ(proxy->originalDxfName(), QvString(u"KEPTTHING"));
    EXPECT_EQ(proxy->originalAppName(), QvString(u"KeptApp"));
    EXPECT_TRUE(proxy->references().empty());
    EXPECT_EQ(proxy->setErased(true), row.erase);
    if (row.erase == eOk)
      proxy->setErased(false);
    openAs<QvDbDictionary>(m_database->namedObjectsDictionaryId(), kForWrite)->remove(u"KEPT");
  }
}

// A class number the loader does not know: 120, and a recovering load reports it skipped.
TEST_F(ProxyEntityTest, AnUnknownDxfClassNumberIsReportedToTheLoadersAudit)
{
  class Report : public QvDbAuditInfo
  {
  public:
    void printError(const QvDbObject* object, const QvString& value, const QvString& validation,
                    const QvString& fix) override
    {
      lines.push_back(value.toUtf8() + " / " + validation.toUtf8() + " / " + fix.toUtf8());
      objects.push_back(object);
    }
    std::vector<std::string> lines;
    std::vector<const QvDbObject*> objects;
  };
  const std::string text = "0\nACAD_PROXY_ENTITY\n100\nAcDbEntity\n8\n0\n100\nAcDbProxyEntity\n90\n498\n91\n9999\n"
                           "95\n0\n70\n0\n93\n0\n";
  Report report;
  const QvSmartPtr<QvDbProxyEntity> proxy = QvDbProxyEntity::makeObject();
  EXPECT_EQ(readDxfTextInto(proxy.get(), text, kDwgR2007, &report), eNoClassId);
  EXPECT_EQ(report.lines, (std::vector<std::string>{"Proxy Class Id - 9999 / Invalid / Skip"}));
  EXPECT_EQ(report.objects, (std::vector<const QvDbObject*>{proxy.get()}));
  EXPECT_EQ(report.errorsFound(), 1);
  EXPECT_EQ(report.errorsFixed(), 1);
  // Without a loader's audit only the result.
  const QvSmartPtr<QvDbProxyEntity> plain = QvDbProxyEntity::makeObject();
  EXPECT_EQ(readDxfTextInto(plain.get(), text, kDwgR2007), eNoClassId);
}

// A DXF record in proxy form that names no class is refused with 120.
TEST_F(ProxyEntityTest, ADxfProxyObjectWithoutClassFails)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  QvSmartPtr<QvDbFilerController> controller = controllerOf(m_database.get(), stream.get());
  QvSmartPtr<QvDbDxfFiler> writer = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  writer->setController(controller.get());
  writer->writeString(0, u"ACAD_PROXY_OBJECT");
  writer->writeSubclassMarker(u"AcDbProxyObject");
  writer->writeInt32(90, 499);
  writer->writeInt32(95, 0);
  writer->writeInt32(93, 0);
  writer->writeInt32(94, 0);
  writer->writeString(0, u"EOF");
  stream->toStart();
  QvSmartPtr<QvDbDxfFiler> reader = QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject();
  reader->setController(controller.get());
  EXPECT_EQ(reader->nextCode(), 0);
  reader->readString();
  QvSmartPtr<QvDbProxyObject> proxy = QvDbProxyObject::makeObject();
  m_database->addObject(proxy.get());
  EXPECT_EQ(proxy->readDxf(reader.get()), eNoClassId);
}

} // namespace
