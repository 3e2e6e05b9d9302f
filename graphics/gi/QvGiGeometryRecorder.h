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
  Polyline,
  ObjectId,
};

// The objects an encoding refers to, numbered in the order they were met. Calls
// keep an index into the table, never an address, so damaged bytes cannot name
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

// Where encoded calls go.
class QvGiByteSink
{
public:
  virtual ~QvGiByteSink() = default;
  virtual void put(const void* bytes, std::uint32_t count) = 0;
  virtual std::int32_t reference(QvGiReferenceKind kind, const void* object) = 0;
};

// Where encoded calls come from; take throws eEndOfFile when fewer bytes remain. A
// source whose bytes lie in memory at once hands them out of its window without a call:
// the replay takes every value of every record that way.
class QvGiByteSource
{
public:
  virtual ~QvGiByteSource() = default;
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
  virtual const void* reference(QvGiReferenceKind kind, std::int32_t index) const = 0;

protected:
  // A take the window cannot serve whole: from elsewhere, or eEndOfFile.
  virtual void takeBeyondWindow(void* bytes, std::uint32_t count) = 0;

  const std::uint8_t* m_window = nullptr;
  const std::uint8_t* m_windowEnd = nullptr;
};

// Encodes every call it receives as one record in a sink: an int32 opcode and the
// arguments in little-endian order, arrays with their counts. Optional vectors of
// circles, arcs, polygons, text and shapes are zero vectors when absent; polylines
// and elliptic arcs carry presence flags. Lightweight polylines, text styles,
// images, metafiles and object ids are kept by reference.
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
// reference eInvalidInput; the calls before it stay made. Counts are checked
// against the bytes that remain before anything is allocated.
void replayEncodedCalls(QvGiByteSource& source, QvGiConveyorGeometry& destination);

// A scratch destination for the calls of one conveyor operation: each call is
// encoded into a paged memory stream of 4096-byte pages and made again, with the
// same arguments in the same order, by replay. What the calls refer to must
// outlive the replay.
class QvGiGeometryRecorder : public QvGiCallEncoder, private QvGiByteSink, private QvGiByteSource
{
public:
  QvGiGeometryRecorder();

  // Replays from the stream's position to its end; rewind first to replay all.
  void replay(QvGiConveyorGeometry& destination);
  void rewind() { m_stream.toStart(); }
  std::uint32_t byteSize() { return m_stream.size(); }
  // The recorded bytes, and a way to put bytes back (for checks of the encoding).
  std::vector<std::uint8_t> bytes();
  void assignBytes(const std::vector<std::uint8_t>& bytes);

private:
  void put(const void* bytes, std::uint32_t count) override;
  std::int32_t reference(QvGiReferenceKind kind, const void* object) override;
  void takeBeyondWindow(void* bytes, std::uint32_t count) override;
  std::uint32_t remaining() const override;
  const void* reference(QvGiReferenceKind kind, std::int32_t index) const override;

  mutable QvMemoryStreamImpl<QvMemoryStreamDummyBase> m_stream;
  QvGiReferenceTable m_references;
};
