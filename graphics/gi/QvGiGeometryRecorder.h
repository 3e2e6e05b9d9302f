#pragma once
#include "graphics/gi/QvGiConveyorGeometry.h"
#include "runtime/QvMemoryStreamImpl.h"

#include <cstdint>
#include <cstring>
#include <vector>

// What an encoded call refers to instead of copying: the kinds of object the
// conveyor passes by reference.
enum class QvGiReferenceKind : std::int32_t
{
  TextStyle,
  RasterImage,
  Metafile,
  ObjectId,
};

// The objects a compact encoding refers to, numbered in the order they were met. Its
// calls keep an index into the table, never an address, so damaged bytes cannot name
// an object that is not there.
class QvGiReferenceTable
{
public:
  std::int32_t add(QvGiReferenceKind kind, const void* object);
  // The object at the index; eInvalidInput when there is none of that kind.
  const void* at(QvGiReferenceKind kind, std::int32_t index) const;
  void clear() { m_entries.clear(); }

private:
  struct Entry
  {
    QvGiReferenceKind kind;
    const void* object;
  };
  std::vector<Entry> m_entries;
};

// The byte layouts of encoded calls. In both a record is an int32 opcode followed by its
// arguments as little-endian bytes, arrays after their counts; they differ in arcs,
// polylines, polygons, NURBS curves and references.
enum class QvGiCallLayout
{
  // The metafile's, kept for long and played at every frame: arcs, polylines and polygons
  // carry flags for what follows, spend no bytes on a +Z normal or an absent vector, and
  // keep a z that all their points share once (none at +0.0). A NURBS curve ends with its
  // periodic flag. A reference is an int32 index into the metafile's table, -1 for the
  // null id.
  Compact,
  // The recorder's: every point and vector takes its three doubles. An arc writes an absent
  // extrusion, a polygon an absent normal or extrusion, as the zero vector, which replays
  // absent when each component is within the global tolerance of 0; a polyline's points
  // are followed by int32 flags (1 normal, 2 extrusion, 4 base marker) and the fields they
  // name. A NURBS curve has no periodic flag and replays non-periodic. A reference is the
  // object's address, an object id its stub's (null for the null id).
  Stream,
};

// The element counts of the attribute arrays of a mesh or shell.
struct QvGiAttributeCounts
{
  std::uint64_t edges = 0;
  std::uint64_t faces = 0;
  std::uint64_t vertices = 0;
};
QvGiAttributeCounts meshAttributeCounts(std::uint64_t rows, std::uint64_t columns);
// One pass over the loops: every loop's size counts as edges, a positive count
// also as a face; a loop running past the list ends the walk.
QvGiAttributeCounts shellAttributeCounts(std::int32_t vertexCount, std::int32_t listSize, const std::int32_t* list);

// Where encoded calls go, in the sink's layout.
class QvGiByteSink
{
public:
  explicit QvGiByteSink(QvGiCallLayout layout)
      : m_layout(layout)
  {
  }
  virtual ~QvGiByteSink() = default;
  QvGiCallLayout layout() const { return m_layout; }
  virtual void put(const void* bytes, std::uint32_t count) = 0;
  // Puts a reference to the object, null only for the null object id, in the layout's form.
  virtual void putReference(QvGiReferenceKind kind, const void* object) = 0;

private:
  QvGiCallLayout m_layout;
};

// Where encoded calls come from, in the source's layout; take throws eEndOfFile when
// fewer bytes remain. A source whose bytes lie in memory at once hands them out of its
// window without a call: the replay takes every value of every record that way.
class QvGiByteSource
{
public:
  explicit QvGiByteSource(QvGiCallLayout layout)
      : m_layout(layout)
  {
  }
  virtual ~QvGiByteSource() = default;
  QvGiCallLayout layout() const { return m_layout; }
  // Inlined always, so that a value's fixed size makes its copy a single move.
  [[gnu::always_inline]] void take(void* bytes, std::uint32_t count)
  {
    if (count <= std::uint32_t(m_windowEnd - m_window)) {
      std::memcpy(bytes, m_window, count);
      m_window += count;
      return;
    }
    takeBeyondWindow(bytes, count);
  }
  // The next count bytes, passed over, where the window holds them all; else null, with
  // nothing taken. Runs of values are read from there in place.
  const std::uint8_t* takeInWindow(std::uint64_t count)
  {
    if (count > std::uint64_t(m_windowEnd - m_window))
      return nullptr;
    const std::uint8_t* bytes = m_window;
    m_window += count;
    return bytes;
  }
  virtual std::uint32_t remaining() const = 0;
  // Whether any byte remains, asked beyond the window only once the window is empty.
  bool hasMore() const { return m_window != m_windowEnd || remaining() > 0; }
  // Takes a reference in the layout's form: the object it names, or null for none.
  virtual const void* takeReference(QvGiReferenceKind kind) = 0;

protected:
  // A take the window cannot serve whole: from elsewhere, or eEndOfFile.
  virtual void takeBeyondWindow(void* bytes, std::uint32_t count) = 0;

  const std::uint8_t* m_window = nullptr;
  const std::uint8_t* m_windowEnd = nullptr;

private:
  QvGiCallLayout m_layout;
};

// Encodes every call it receives as one record in a sink, in the sink's layout, keeping
// text styles, images, metafiles and object ids by reference. A lightweight polyline is
// not encoded: a metafile records the pieces the simplifier breaks it into.
class QvGiCallEncoder : public QvGiConveyorGeometry
{
public:
  explicit QvGiCallEncoder(QvGiByteSink& sink)
      : m_sink(sink)
  {
  }

  QV_CONVEYOR_GEOMETRY_OVERRIDES

private:
  QvGiByteSink& m_sink;
};

// Makes the calls encoded in the source on the destination, record by record,
// until no byte remains. A cut record throws eEndOfFile and an unknown opcode or
// a missing reference eInvalidInput; the calls before it stay made. Counts are checked
// against the bytes that remain before anything is allocated.
void replayEncodedCalls(QvGiByteSource& source, QvGiConveyorGeometry& destination);

// A scratch destination for the calls of one conveyor operation: each call but a
// lightweight polyline is encoded, in the stream layout, into a paged memory stream of
// 4096-byte pages and made again, with the same arguments in the same order, by replay.
// References are addresses: what the calls refer to must outlive the replay.
class QvGiGeometryRecorder : public QvGiCallEncoder, private QvGiByteSink, private QvGiByteSource
{
public:
  QvGiGeometryRecorder();

  // Replays from the stream's position to its end; rewind first to replay all.
  void replay(QvGiConveyorGeometry& destination);
  void rewind() { m_stream.toStart(); }
  std::uint32_t byteSize() { return m_stream.size(); }
  // The recorded bytes, and a way to put bytes back (for checks of the encoding; bytes
  // that hold addresses the recorder did not write must not be replayed).
  std::vector<std::uint8_t> bytes();
  void assignBytes(const std::vector<std::uint8_t>& bytes);

private:
  void put(const void* bytes, std::uint32_t count) override;
  void putReference(QvGiReferenceKind kind, const void* object) override;
  void takeBeyondWindow(void* bytes, std::uint32_t count) override;
  std::uint32_t remaining() const override;
  const void* takeReference(QvGiReferenceKind kind) override;

  mutable QvMemoryStreamImpl<QvMemoryStreamDummyBase> m_stream;
};
