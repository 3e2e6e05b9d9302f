#pragma once
#include "graphics/gi/QvGiBreakdown.h"
#include "graphics/gi/QvGiConveyorNode.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiMetafile.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A drawing kept as entries played back in order: each primitive's call encoded with
// its own copy of its arguments, and the traits in force between them. The entries
// share one byte buffer; what calls refer to (text styles, clones) and records of other
// kinds are kept beside it, once for the whole metafile.
class QvGiGeometryMetafile : public QvGiMetafile
{
  QV_DECLARE_MEMBERS(QvGiGeometryMetafile);

  // An entry that is neither a call nor traits, such as an object that draws itself.
  class Record
  {
  public:
    virtual ~Record() = default;
    virtual void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const = 0;
    // Appends a copy of the record, with copies of what it owns, to another metafile.
    virtual void copyInto(QvGiGeometryMetafile& target) const = 0;
  };

  // Traits held once for every entry, in any metafile, that sets them.
  class SharedTraits : public QvRxObject
  {
  public:
    SubEntityTraitsRecord traits;
  };

  QvGiGeometryMetafile();
  ~QvGiGeometryMetafile() override;
  static QvSmartPtr<QvGiGeometryMetafile> createObject();

  void play(QvGiConveyorGeometry& geometry, QvGiConveyorContext* context) const;
  // Applies the traits of the first entry that sets traits; false when none does.
  bool playFirstTraits(QvGiConveyorContext* context) const;
  void clear();
  // Appends the record after the last entry; the metafile owns it from then on.
  void appendRecord(std::unique_ptr<Record> record);
  // An entry that sets these traits and applies them when played.
  void addTraits(const SubEntityTraitsRecord& traits);
  // The same, referring to traits that other entries may share.
  void addTraits(const SharedTraits& traits);
  std::uint32_t recordCount() const { return m_count; }
  // Gives back the buffer's spare room once recording ends.
  void shrinkToFit();
  // Clones copy every entry.
  void copyContentsFrom(const QvRxObject* source) override;

private:
  friend class QvGiMetafiler;
  struct Kept;
  class CallSink;
  class CallSource;

  void appendEntry(std::uint32_t kind, const void* bytes, std::size_t size);
  // Moves the entries into a block of capacity bytes; 0 frees it.
  void resizeBuffer(std::uint32_t capacity);
  // Calls visit(kind, bytes, size) for each entry in order; a visit that answers false ends it.
  template <class Visit> void visitEntries(Visit visit) const;
  void playCalls(const std::uint8_t* bytes, std::uint32_t size, QvGiConveyorGeometry& geometry) const;
  const Record& recordAt(const std::uint8_t* bytes) const;
  Kept& kept();

  // Each entry a header (kind and byte count in one word) followed by its bytes, in a
  // block of the graphics block pool that grows by doubling; the object stays small since a
  // cache keeps one per recorded run of geometry.
  std::uint8_t* m_entries = nullptr;
  std::uint32_t m_size = 0;
  std::uint32_t m_capacity = 0;
  std::unique_ptr<Kept> m_kept;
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

  // Attaching another metafile, or none, ends the recording of the one attached.
  void setMetafile(QvGiGeometryMetafile* metafile);
  QvGiGeometryMetafile* metafile() const { return m_metafile.get(); }
  void setDeviation(const QvGiDeviation* deviation) { m_breakdown.setDeviation(deviation); }
  void setDeviationTable(const QvArray<double>& deviations) { m_breakdown.setDeviationTable(deviations); }
  void attachContext(QvGiConveyorContext* context) { m_breakdown.attachContext(context); }
  // Sets the traits in the attached metafile; traits equal to ones set lately share their copy.
  void addTraits(const SubEntityTraitsRecord& traits);

  // Raster images and metafiles are recorded as clones; a clone of another class throws
  // eNotThatKindOfClass and records nothing.
  QV_CONVEYOR_GEOMETRY_OVERRIDES

private:
  // Encodes one call as a new entry of the metafile.
  template <class Call> void record(Call call);

  QvGiBreakdown m_breakdown;
  QvSmartPtr<QvGiGeometryMetafile> m_metafile;
  // The traits set lately, replaced oldest first: a drawing's entities come back to the
  // same few tens of layers and colours, and each metafile that sets traits kept here
  // holds them without a record of its own.
  std::array<QvSmartPtr<QvGiGeometryMetafile::SharedTraits>, 32> m_recentTraits;
  std::size_t m_oldestTraits = 0;
  // The room a newly attached metafile gets, in bytes.
  static constexpr std::uint32_t kFirstRoom = 256;
  // Where each call is encoded before the metafile appends it whole.
  std::vector<std::uint8_t> m_scratch;
};
