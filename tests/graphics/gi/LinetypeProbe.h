#pragma once
#include "database/ids/QvDbObjectId.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiLinetyper.h"
#include "graphics/gi/SimplifierProbe.h"

#include <map>
#include <memory>
#include <vector>

// A linetype record made by hand: it fills the linetype traits with its elements, or
// answers its kind for the linetypes that stand for another or for none.
class HandLinetype : public QvGiDrawable
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    ++opened;
    auto* linetype = dynamic_cast<QvGiLinetypeTraits*>(traits);
    if (!linetype || kind != 0)
      return kind;
    linetype->setDashes(elements);
    linetype->setPatternLength(storedLength);
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  std::uint32_t kind = 0;
  QvArray<LinetypeDashRecord> elements;
  double storedLength = 0.0;
  mutable int opened = 0;
};

// A text style record made by hand.
class HandTextStyle : public QvGiDrawable
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    if (auto* textStyle = dynamic_cast<QvGiTextStyleTraits*>(traits))
      textStyle->setTextStyle(style);
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvGiTextStyle style;
};

// A drawing context that opens the records it was given by id.
class HandDrawContext : public QvGiContext
{
public:
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const override
  {
    const auto found = records.find(id);
    return found == records.end() ? QvSmartPtr<QvGiDrawable>() : QvSmartPtr<QvGiDrawable>(found->second);
  }
  std::map<QvDbObjectId, QvGiDrawable*> records;
};

inline LinetypeDashRecord element(double length)
{
  LinetypeDashRecord record;
  record.length = length;
  return record;
}

inline QvArray<LinetypeDashRecord> pattern(std::initializer_list<double> lengths)
{
  QvArray<LinetypeDashRecord> elements;
  for (double length : lengths)
    elements.append(element(length));
  return elements;
}

// Entry point → linetype stage → recording sink, with hand-made records by id.
struct LinetyperChain
{
  LinetyperChain()
  {
    stage.inputSide().attachSource(entry);
    stage.outputSide().setTarget(sink);
    context.draw = &drawContext;
    stage.setConveyorContext(&context);
    stage.setDeviationTable(QvArray<double>{1e-4, 1e-4, 1e-4, 1e-4, 1e-4});
  }
  QvGiConveyorGeometry& in() { return entry.geometry(); }

  // A new record of the elements under a fresh id.
  QvDbObjectId addLinetype(const QvArray<LinetypeDashRecord>& elements, std::uint32_t kind = 0)
  {
    auto record = std::make_unique<QvStaticRxObject<HandLinetype>>();
    record->elements = elements;
    record->kind = kind;
    return add(std::move(record));
  }
  QvDbObjectId addTextStyle(const QvGiTextStyle& style)
  {
    auto record = std::make_unique<QvStaticRxObject<HandTextStyle>>();
    record->style = style;
    return add(std::move(record));
  }
  QvDbObjectId add(std::unique_ptr<QvGiDrawable> record)
  {
    stubs.push_back(std::make_unique<QvIdStub>(nullptr, QvDbHandleValue(stubs.size() + 1)));
    const QvDbObjectId id(stubs.back().get());
    drawContext.records[id] = record.get();
    records.push_back(std::move(record));
    return id;
  }
  // An id that names nothing.
  QvDbObjectId unknownId()
  {
    stubs.push_back(std::make_unique<QvIdStub>(nullptr, QvDbHandleValue(stubs.size() + 1)));
    return QvDbObjectId(stubs.back().get());
  }
  std::uint32_t use(const QvArray<LinetypeDashRecord>& elements, double scale = 1.0)
  {
    return stage.setLinetype(addLinetype(elements), scale, 0.0);
  }

  std::vector<std::unique_ptr<QvIdStub>> stubs;
  std::vector<std::unique_ptr<QvGiDrawable>> records;
  QvStaticRxObject<HandDrawContext> drawContext;
  ProbeContext context;
  QvGiConveyorEntryPoint entry;
  QvStaticRxObject<QvGiLinetyper> stage;
  RecordingGeometry sink;
};
