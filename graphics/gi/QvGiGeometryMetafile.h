#pragma once
#include "graphics/gi/QvGiBreakdown.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiMetafile.h"

#include <cstdint>
#include <memory>
#include <vector>

// A drawing kept as a list of records played back in order: each primitive with
// its own copy of its arguments, and the traits in force between them.
class QvGiGeometryMetafile : public QvGiMetafile
{
  QV_DECLARE_MEMBERS(QvGiGeometryMetafile);

  class Record
  {
  public:
    virtual ~Record() = default;
    // Geometry records call the geometry; traits records set the context's traits.
    virtual void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const = 0;
    // Appends a copy of the record, with copies of what it owns, to another metafile.
    virtual void copyInto(QvGiGeometryMetafile& target) const = 0;

  private:
    friend class QvGiGeometryMetafile;
    std::unique_ptr<Record> m_next;
  };

  QvGiGeometryMetafile() = default;
  ~QvGiGeometryMetafile() override { clear(); }
  static QvSmartPtr<QvGiGeometryMetafile> createObject();

  void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const;
  void clear();
  // Links the record after the last one; the metafile owns it from then on.
  void appendRecord(std::unique_ptr<Record> record);
  // A record that sets these traits and applies them when played.
  void addTraits(const SubEntityTraitsRecord& traits);
  std::uint32_t recordCount() const { return m_count; }
  // Clones copy every record.
  void copyContentsFrom(const QvRxObject* source) override;

private:
  std::unique_ptr<Record> m_first;
  Record* m_last = nullptr;
  std::uint32_t m_count = 0;
};

// The stage that records what reaches it into the attached metafile and passes
// nothing on. Lightweight polylines are recorded as the polylines and polygons the
// simplifier breaks them into, since the polyline they view does not outlive the
// call; every other primitive is recorded as itself.
class QvGiMetafiler : public QvGiConveyorStage
{
  QV_DECLARE_MEMBERS(QvGiMetafiler);

  QvGiMetafiler();
  static QvSmartPtr<QvGiMetafiler> createObject();

  void setMetafile(QvGiGeometryMetafile* metafile) { m_metafile = metafile; }
  QvGiGeometryMetafile* metafile() const { return m_metafile.get(); }
  void setDeviation(const QvGiDeviation* deviation) { m_breakdown.setDeviation(deviation); }
  void setDeviationTable(const QvArray<double>& deviations) { m_breakdown.setDeviationTable(deviations); }
  void attachContext(QvGiConveyorContext* context) { m_breakdown.attachContext(context); }

  // Raster images and metafiles are recorded as clones; a clone of another class throws
  // eNotThatKindOfClass and records nothing.
  QV_CONVEYOR_GEOMETRY_OVERRIDES

private:
  // Encodes one call into a new record and appends it.
  template <class Call> void record(Call call);

  QvGiBreakdown m_breakdown;
  QvSmartPtr<QvGiGeometryMetafile> m_metafile;
  // Where each call is encoded before its record takes a copy of the final size.
  std::vector<std::uint8_t> m_scratch;
};
